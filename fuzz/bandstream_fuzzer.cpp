// Reads a filter's output as a stream that decodes as it is read, in pieces
// of changing sizes, and checks that it gives exactly the bytes the whole
// decoder gives. The first byte picks the filter (Flate, Flate with a
// predictor, DCT) and the output limit; the next four the predictor, /Colors,
// /BitsPerComponent and /Columns; the sixth the sizes of the reads; the rest
// is the filter's input.
#include "filters/ByteSource.h"
#include "filters/FilterDecoder.h"
#include "filters/StreamDecoding.h"
#include "fuzz/DecodedCheck.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6 || size > 1 << 20)
        return 0;
    const int kind = data[0] % 3;
    // Limits that cut the output early, and one large enough for every seed.
    const size_t limit = (data[0] & 0x80) != 0 ? size_t(data[0] & 0x7f) * 97 : fuzzOutputLimit;
    static const int predictors[] = {2, 10, 11, 12, 13, 14, 15};
    static const int depths[] = {1, 2, 4, 8, 16};
    PDFXDictionary params;
    if (kind == 1) {
        params.add(PDFXDictionary::copyKey("/Predictor"), new PDFXNumber(predictors[data[1] % 7]));
        params.add(PDFXDictionary::copyKey("/Colors"), new PDFXNumber(1 + data[2] % 8));
        params.add(PDFXDictionary::copyKey("/BitsPerComponent"), new PDFXNumber(depths[data[3] % 5]));
        params.add(PDFXDictionary::copyKey("/Columns"), new PDFXNumber(1 + data[4]));
    }
    const char *filter = kind == 2 ? "/DCTDecode" : "/FlateDecode";
    const uint8_t *input = data + 6;
    const size_t inputLength = size - 6;

    DecodedBytes whole;
    const bool wholeOk = FilterDecoder(fuzzOutputLimit)
                             .apply(filter, kind == 1 ? &params : nullptr, input, inputLength, limit, whole);
    checkDecoded(wholeOk, whole, limit);

    std::unique_ptr<ByteSource> stream = openDecodingStream(
        filter, kind == 1 ? &params : nullptr,
        std::make_unique<MemorySource>(std::vector<unsigned char>(input, input + inputLength)), limit);
    if (stream == nullptr)
        return 0;
    std::vector<unsigned char> read;
    unsigned step = data[5];
    for (;;) {
        const size_t before = read.size();
        if (before >= limit)
            break;
        // The reader asks for no more than the limit it promised.
        const size_t want = std::min<size_t>(1 + step % 4099, limit - before);
        step = step * 1103515245u + 12345u;
        read.resize(before + want);
        const size_t got = stream->read(read.data() + before, want);
        read.resize(before + got);
        if (got < want)
            break;
    }
    if (read.size() > limit)
        std::abort();
    // Whatever the stream gave before it ended is what the whole decoder
    // gives, up to the same limit.
    if (wholeOk && !stream->failed()) {
        const size_t common = std::min(read.size(), whole.length);
        if (read.size() != whole.length || std::memcmp(read.data(), whole.data.get(), common) != 0)
            std::abort();
    }
    return 0;
}
