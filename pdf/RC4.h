// RC4: the stream cipher (over nettle). Encryption and decryption are the same
// operation.
#pragma once

#include <nettle/arcfour.h>

#include <cstddef>

class RC4
{
  public:
    RC4() { setKey(nullptr, 0); }
    RC4(const unsigned char *key, size_t keyLength) { setKey(key, keyLength); }

    // Runs the key schedule; the key bytes are used cyclically. A key of length 0
    // leaves the identity permutation.
    void setKey(const unsigned char *key, size_t keyLength);
    // Combines count bytes in place with the next bytes of the key stream.
    void apply(unsigned char *bytes, size_t count);

  private:
    arcfour_ctx context{};
};
