// Feeds arbitrary bytes to ccittFaxDecode. The first byte chooses K (-1, 0 or
// 1), the next two the row width (1 to 4096 pixels); the rest is the data.
#include "filters/Filter.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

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
    if (size < 3 || size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    const int k = data[0] % 3 - 1;
    const int columns = 1 + ((data[1] << 8) | data[2]) % 4096;
    PDFXDictionary params;
    params.add(copyKey("/K"), new PDFXNumber(k));
    params.add(copyKey("/Columns"), new PDFXNumber(columns));
    FilterBuffer output;
    int32_t outputLength = 0;
    if (ccittFaxDecode(&params, data + 3, static_cast<int32_t>(size - 3), output, outputLength)) {
        volatile unsigned char sink = 0;
        for (int32_t i = 0; i < outputLength; ++i)
            sink = sink ^ output[i];
    }
    return 0;
}
