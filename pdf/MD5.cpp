/*
 * Passes data on to nettle's MD5 context; empty input is skipped, leaving the digest unchanged.
 */
#include "pdf/MD5.h"

void MD5::init()
{
    md5_init(&context);
}

void MD5::update(const void *bytes, size_t count)
{
    if (bytes != nullptr && count > 0)
        md5_update(&context, count, static_cast<const uint8_t *>(bytes));
}

void MD5::finish(unsigned char digest[16])
{
    md5_digest(&context, MD5_DIGEST_SIZE, digest);
}
