/*
 * Derives the file key from a password by one of two paths. Up to revision 4, legacyFileKey makes
 * a candidate key that legacyUserKeyMatches then has to confirm, since a wrong password also
 * yields a key. An owner password first goes through legacyUserPasswordFromOwner, whose result is
 * handed to legacyFileKey as the password. For revisions 5 and 6, aes256FileKey does both steps
 * itself: it checks the password with passwordHash, then decrypts the stored key. No state is kept
 * between calls.
 */
#include "pdf/KeyDerivation.h"

#include "pdf/AES.h"
#include "pdf/MD5.h"
#include "pdf/RC4.h"
#include "pdf/SHA2.h"

#include <cstring>

namespace
{

// The padding that completes a password to 32 bytes; the empty password is
// exactly this string.
constexpr unsigned char passwordPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Revisions 5 and 6 use at most 127 bytes of a password.
constexpr size_t longestModernPassword = 127;

std::string padded(const std::string &password)
{
    // A 5-byte password takes the first 27 padding bytes; one of 32 bytes or more takes none, so
    // an already padded password passes through unchanged.
    std::string out = password.substr(0, 32);
    out.append(reinterpret_cast<const char *>(passwordPadding), 32 - out.size());
    return out;
}

// The first 32 bytes of an entry, completed with zero bytes.
std::string first32(const std::string &entry)
{
    std::string out = entry.substr(0, 32);
    out.resize(32, '\0');
    return out;
}

std::string md5Of(const std::string &bytes)
{
    MD5 md5;
    md5.update(bytes.data(), bytes.size());
    unsigned char digest[16];
    md5.finish(digest);
    return {reinterpret_cast<const char *>(digest), sizeof digest};
}

void applyRC4(const std::string &key, std::string &bytes)
{
    // RC4 xors with a key stream, so the same call encrypts and decrypts. The cipher is set up
    // anew each time, so every call starts at the beginning of the stream.
    RC4 rc4(reinterpret_cast<const unsigned char *>(key.data()), key.size());
    rc4.apply(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
}

// Revisions 3 and 4 run RC4 twenty times, with the key's bytes xor 0 .. 19.
std::string withXor(const std::string &key, int step)
{
    std::string out = key;
    for (char &c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ step);
    return out;
}

size_t keyBytes(const StandardHandlerEntries &entries)
{
    // Revision 2 ignores keyLength. Later ones are held to 5 to 16 bytes, because the key is cut
    // from a 16-byte MD5 digest.
    if (entries.revision <= 2)
        return 5;
    return entries.keyLength < 5 ? 5 : (entries.keyLength > 16 ? 16 : entries.keyLength);
}

std::string sha2(int bits, const std::string &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    unsigned char digest[64];
    if (bits == 384) {
        sha384(data, bytes.size(), digest);
        return {reinterpret_cast<const char *>(digest), 48};
    }
    if (bits == 512) {
        sha512(data, bytes.size(), digest);
        return {reinterpret_cast<const char *>(digest), 64};
    }
    sha256(data, bytes.size(), digest);
    return {reinterpret_cast<const char *>(digest), 32};
}

// The 32-byte key hidden in /UE or /OE under the intermediate key.
std::string unwrapKey(const std::string &intermediate, const std::string &wrapped)
{
    // An empty result means failure. The 32 bytes are two whole AES blocks, decrypted under a zero
    // IV.
    if (wrapped.size() < 32)
        return {};
    std::string key = wrapped.substr(0, 32);
    const unsigned char zero[aesBlockSize] = {};
    if (!aesDecryptCbc(reinterpret_cast<const unsigned char *>(intermediate.data()), intermediate.size(),
                       zero, reinterpret_cast<unsigned char *>(key.data()), key.size()))
        return {};
    return key;
}

} // namespace

std::string legacyFileKey(const StandardHandlerEntries &entries, const std::string &password)
{
    // The digest depends on the order of these parts: password, owner entry, permissions, ID,
    // metadata marker.
    std::string material = padded(password);
    if (entries.hasOwner)
        material += first32(entries.owner);
    if (entries.hasPermissions) {
        const uint32_t p = entries.permissions;
        // Low byte first on any machine: 0xFFFFFFFC is appended as FC FF FF FF.
        for (int shift = 0; shift < 32; shift += 8)
            material += static_cast<char>((p >> shift) & 0xFF);
    }
    if (entries.hasId)
        material += entries.id;
    if (entries.revision >= 4 && !entries.encryptMetadata)
        material.append(4, '\xFF');
    const size_t n = keyBytes(entries);
    std::string digest = md5Of(material);
    if (entries.revision >= 3) {
        // Only the n bytes that form the key are hashed again, not the whole digest.
        for (int round = 0; round < 50; ++round)
            digest = md5Of(digest.substr(0, n));
    }
    return digest.substr(0, n);
}

bool legacyUserKeyMatches(const StandardHandlerEntries &entries, const std::string &key)
{
    if (!entries.hasUser)
        return false;
    const std::string stored = first32(entries.user);
    if (entries.revision <= 2) {
        std::string check(reinterpret_cast<const char *>(passwordPadding), 32);
        applyRC4(key, check);
        return check == stored;
    }
    // From revision 3 on the check value is a 16-byte digest, so just the first half of /U is
    // compared.
    std::string check = md5Of(std::string(reinterpret_cast<const char *>(passwordPadding), 32) +
                              (entries.hasId ? entries.id : std::string()));
    for (int step = 0; step < 20; ++step)
        applyRC4(withXor(key, step), check);
    return check == stored.substr(0, 16);
}

std::string legacyUserPasswordFromOwner(const StandardHandlerEntries &entries,
                                        const std::string &ownerPassword)
{
    std::string digest = md5Of(padded(ownerPassword));
    if (entries.revision >= 3) {
        // Here all 16 bytes are hashed again, unlike in legacyFileKey; with keys shorter than 16
        // bytes the two loops give different results.
        for (int round = 0; round < 50; ++round)
            digest = md5Of(digest);
    }
    const std::string key = digest.substr(0, keyBytes(entries));
    std::string user = first32(entries.owner);
    if (entries.revision <= 2) {
        applyRC4(key, user);
        return user;
    }
    // Applying the same twenty keys again removes the twenty layers. Step 0 is the unchanged key.
    for (int step = 19; step >= 0; --step)
        applyRC4(withXor(key, step), user);
    return user;
}

std::string passwordHash(int32_t revision, const std::string &password, const std::string &salt,
                         const std::string &userEntry)
{
    std::string k = sha2(256, password + salt + userEntry);
    if (revision < 6)
        return k;
    // Each round encrypts 64 copies of password, key and user entry with the
    // key's first half under its second half as IV, and picks the next digest
    // by the encrypted bytes. At least 64 rounds; then the last encrypted byte
    // decides when to stop.
    std::string e;
    // The round count is tested first, so the still empty e is never read. After 64 rounds a last
    // byte of 40 continues (40 > 32), while 32 stops. A byte is at most 255, so the loop ends by
    // round 287.
    for (int round = 0; round < 64 || static_cast<unsigned char>(e.back()) > round - 32; ++round) {
        const std::string unit = password + k + userEntry;
        std::string k1;
        k1.reserve(unit.size() * 64);
        for (int copy = 0; copy < 64; ++copy)
            k1 += unit;
        const auto *key = reinterpret_cast<const unsigned char *>(k.data());
        // k has at least 32 bytes, enough for key and IV. The 64 copies make the length a multiple
        // of the AES block whatever the password's length.
        if (!aesEncryptCbc(key, 16, key + 16, reinterpret_cast<unsigned char *>(k1.data()), k1.size()))
            return {};
        e = std::move(k1);
        unsigned sum = 0;
        for (int b = 0; b < 16; ++b)
            sum += static_cast<unsigned char>(e[b]);
        // A sum of 7 leaves remainder 1 and selects SHA-384, so k can be 32, 48 or 64 bytes long
        // and is cut to 32 at the end.
        k = sha2(sum % 3 == 0 ? 256 : (sum % 3 == 1 ? 384 : 512), e);
    }
    return k.substr(0, 32);
}

std::string aes256FileKey(const StandardHandlerEntries &entries, const std::string &password)
{
    // Both entries hold a 32-byte hash, then an 8-byte salt for checking the password and another
    // 8-byte salt for the key that unwraps the file key.
    if (entries.user.size() < 48 || entries.owner.size() < 48)
        return {};
    const std::string word = password.substr(0, longestModernPassword);
    const std::string user = entries.user.substr(0, 48);
    const std::string owner = entries.owner.substr(0, 48);
    const int32_t r = entries.revision;
    if (passwordHash(r, word, user.substr(32, 8), {}) == user.substr(0, 32))
        return unwrapKey(passwordHash(r, word, user.substr(40, 8), {}), entries.userKey);
    // The owner hashes also cover the 48 bytes of /U, so an owner entry matches only together with
    // its own user entry.
    if (passwordHash(r, word, owner.substr(32, 8), user) == owner.substr(0, 32))
        return unwrapKey(passwordHash(r, word, owner.substr(40, 8), user), entries.ownerKey);
    return {};
}
