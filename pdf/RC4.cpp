#include "pdf/RC4.h"

void RC4::setKey(const unsigned char *key, size_t keyLength)
{
    if (key == nullptr || keyLength == 0) {
        for (int k = 0; k < 256; ++k)
            context.S[k] = static_cast<uint8_t>(k);
        context.i = 0;
        context.j = 0;
        return;
    }
    // The schedule reads at most 256 key bytes, so a longer key is the same as
    // its first 256 bytes.
    arcfour_set_key(&context, keyLength < ARCFOUR_MAX_KEY_SIZE ? keyLength : ARCFOUR_MAX_KEY_SIZE, key);
}

void RC4::apply(unsigned char *bytes, size_t count)
{
    if (bytes != nullptr && count > 0)
        arcfour_crypt(&context, count, bytes, bytes);
}
