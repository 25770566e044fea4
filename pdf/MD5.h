// MD5: the RFC 1321 message digest, computed incrementally.
#pragma once

#include <cstddef>
#include <cstdint>

class MD5
{
  public:
    MD5() { init(); }

    // Starts a new digest.
    void init();
    // Feeds count bytes.
    void update(const void *bytes, size_t count);
    // Completes the digest into the 16 bytes of digest; call init before reuse.
    void finish(unsigned char digest[16]);

  private:
    void transform(const unsigned char block[64]);

    uint32_t state[4] = {0, 0, 0, 0};
    uint64_t bitCount = 0;
    unsigned char buffer[64] = {};
};
