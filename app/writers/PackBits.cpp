/*
 * Packs bytes greedily into runs of 3 to 128 equal bytes and literal stretches of at most 128; a
 * lone pair stays among the literals.
 */
#include "app/writers/PackBits.h"

void packBits(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 3) {
            // This is 1 - run as a signed byte: a run of 3 gives 254, or -2.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // Literal bytes up to the next run of three or 128 bytes.
        size_t end = i;
        while (end < size && end - i < 128) {
            if (end + 2 < size && data[end] == data[end + 1] && data[end] == data[end + 2])
                break;
            ++end;
        }
        out.push_back(static_cast<uint8_t>(end - i - 1));
        out.insert(out.end(), data + i, data + end);
        i = end;
    }
}
