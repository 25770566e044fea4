// Evaluates functions built from the input: byte 0 picks the kind (calculator,
// sampled, or stitching over sampled parts), the next bytes give the input and
// output counts, the sample layout and the inputs; the rest is the calculator
// program or the sample data.
#include "content/Function.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

char *key(const char *text)
{
    const size_t length = std::strlen(text);
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Makes count pairs of low and high, the form that /Domain, /Range and /Encode take: numbers(2, 0,
// 1) gives 0 1 0 1.
PDFXArray *numbers(int count, double low, double high)
{
    auto *array = new PDFXArray();
    for (int i = 0; i < count; ++i) {
        array->add(new PDFXNumber(low));
        array->add(new PDFXNumber(high));
    }
    return array;
}

PDFXStream *streamOf(const uint8_t *data, size_t size)
{
    auto *stream = new PDFXStream();
    stream->dictionary = std::make_unique<PDFXDictionary>();
    stream->dictionary->parent = stream;
    stream->streamData = std::make_unique<PDFXStreamData>();
    // One byte more than needed, so that empty data still gets a buffer; the length below leaves
    // it out.
    stream->streamData->data = ByteBuffer::allocate(size + 1);
    if (size > 0)
        std::memcpy(stream->streamData->data.get(), data, size);
    stream->streamData->length = static_cast<int32_t>(size);
    return stream;
}

// Reads layout[0] to layout[m], so the caller must provide m + 1 bytes. The first holds the
// options and the others one /Size each, from 1 to 8. A first byte of 27 picks 8 bits per sample
// (27 & 7 is 3), /Order 3 and an /Encode.
PDFXStream *sampled(int m, int n, const uint8_t *layout, const uint8_t *data, size_t size)
{
    static const int bitChoices[] = {1, 2, 4, 8, 12, 16, 24, 32};
    PDFXStream *stream = streamOf(data, size);
    PDFXDictionary &d = *stream->dictionary;
    d.add(key("/FunctionType"), new PDFXNumber(0));
    d.add(key("/Domain"), numbers(m, 0, 1));
    d.add(key("/Range"), numbers(n, -1, 2));
    d.add(key("/BitsPerSample"), new PDFXNumber(bitChoices[layout[0] & 7]));
    d.add(key("/Order"), new PDFXNumber((layout[0] & 8) != 0 ? 3 : 1));
    auto *sizes = new PDFXArray();
    for (int i = 0; i < m; ++i)
        sizes->add(new PDFXNumber(1 + (layout[1 + i] & 7)));
    d.add(key("/Size"), sizes);
    // This /Encode runs backwards, from 3 down to -1, so it reverses the samples and also reaches
    // below the first one.
    if ((layout[0] & 16) != 0)
        d.add(key("/Encode"), numbers(m, 3, -1));
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes 0 to 7 are the fixed header; exactly 8 bytes is accepted and leaves an empty program
    // or sample table.
    if (size < 8)
        return 0;
    const int mode = data[0] % 3;
    const int m = 1 + data[1] % 4;
    const int n = 1 + data[2] % 8;
    double inputs[4];
    // Maps a byte to -1 up to about 2.98 (0 gives -1, 64 gives 0, 128 gives 1), so inputs fall
    // inside the declared domains as well as on both sides of them.
    for (int i = 0; i < 4; ++i)
        inputs[i] = (static_cast<int>(data[3 + i]) - 64) / 64.0;
    // With four inputs sampled() reads up to layout[4], which is data[7], the last header byte.
    const uint8_t *layout = data + 3; // reuses the input bytes: bits, order and sizes
    const uint8_t *rest = data + 8;
    const size_t restSize = size - 8;

    std::unique_ptr<PDFXObject> function;
    if (mode == 0) {
        PDFXStream *stream = streamOf(rest, restSize);
        stream->dictionary->add(key("/FunctionType"), new PDFXNumber(4));
        stream->dictionary->add(key("/Domain"), numbers(m, -1, 1));
        stream->dictionary->add(key("/Range"), numbers(n, -1000, 1000));
        function.reset(stream);
    } else if (mode == 1) {
        function.reset(sampled(m, n, layout, rest, restSize));
    } else {
        // Stitching: two sampled parts split at a bound taken from the input.
        auto *dictionary = new PDFXDictionary();
        dictionary->add(key("/FunctionType"), new PDFXNumber(3));
        dictionary->add(key("/Domain"), numbers(1, 0, 1));
        auto *parts = new PDFXArray();
        parts->add(sampled(1, n, layout, rest, restSize));
        // Starting one byte later gives the second part its own sample layout. Both parts have n
        // outputs, as stitched functions must agree on that count.
        parts->add(sampled(1, n, layout + 1, rest, restSize));
        dictionary->add(key("/Functions"), parts);
        auto *bounds = new PDFXArray();
        // The bound runs from 0 to 1 inclusive (51 gives 0.2), so it can also fall on either end
        // of the domain and leave one part no width.
        bounds->add(new PDFXNumber(data[7] / 255.0));
        dictionary->add(key("/Bounds"), bounds);
        dictionary->add(key("/Encode"), numbers(2, 0, 1));
        function.reset(dictionary);
    }

    // The room is guarded on both sides: nothing may be written past it.
    double outputs[functionOutputRoom + 2];
    // The first and last elements are the guards. 12345 lies outside each /Range declared above,
    // so an output clipped to its range cannot pass for an untouched guard.
    for (double &value : outputs)
        value = 12345.0;
    // Passing outputs + 1 leaves one guard before the room and one after it. In the stitching case
    // m can be up to 4 although the /Domain declares one input.
    const int count = evaluateFunction(nullptr, function.get(), inputs, m, outputs + 1, functionOutputRoom);
    if (count < 0 || count > functionOutputRoom || outputs[0] != 12345.0 ||
        outputs[functionOutputRoom + 1] != 12345.0)
        std::abort();
    return 0;
}
