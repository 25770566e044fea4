// Undoes the Flate predictors on arbitrary rows. The first four bytes choose
// the predictor (2 or 10 to 15), /Colors (1 to 8), /BitsPerComponent (1, 2,
// 4, 8, 16) and /Columns (1 to 256); the fifth an output limit (0 for none);
// the rest is the decompressed data.
#include "filters/Predictor.h"
#include "fuzz/DecodedCheck.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    static const int predictors[] = {2, 10, 11, 12, 13, 14, 15};
    static const int depths[] = {1, 2, 4, 8, 16};
    PDFXDictionary params;
    params.add(PDFXDictionary::copyKey("/Predictor"), new PDFXNumber(predictors[data[0] % 7]));
    params.add(PDFXDictionary::copyKey("/Colors"), new PDFXNumber(1 + data[1] % 8));
    params.add(PDFXDictionary::copyKey("/BitsPerComponent"), new PDFXNumber(depths[data[2] % 5]));
    params.add(PDFXDictionary::copyKey("/Columns"), new PDFXNumber(1 + data[3]));
    const size_t limit = data[4] == 0 ? SIZE_MAX : data[4];
    Predictor predictor;
    if (!predictor.read(&params))
        std::abort();
    DecodedBytes bytes;
    bytes.length = size - 5;
    bytes.data = ByteBuffer::copyOf(data + 5, bytes.length);
    predictor.undo(bytes, limit);
    checkDecoded(true, bytes, limit);
    return 0;
}
