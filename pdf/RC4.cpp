#include "pdf/RC4.h"

#include <utility>

void RC4::setKey(const unsigned char *key, size_t keyLength)
{
    for (int k = 0; k < 256; ++k)
        state[k] = static_cast<unsigned char>(k);
    i = 0;
    j = 0;
    if (key == nullptr || keyLength == 0)
        return;
    unsigned char mix = 0;
    for (size_t k = 0; k < 256; ++k) {
        mix = static_cast<unsigned char>(mix + state[k] + key[k % keyLength]);
        std::swap(state[k], state[mix]);
    }
}

void RC4::apply(unsigned char *bytes, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        i = static_cast<unsigned char>(i + 1);
        j = static_cast<unsigned char>(j + state[i]);
        std::swap(state[i], state[j]);
        bytes[k] ^= state[static_cast<unsigned char>(state[i] + state[j])];
    }
}
