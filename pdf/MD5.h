// MD5: the RFC 1321 message digest, computed incrementally (over nettle).
#pragma once

#include <nettle/md5.h>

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
    md5_ctx context{};
};
