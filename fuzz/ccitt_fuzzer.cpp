// Feeds arbitrary bytes to ccittFaxDecode. The first byte chooses K (-1, 0 or
// 1) and the row layout options, the next two the row width (1 to 4096
// pixels); the rest is the data.
#include "filters/Filter.h"
#include "fuzz/DecodedCheck.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const int k = data[0] % 3 - 1;
    const int columns = 1 + ((data[1] << 8) | data[2]) % 4096;
    PDFXDictionary params;
    params.add(PDFXDictionary::copyKey("/K"), new PDFXNumber(k));
    params.add(PDFXDictionary::copyKey("/Columns"), new PDFXNumber(columns));
    // The higher bits of the first byte choose the row layout options.
    const unsigned options = data[0] / 3;
    auto flag = [&](const char *key, bool value) {
        auto *entry = new PDFXBoolean;
        entry->value = value ? 1 : 0;
        params.add(PDFXDictionary::copyKey(key), entry);
    };
    flag("/EndOfLine", (options & 1) != 0);
    flag("/EncodedByteAlign", (options & 2) != 0);
    flag("/EndOfBlock", (options & 4) == 0);
    params.add(PDFXDictionary::copyKey("/Rows"), new PDFXNumber((options & 8) != 0 ? 3 : 0));
    params.add(PDFXDictionary::copyKey("/DamagedRowsBeforeError"),
               new PDFXNumber((options & 16) != 0 ? 2 : 0));
    DecodedBytes output;
    checkDecoded(ccittFaxDecode(&params, data + 3, size - 3, fuzzOutputLimit, output), output,
                 fuzzOutputLimit);
    return 0;
}
