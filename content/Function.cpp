/*
 * Evaluates function objects by dispatch and recursion. The entry point starts evaluate at depth
 * 0, which resolves the object, checks that it is a stream or a plain dictionary as its type
 * number demands, and passes it to the evaluator for that type. A stitching function chooses one
 * of its sub-functions and goes through evaluate again, one level deeper. Results go straight into
 * the caller's array and the return value tells how many were written, so a caller must look at
 * that count before using them. Nothing is kept here between calls.
 */
#include "content/Function.h"

#include "content/Calculator.h"
#include "content/PdfValue.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXStream.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Stitching functions nest at most this deep, so one that lists itself among
// its own /Functions ends.
constexpr int maxFunctionDepth = 16;
// Sampled functions with more inputs than this are refused: every evaluation
// visits 2^m (multilinear) or 4^m (cubic) grid points.
constexpr int32_t maxSampledInputs = 8;
// Largest sample grid (samples times outputs times bits) a function may declare.
constexpr uint64_t maxSampleBits = uint64_t{1} << 40;

double interpolate(double x, double x0, double x1, double y0, double y1)
{
    // A degenerate interval maps everything to its start instead of dividing by zero.
    if (x1 == x0)
        return y0;
    // An x outside x0..x1 extrapolates, so callers that need a bounded result clip it themselves.
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

// NaN fails both comparisons and comes back as NaN. When low is above high the result is high,
// since that test runs last.
double clip(double x, double low, double high)
{
    if (x < low)
        x = low;
    if (x > high)
        x = high;
    return x;
}

double inputAt(const double *inputs, int inputCount, int i)
{
    return inputs != nullptr && i < inputCount ? inputs[i] : 0.0;
}

int evaluate(PDFXFile *file, PDFXObject *function, const double *inputs, int inputCount, double *outputs,
             int outputRoom, int depth);

// Unsigned sample of bits bits at bit offset position, most significant bit first.
uint32_t readSample(const unsigned char *data, uint64_t position, int bits)
{
    uint64_t value = 0;
    for (int i = 0; i < bits; ++i) {
        const uint64_t bit = position + static_cast<uint64_t>(i);
        // The byte is bit / 8 and the shift counts down from 7: 4 bits at position 4 of the byte
        // 0x5A give 0xA, which is 10. There is no bounds check, so the caller must ensure that the
        // data covers the whole sample.
        value = (value << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1U);
    }
    return static_cast<uint32_t>(value);
}

// Sums the grid samples around the input point, each weighted by its nearness, then maps the sums
// to the output range. Dictionary entries are checked before the sample data is requested, so
// those early returns have nothing to release.
int evaluateSampled(PDFXFile *file, PDFXStream *stream, const double *inputs, int inputCount, double *outputs,
                    int outputRoom)
{
    const PDFXArray *domain = asArray(lookupResolved(file, stream, "/Domain"));
    const PDFXArray *range = asArray(lookupResolved(file, stream, "/Range"));
    const PDFXArray *size = asArray(lookupResolved(file, stream, "/Size"));
    double bitsNumber = 0.0;
    if (domain == nullptr || range == nullptr || size == nullptr ||
        !readNumber(file, stream->lookup("/BitsPerSample"), bitsNumber))
        return 0;
    const int32_t bits = truncateToInt(bitsNumber);
    // readSample returns 32 bits, which sets the upper limit.
    if (bits <= 0 || bits > 32)
        return 0;
    double orderNumber = 1.0;
    if (stream->lookup("/Order") != nullptr && !readNumber(file, stream->lookup("/Order"), orderNumber))
        return 0;
    const int32_t order = truncateToInt(orderNumber);
    if (order != 1 && order != 3)
        return 0;
    const PDFXArray *encode = asArray(lookupResolved(file, stream, "/Encode"));
    const PDFXArray *decode = asArray(lookupResolved(file, stream, "/Decode"));

    // /Domain holds a low and a high value for each input, and /Range the same for each output.
    const int32_t m = arrayCount(domain) / 2;
    const int32_t n = arrayCount(range) / 2;
    if (m <= 0 || n <= 0 || m > maxSampledInputs || arrayCount(size) < m)
        return 0;

    std::vector<int32_t> sizes(static_cast<size_t>(m));
    uint64_t gridBits = static_cast<uint64_t>(n) * static_cast<uint64_t>(bits);
    for (int32_t i = 0; i < m; ++i) {
        double s = 0.0;
        if (!readNumber(file, size->items.at(i), s))
            return 0;
        sizes[i] = truncateToInt(s);
        // A cell needs order + 1 points on every axis, 2 for linear and 4 for cubic. This also
        // refuses zero and negative sizes before the cast to unsigned.
        if (sizes[i] <= order)
            return 0;
        gridBits *= static_cast<uint64_t>(sizes[i]);
        if (gridBits > maxSampleBits)
            return 0;
    }

    const unsigned char *data = stream->getDecodedData();
    const size_t length = stream->getDecodedLength();
    // Every sample of the grid must be in the data; a short table is refused
    // rather than read past its end.
    if (data == nullptr || length == 0 || gridBits > static_cast<uint64_t>(length) * 8) {
        // The data was requested above, so this return has to release it just as the normal path
        // does.
        stream->releaseDecodedData();
        return 0;
    }

    // Position of every input in its sample grid, and the grid points around it.
    std::vector<double> e(static_cast<size_t>(m));
    std::vector<int32_t> base(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
        const double d0 = arrayNumber(file, domain, 2 * i, 0.0);
        const double d1 = arrayNumber(file, domain, 2 * i + 1, 0.0);
        const double x = clip(inputAt(inputs, inputCount, i), d0, d1);
        const double last = sizes[i] - 1;
        const double e0 = arrayNumber(file, encode, 2 * i, 0.0);
        // Without /Encode the domain spreads over the whole grid, from 0 to the last point.
        const double e1 = arrayNumber(file, encode, 2 * i + 1, last);
        double ei = clip(interpolate(x, d0, d1, e0, e1), 0.0, last);
        // A NaN passes through clip, and converting it to an integer below would be undefined.
        if (std::isnan(ei))
            ei = 0.0;
        e[i] = ei;
        if (order == 1) {
            int32_t lo = static_cast<int32_t>(ei);
            // On the last grid point the cell moves back by one: with size 4 and ei 3, lo becomes
            // 2, and point 3 then gets the full weight.
            if (lo + 1 > sizes[i] - 1)
                lo = sizes[i] - 2;
            base[i] = lo;
        } else {
            int32_t b = static_cast<int32_t>(ei) - 1;
            if (b < 0)
                b = 0;
            // The window of four points normally has ei in its middle interval and is shifted
            // inwards at the edges: with size 6 and ei 4.5, b drops from 3 to 2 and the points are
            // 2 to 5.
            if (b + 3 > sizes[i] - 1)
                b = sizes[i] - 4;
            base[i] = b;
        }
    }

    const int pointsPerAxis = order == 1 ? 2 : 4;
    int64_t combinations = 1;
    for (int32_t i = 0; i < m; ++i)
        combinations *= pointsPerAxis;

    const int written = n < outputRoom ? n : outputRoom;
    std::vector<double> raw(static_cast<size_t>(written), 0.0);
    for (int64_t combo = 0; combo < combinations; ++combo) {
        double weight = 1.0;
        uint64_t index = 0;
        uint64_t stride = 1;
        int64_t rest = combo;
        for (int32_t i = 0; i < m; ++i) {
            // combo is read as a number in base pointsPerAxis whose digit i is the offset on axis
            // i. For two linear inputs, combo 2 means offset 0 on the first axis and 1 on the
            // second.
            const int offset = static_cast<int>(rest % pointsPerAxis);
            rest /= pointsPerAxis;
            if (order == 1) {
                // Corner hi weighs (e - lo), corner lo weighs (hi - e).
                const double lo = base[i];
                weight *= offset == 1 ? e[i] - lo : lo + 1 - e[i];
            } else {
                // Cubic Lagrange basis at the points base..base+3.
                const double t = e[i] - base[i];
                // For t = 1.5 and offset 1 the factors are 1.5, 0.5 and 0.75, a weight of 0.5625.
                // When t is a whole number, the point at t weighs 1 and the other three weigh 0.
                for (int l = 0; l < 4; ++l) {
                    if (l != offset)
                        weight *= (t - l) / (offset - l);
                }
            }
            // The first input varies fastest. With sizes 4 and 3, the point (2, 1) has index 2 + 1
            // * 4 = 6; for three 8-bit outputs, its second output then starts at bit (6 * 3 + 1) *
            // 8 = 152.
            index += static_cast<uint64_t>(base[i] + offset) * stride;
            stride *= static_cast<uint64_t>(sizes[i]);
        }
        if (weight == 0.0)
            continue;
        for (int j = 0; j < written; ++j) {
            const uint64_t position =
                (index * static_cast<uint64_t>(n) + static_cast<uint64_t>(j)) * static_cast<uint64_t>(bits);
            raw[j] += weight * readSample(data, position, bits);
        }
    }
    // The last sample has been read; data must not be used after this.
    stream->releaseDecodedData();

    // For 8 bits this is 255. Working in double keeps 32 bits exact, where shifting a 32-bit
    // integer by 32 would be undefined.
    const double maxSample = std::ldexp(1.0, bits) - 1.0;
    for (int j = 0; j < written; ++j) {
        const double r0 = arrayNumber(file, range, 2 * j, 0.0);
        const double r1 = arrayNumber(file, range, 2 * j + 1, 0.0);
        const double y0 = arrayNumber(file, decode, 2 * j, r0);
        const double y1 = arrayNumber(file, decode, 2 * j + 1, r1);
        // Cubic weights can be negative, so a sum may leave the sample range and has to be
        // clipped. A raw value of 127.5 from 8-bit samples gives 0.5 for a range of 0 to 1.
        outputs[j] = clip(interpolate(raw[j], 0.0, maxSample, y0, y1), r0, r1);
    }
    return written;
}

int evaluateExponential(PDFXFile *file, PDFXObject *dictionary, const double *inputs, int inputCount,
                        double *outputs, int outputRoom)
{
    const PDFXArray *domain = asArray(lookupResolved(file, dictionary, "/Domain"));
    double exponent = 0.0;
    if (arrayCount(domain) != 2 || !readNumber(file, dictionary->lookup("/N"), exponent))
        return 0;
    const PDFXArray *c0 = asArray(lookupResolved(file, dictionary, "/C0"));
    const PDFXArray *c1 = asArray(lookupResolved(file, dictionary, "/C1"));
    const PDFXArray *range = asArray(lookupResolved(file, dictionary, "/Range"));

    // The number of outputs comes from /C0, else from /C1, else from half of /Range. Whichever of
    // them supplies it, the others present must agree with it.
    int32_t count = arrayCount(c0);
    if (c1 != nullptr) {
        if (c0 == nullptr)
            count = arrayCount(c1);
        else if (arrayCount(c1) != count)
            return 0;
    }
    if (range != nullptr) {
        if (count == 0)
            count = arrayCount(range) / 2;
        if (arrayCount(range) != 2 * count)
            return 0;
    }
    if (count <= 0)
        return 0;

    const double x = clip(inputAt(inputs, inputCount, 0), arrayNumber(file, domain, 0, 0.0),
                          arrayNumber(file, domain, 1, 0.0));
    const double power = std::pow(x, exponent);
    // A negative base with a fractional exponent, or zero with a negative one,
    // has no value.
    if (!std::isfinite(power))
        return 0;
    const int written = count < outputRoom ? count : outputRoom;
    for (int i = 0; i < written; ++i) {
        const double a = arrayNumber(file, c0, i, 0.0);
        const double b = arrayNumber(file, c1, i, 1.0);
        // With a = 0.2, b = 1, exponent 2 and x = 0.5, y is 0.2 + 0.25 * 0.8 = 0.4.
        double y = a + power * (b - a);
        if (range != nullptr)
            y = clip(y, arrayNumber(file, range, 2 * i, 0.0), arrayNumber(file, range, 2 * i + 1, 0.0));
        outputs[i] = y;
    }
    return written;
}

// Finds the segment that holds the input, maps the input through that segment's /Encode pair and
// lets the chosen sub-function write into the caller's outputs, which are then clipped in place.
int evaluateStitching(PDFXFile *file, PDFXObject *dictionary, const double *inputs, int inputCount,
                      double *outputs, int outputRoom, int depth)
{
    const PDFXArray *domain = asArray(lookupResolved(file, dictionary, "/Domain"));
    const PDFXArray *functions = asArray(lookupResolved(file, dictionary, "/Functions"));
    const PDFXArray *bounds = asArray(lookupResolved(file, dictionary, "/Bounds"));
    const PDFXArray *encode = asArray(lookupResolved(file, dictionary, "/Encode"));
    const PDFXArray *range = asArray(lookupResolved(file, dictionary, "/Range"));
    const int32_t k = arrayCount(functions);
    if (arrayCount(domain) != 2 || k <= 0 || arrayCount(encode) != 2 * k)
        return 0;
    // Only the inner borders are listed, so k functions need k - 1 bounds, and /Bounds may be
    // absent only for a single function.
    if (bounds != nullptr ? arrayCount(bounds) != k - 1 : k != 1)
        return 0;

    const double x = inputAt(inputs, inputCount, 0);
    const double domainLow = arrayNumber(file, domain, 0, 0.0);
    const double domainHigh = arrayNumber(file, domain, 1, 0.0);
    int32_t segment = -1;
    double low = 0.0;
    double high = 0.0;
    for (int32_t i = 0; i < k; ++i) {
        low = i == 0 ? domainLow : arrayNumber(file, bounds, i - 1, 0.0);
        high = i < k - 1 ? arrayNumber(file, bounds, i, 0.0) : domainHigh;
        // Segments are half-open, so a bound belongs to the segment on its right: with domain 0 to
        // 1 and the bound 0.5, x = 0.5 selects segment 1.
        if (low <= x && x < high) {
            segment = i;
            break;
        }
    }
    if (segment < 0) {
        // The upper end of the domain lies in no half-open segment and is given to the last one.
        // Any other x without a segment yields no outputs.
        if (x != domainHigh)
            return 0;
        segment = k - 1;
        low = k == 1 ? domainLow : arrayNumber(file, bounds, k - 2, 0.0);
        high = domainHigh;
    }

    // For the segment 0.5 to 1 with the reversed /Encode pair 1 0, x = 0.6 becomes 0.8.
    const double input = interpolate(x, low, high, arrayNumber(file, encode, 2 * segment, 0.0),
                                     arrayNumber(file, encode, 2 * segment + 1, 0.0));
    // The raised depth is what ends a cycle. A sub-function that fails returns 0, which skips the
    // clipping loop and is passed on.
    const int count = evaluate(file, functions->items.at(segment), &input, 1, outputs, outputRoom, depth + 1);
    if (range != nullptr) {
        for (int j = 0; j < count && 2 * j + 1 < arrayCount(range); ++j)
            outputs[j] = clip(outputs[j], arrayNumber(file, range, 2 * j, 0.0),
                              arrayNumber(file, range, 2 * j + 1, 0.0));
    }
    return count;
}

int evaluate(PDFXFile *file, PDFXObject *function, const double *inputs, int inputCount, double *outputs,
             int outputRoom, int depth)
{
    if (depth > maxFunctionDepth || outputs == nullptr || outputRoom <= 0)
        return 0;
    PDFXObject *value = resolveValue(file, function);
    if (!isDictionaryLike(value))
        return 0;
    double type = 0.0;
    if (!readNumber(file, value->lookup("/FunctionType"), type))
        return 0;
    // Types 0 and 4 keep their samples or program in stream data, while types 2 and 3 are plain
    // dictionaries. The test also makes the casts to PDFXStream below valid.
    const bool isStream = value->type == PDFX_STREAM;
    switch (truncateToInt(type)) {
    case 0:
        return isStream ? evaluateSampled(file, static_cast<PDFXStream *>(value), inputs, inputCount, outputs,
                                          outputRoom)
                        : 0;
    case 2:
        return !isStream ? evaluateExponential(file, value, inputs, inputCount, outputs, outputRoom) : 0;
    case 3:
        return !isStream ? evaluateStitching(file, value, inputs, inputCount, outputs, outputRoom, depth) : 0;
    case 4:
        return isStream ? evaluateCalculator(file, static_cast<PDFXStream *>(value), inputs, inputCount,
                                             outputs, outputRoom)
                        : 0;
    default:
        return 0;
    }
}

} // namespace

int evaluateFunction(PDFXFile *file, PDFXObject *function, const double *inputs, int inputCount,
                     double *outputs, int outputRoom)
{
    return evaluate(file, function, inputs, inputCount, outputs, outputRoom, 0);
}
