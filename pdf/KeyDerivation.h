// The file key of the standard security handler: derived from a password and
// the handler's entries, and checked against them, in every revision (2-4 with
// MD5 and RC4, 5 with SHA-256, 6 with its iterated hash).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the key depends on, as read from the encryption dictionary and the
// first /ID string. Strings hold their stored bytes.
struct StandardHandlerEntries {
    int32_t revision = 2;
    // File key length in bytes for revisions 2 to 4 (5 to 16).
    size_t keyLength = 5;
    bool hasOwner = false;
    std::string owner; // /O
    bool hasUser = false;
    std::string user;     // /U
    std::string ownerKey; // /OE
    std::string userKey;  // /UE
    bool hasPermissions = false;
    uint32_t permissions = 0; // /P
    bool hasId = false;
    std::string id; // the whole first /ID string
    bool encryptMetadata = true;
};

// Revisions 2-4: the file key made from a password given in the document's
// encoding (only its first 32 bytes count).
std::string legacyFileKey(const StandardHandlerEntries &entries, const std::string &password);
// Revisions 2-4: whether /U was made with this file key.
bool legacyUserKeyMatches(const StandardHandlerEntries &entries, const std::string &key);
// Revisions 2-4: the padded user password that /O holds under ownerPassword;
// its file key opens the document when ownerPassword is the owner password.
std::string legacyUserPasswordFromOwner(const StandardHandlerEntries &entries,
                                        const std::string &ownerPassword);

// Revisions 5 and 6: the 32-byte file key that password (prepared UTF-8)
// opens as the user or the owner password; empty when it opens neither.
std::string aes256FileKey(const StandardHandlerEntries &entries, const std::string &password);
// The revision 6 password hash (revision 5: plain SHA-256) of password, salt
// and, for the owner entries, the 48 bytes of /U: 32 bytes.
std::string passwordHash(int32_t revision, const std::string &password, const std::string &salt,
                         const std::string &userEntry);
