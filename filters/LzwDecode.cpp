// LZW: the /LZWDecode filter over LZWDecoder.
#include "filters/Filter.h"

#include "filters/LZWDecoder.h"
#include "filters/OutputBuffer.h"
#include "pdf/CheckedMath.h"
#include "pdf/PDFXDictionary.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{

// The longest string one code can stand for: decodeStep writes whole strings,
// so the buffer keeps this much room past the limit and is cut back after.
constexpr size_t longestString = LZWDecoder::tableSize;

} // namespace

bool lzwDecode(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
               size_t outputLimit, DecodedBytes &output)
{
    output = DecodedBytes();
    if (input == nullptr && inputLength > 0)
        return false;
    // The decoder counts input bits in 64 bits.
    int64_t inputBits = 0;
    if (!checkedMultiply(inputLength, 8, inputBits))
        return false;

    LZWDecoder decoder;
    const PDFXObject *early = params != nullptr ? params->lookup("/EarlyChange") : nullptr;
    decoder.earlyChange = early == nullptr || early->type != PDFX_NUMBER || early->getNumber() != 0.0;
    if (!decoder.init(input, inputBits))
        return false;

    // LZW data of scanned and drawn images usually expands three to five
    // times, so the buffer starts at four times the input; most streams then
    // decode without a single copy.
    // A limit beyond what memory can hold means no limit, so sums saturate here.
    const size_t room = checkedSum<size_t>(outputLimit, longestString).value_or(SIZE_MAX);
    OutputBuffer out(room, std::max<size_t>(checkedProduct<size_t>(inputLength, 4).value_or(SIZE_MAX), 1024));
    bool more = true;
    while (more && out.size() < outputLimit) {
        if (out.room() == 0 && (out.full() || !out.reserve(1024)))
            break;
        int32_t stepRoom = static_cast<int32_t>(std::min<size_t>(out.room(), INT32_MAX));
        const int32_t before = stepRoom;
        const int32_t unread = decoder.decodeStep(out.end(), stepRoom);
        out.commit(static_cast<size_t>(before - stepRoom));
        more = unread != 0;
        if (more && !out.reserve(std::max<size_t>(static_cast<size_t>(unread), 1024)))
            return false;
    }
    if (out.failed())
        return false;
    DecodedBytes whole;
    out.finish(whole);
    if (whole.length > outputLimit || more) {
        whole.length = std::min(whole.length, outputLimit);
        whole.truncated = true;
    }
    output = std::move(whole);
    return true;
}
