// SHA-256, SHA-384 and SHA-512 (over nettle): the digests of the revision 5 and
// 6 password checks.
#pragma once

#include <cstddef>

void sha256(const unsigned char *bytes, size_t count, unsigned char digest[32]);
void sha384(const unsigned char *bytes, size_t count, unsigned char digest[48]);
void sha512(const unsigned char *bytes, size_t count, unsigned char digest[64]);
