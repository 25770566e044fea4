/*
 * Each function hashes one whole buffer with a context of its own, so calls share no state.
 */
#include "pdf/SHA2.h"

#include <nettle/sha2.h>

void sha256(const unsigned char *bytes, size_t count, unsigned char digest[32])
{
    sha256_ctx context{};
    sha256_init(&context);
    // Skipping the update lets bytes be null for an empty message.
    if (count > 0)
        sha256_update(&context, count, bytes);
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
}

void sha384(const unsigned char *bytes, size_t count, unsigned char digest[48])
{
    // SHA-384 runs on the SHA-512 state with different initial values.
    sha512_ctx context{};
    sha384_init(&context);
    if (count > 0)
        sha384_update(&context, count, bytes);
    sha384_digest(&context, SHA384_DIGEST_SIZE, digest);
}

void sha512(const unsigned char *bytes, size_t count, unsigned char digest[64])
{
    sha512_ctx context{};
    sha512_init(&context);
    if (count > 0)
        sha512_update(&context, count, bytes);
    sha512_digest(&context, SHA512_DIGEST_SIZE, digest);
}
