/*
 * Wraps nettle's CBC functions with checks on key, vector and length that run before a byte is
 * changed. Both directions work in place and differ only in key schedule and block function.
 * aesDecryptWithIv builds on aesDecryptCbc: it takes the vector from the data, shifts the rest
 * down, decrypts it and then judges the padding.
 */
#include "pdf/AES.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/nettle-meta.h>

#include <cstring>

namespace
{

bool usableKey(const unsigned char *key, size_t keyLength)
{
    return key != nullptr && (keyLength == AES128_KEY_SIZE || keyLength == AES256_KEY_SIZE);
}

bool wholeBlocks(const unsigned char *bytes, size_t count)
{
    // A null pointer is accepted only with a count of 0, where there is nothing to read.
    return count % aesBlockSize == 0 && (count == 0 || bytes != nullptr);
}

// The cipher description nettle's CBC mode needs for the key length.
const nettle_cipher &cipherFor(size_t keyLength)
{
    // Relies on usableKey having passed: any length but 16 selects the 256-bit cipher.
    return keyLength == AES128_KEY_SIZE ? nettle_aes128 : nettle_aes256;
}

// Room for the context of either key length.
union Context {
    aes128_ctx aes128;
    aes256_ctx aes256;
};

} // namespace

bool aesDecryptCbc(const unsigned char *key, size_t keyLength, const unsigned char iv[aesBlockSize],
                   unsigned char *bytes, size_t count)
{
    if (!usableKey(key, keyLength) || iv == nullptr || !wholeBlocks(bytes, count))
        return false;
    if (count == 0)
        return true;
    const nettle_cipher &cipher = cipherFor(keyLength);
    Context context{};
    cipher.set_decrypt_key(&context, key);
    // CBC mode overwrites its vector with the last cipher block, so it works on a copy and the
    // caller's iv stays unchanged.
    unsigned char chain[aesBlockSize];
    std::memcpy(chain, iv, sizeof chain);
    cbc_decrypt(&context, cipher.decrypt, aesBlockSize, chain, count, bytes, bytes);
    return true;
}

bool aesEncryptCbc(const unsigned char *key, size_t keyLength, const unsigned char iv[aesBlockSize],
                   unsigned char *bytes, size_t count)
{
    if (!usableKey(key, keyLength) || iv == nullptr || !wholeBlocks(bytes, count))
        return false;
    if (count == 0)
        return true;
    const nettle_cipher &cipher = cipherFor(keyLength);
    Context context{};
    cipher.set_encrypt_key(&context, key);
    unsigned char chain[aesBlockSize];
    std::memcpy(chain, iv, sizeof chain);
    cbc_encrypt(&context, cipher.encrypt, aesBlockSize, chain, count, bytes, bytes);
    return true;
}

size_t aesDecryptWithIv(const unsigned char *key, size_t keyLength, unsigned char *bytes, size_t count)
{
    if (!usableKey(key, keyLength) || bytes == nullptr || count < 2 * aesBlockSize)
        return 0;
    unsigned char iv[aesBlockSize];
    std::memcpy(iv, bytes, sizeof iv);
    // Rounds down to whole blocks after the vector: 50 bytes leave 34, of which 32 are decrypted
    // and 2 dropped.
    const size_t plainLength = (count - aesBlockSize) / aesBlockSize * aesBlockSize;
    // Source and target overlap once there are two blocks or more to move, which memcpy does not
    // allow.
    std::memmove(bytes, bytes + aesBlockSize, plainLength);
    if (!aesDecryptCbc(key, keyLength, iv, bytes, plainLength))
        return 0;
    // PKCS#5: n bytes of value n, 1 <= n <= 16. Anything else is not padding.
    const unsigned char pad = bytes[plainLength - 1];
    if (pad == 0 || pad > aesBlockSize)
        return plainLength;
    for (size_t k = plainLength - pad; k < plainLength; ++k) {
        if (bytes[k] != pad)
            return plainLength;
    }
    // A last block ending in 03 03 03 loses three bytes; a lone block of sixteen 16s is all
    // padding and gives 0.
    return plainLength - pad;
}
