// Feeds arbitrary bytes to runLengthDecode, once with the fuzz limit and once with a
// limit taken from the first byte, so that stopping early is exercised too.
#include "filters/Filter.h"
#include "fuzz/DecodedCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DecodedBytes output;
    checkDecoded(runLengthDecode(data, size, fuzzOutputLimit, output), output, fuzzOutputLimit);
    if (size > 0) {
        const size_t limit = data[0];
        checkDecoded(runLengthDecode(data + 1, size - 1, limit, output), output, limit);
    }
    return 0;
}
