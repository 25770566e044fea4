// Feeds arbitrary bytes to ccittFaxDecode. The first byte chooses K (-1, 0 or
// 1), the next two the row width (1 to 4096 pixels); the rest is the data.
#include "filters/Filter.h"
#include "fuzz/DecodedCheck.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

char *copyKey(const char *key)
{
    char *copy = new char[std::strlen(key) + 1];
    std::strcpy(copy, key);
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const int k = data[0] % 3 - 1;
    const int columns = 1 + ((data[1] << 8) | data[2]) % 4096;
    PDFXDictionary params;
    params.add(copyKey("/K"), new PDFXNumber(k));
    params.add(copyKey("/Columns"), new PDFXNumber(columns));
    DecodedBytes output;
    checkDecoded(ccittFaxDecode(&params, data + 3, size - 3, fuzzOutputLimit, output), output,
                 fuzzOutputLimit);
    return 0;
}
