// AES in CBC mode (over nettle): the cipher of the AESV2 (16-byte key) and
// AESV3 (32-byte key) crypt filters and of the revision 6 password hash.
#pragma once

#include <cstddef>

constexpr size_t aesBlockSize = 16;

// Decrypts count bytes in place under a 16- or 32-byte key. The first block is
// the initialisation vector; the plain text is moved to the start of bytes and
// its length returned. A trailing partial block is dropped, and the PKCS#5
// padding is removed only when it is well formed (otherwise every decrypted
// byte is kept). 0 for fewer than two blocks or another key length.
size_t aesDecryptWithIv(const unsigned char *key, size_t keyLength, unsigned char *bytes, size_t count);

// CBC over whole blocks without padding, in place: false (bytes unchanged) for a
// key length other than 16 or 32 or a count that is not a multiple of 16.
bool aesDecryptCbc(const unsigned char *key, size_t keyLength, const unsigned char iv[aesBlockSize],
                   unsigned char *bytes, size_t count);
bool aesEncryptCbc(const unsigned char *key, size_t keyLength, const unsigned char iv[aesBlockSize],
                   unsigned char *bytes, size_t count);
