/*
 * Turns JPEG 2000 data held in memory into rows of interleaved 8- or 16-bit samples, using
 * OpenJPEG. Three callbacks let the library read, skip and seek in the caller's buffer through one
 * shared position. decodeJpx checks the header's size before any samples are decoded, limits the
 * decoded area to the rows the output limit needs, and sorts the resulting components into colour
 * and alpha. One reader per component then maps grid positions to output values, which are written
 * pixel by pixel until the limit is reached. A session object holds the library's objects, so an
 * early return needs no cleanup.
 */
#include "filters/JpxDecoder.h"

#include "filters/Filter.h"
#include "filters/OutputBuffer.h"
#include "pdf/CheckedMath.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <openjpeg.h>

namespace
{

// The input as an OpenJPEG stream that reads from memory.
struct MemorySource {
    const unsigned char *data;
    size_t size;
    // Stays between 0 and size: each callback clamps or checks before changing it, so size -
    // position cannot wrap.
    size_t position;
};

OPJ_SIZE_T readSource(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *source = static_cast<MemorySource *>(user);
    const size_t left = source->size - source->position;
    // OpenJPEG takes -1, not 0, as the end of the stream.
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, left);
    std::memcpy(buffer, source->data + source->position, n);
    source->position += n;
    return n;
}

// Moves by at most what the buffer holds in that direction and returns the signed distance moved:
// at position 10, a skip of -25 goes to 0 and returns -10.
OPJ_OFF_T skipSource(OPJ_OFF_T count, void *user)
{
    auto *source = static_cast<MemorySource *>(user);
    if (count < 0) {
        const size_t back = std::min<size_t>(static_cast<size_t>(-count), source->position);
        source->position -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const size_t n = std::min<size_t>(static_cast<size_t>(count), source->size - source->position);
    source->position += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL seekSource(OPJ_OFF_T position, void *user)
{
    auto *source = static_cast<MemorySource *>(user);
    // A position equal to size is accepted, and the next read then reports the end. A refused seek
    // leaves the position unchanged.
    if (position < 0 || static_cast<uint64_t>(position) > source->size)
        return OPJ_FALSE;
    source->position = static_cast<size_t>(position);
    return OPJ_TRUE;
}

// OpenJPEG's messages are not shown: the filter reports failure by its result.
void quiet(const char *, void *) {}

// Owns the codec, the stream and the image, and frees them on every path.
class JpxSession
{
  public:
    JpxSession() = default;
    JpxSession(const JpxSession &) = delete;
    JpxSession &operator=(const JpxSession &) = delete;
    ~JpxSession()
    {
        // Each pointer is null until its object has been created, so a return halfway through the
        // setup frees just what exists.
        if (image != nullptr)
            opj_image_destroy(image);
        if (stream != nullptr)
            opj_stream_destroy(stream);
        if (codec != nullptr)
            opj_destroy_codec(codec);
    }

    opj_codec_t *codec = nullptr;
    opj_stream_t *stream = nullptr;
    opj_image_t *image = nullptr;
};

bool isJp2File(const unsigned char *input, size_t length)
{
    static const unsigned char signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    // The length is tested first, so shorter input is never compared past its end; it counts as a
    // bare codestream.
    return length >= sizeof signature && std::memcmp(input, signature, sizeof signature) == 0;
}

// One component's sample at grid position (x, y), already unsigned and at the
// output precision.
struct ComponentReader {
    const opj_image_comp_t *component;
    uint32_t x0;
    uint32_t y0;
    int shift;     // added to signed samples
    int scaleUp;   // output bits minus precision, for precisions below 8
    int shiftDown; // precision minus output bits, above 16
    uint32_t top;  // largest output value

    // x and y count from the image's top left corner, not from the grid's origin. Needs nonzero
    // dx, dy, w and h, which decodeJpx checks before it builds a reader.
    uint32_t at(uint32_t x, uint32_t y) const
    {
        if (component->dx == 1 && component->dy == 1 && x < component->w && y < component->h)
            return finish(int64_t(component->data[size_t(y) * component->w + x]));
        // Subsampled components cover dx by dy grid pixels each.
        uint32_t cx = (x + x0) / component->dx;
        uint32_t cy = (y + y0) / component->dy;
        // The component's first sample lies at the image origin divided by dx, rounded up. With x0
        // = 1 and dx = 2, left is 1: columns 0 to 2 read sample 0, and column 3 has cx = 2 and
        // reads sample 1.
        const uint32_t left = (x0 + component->dx - 1) / component->dx;
        const uint32_t upper = (y0 + component->dy - 1) / component->dy;
        cx = cx > left ? cx - left : 0;
        cy = cy > upper ? cy - upper : 0;
        // Positions beyond the last sample repeat it, so a component smaller than the grid is not
        // read out of bounds.
        cx = std::min(cx, component->w - 1);
        cy = std::min(cy, component->h - 1);
        return finish(int64_t(component->data[size_t(cy) * component->w + cx]));
    }

    // Shifts signed samples up first, then brings the value to the output depth: a 20-bit sample
    // loses its low 4 bits, and a 4-bit 8 becomes 8 * 255 / 15 = 136. The work is done in 64 bits
    // because the product can exceed 32, and the clamp catches samples outside their declared
    // precision.
    uint32_t finish(int64_t sample) const
    {
        int64_t v = sample + shift;
        if (shiftDown > 0)
            v >>= shiftDown;
        if (scaleUp > 0 && component->prec > 0)
            v = v * int64_t(top) / ((int64_t(1) << component->prec) - 1);
        return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, top));
    }
};

// Colour components of the space the file names; two components are gray
// and alpha in any space. 0 when the count is not known.
uint32_t colourComponentsOf(const opj_image_t &image)
{
    if (image.numcomps == 2)
        return 1;
    switch (image.color_space) {
    case OPJ_CLRSPC_GRAY:
        return 1;
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC:
        return 3;
    case OPJ_CLRSPC_CMYK:
        return 4;
    default:
        // Zero also turns off the guess in decodeJpx that an extra component is alpha.
        return 0;
    }
}

unsigned char clampByte(double v)
{
    // Adding 0.5 makes the truncating cast round to nearest. The clamp must come before the cast,
    // since converting an out-of-range double is undefined.
    return static_cast<unsigned char>(std::clamp(v + 0.5, 0.0, 255.0));
}

} // namespace

bool decodeJpx(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output,
               uint64_t maxSamples)
{
    // Cleared first, so that a failure does not leave an earlier result behind.
    output = DecodedBytes();
    if (input == nullptr || inputLength < 2)
        return false;
    JpxSession s;
    s.codec = opj_create_decompress(isJp2File(input, inputLength) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (s.codec == nullptr)
        return false;
    opj_set_error_handler(s.codec, quiet, nullptr);
    opj_set_warning_handler(s.codec, quiet, nullptr);
    opj_set_info_handler(s.codec, quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(s.codec, &parameters))
        return false;

    MemorySource source{input, inputLength, 0};
    s.stream = opj_stream_create(size_t(64) * 1024, OPJ_TRUE);
    if (s.stream == nullptr)
        return false;
    opj_stream_set_user_data(s.stream, &source, nullptr);
    // OpenJPEG works out from this length how many bytes remain.
    opj_stream_set_user_data_length(s.stream, inputLength);
    opj_stream_set_read_function(s.stream, readSource);
    opj_stream_set_skip_function(s.stream, skipSource);
    opj_stream_set_seek_function(s.stream, seekSource);
    if (!opj_read_header(s.stream, s.codec, &s.image) || s.image == nullptr)
        return false;

    opj_image_t &image = *s.image;
    // Besides refusing empty images, this keeps the subtractions below from wrapping and the later
    // division by width from dividing by zero.
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps == 0 || image.numcomps > 32)
        return false;
    const uint32_t width = image.x1 - image.x0;
    const uint32_t height = image.y1 - image.y0;
    uint64_t samples = 0;
    // Width times height fits in 64 bits, but the component count could still overflow it. Testing
    // here refuses an oversized image before its samples are decoded.
    if (!checkedMultiply(uint64_t(width) * height, image.numcomps, samples) || samples > maxSamples)
        return false;

    // Only the rows the limit reaches are decoded. The channel definition and
    // a palette apply while decoding, so the bytes of a row are known only
    // after it; the rows are counted at the least a pixel can take, one byte.
    const uint64_t rowsNeeded = outputLimit / width + (outputLimit % width != 0 ? 1 : 0);
    const uint32_t rows =
        static_cast<uint32_t>(std::min<uint64_t>(height, std::max<uint64_t>(rowsNeeded, 1)));
    // The area has to be set after the header is read and before decoding. height keeps the full
    // value, which the total and the reported size need.
    if (rows < height &&
        !opj_set_decode_area(s.codec, s.image, static_cast<OPJ_INT32>(image.x0),
                             static_cast<OPJ_INT32>(image.y0), static_cast<OPJ_INT32>(image.x1),
                             static_cast<OPJ_INT32>(image.y0 + rows)))
        return false;
    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream))
        return false;
    // Tested again because applying a palette or channel definition can change the number of
    // components.
    if (image.numcomps == 0 || image.numcomps > 32)
        return false;

    // Colour components, then at most one alpha component.
    std::vector<uint32_t> colour;
    int alpha = -1;
    // The first alpha component is kept; further ones go into neither list and are not output.
    for (uint32_t i = 0; i < image.numcomps; ++i) {
        if (image.comps[i].alpha != 0 && alpha < 0)
            alpha = static_cast<int>(i);
        else if (image.comps[i].alpha == 0)
            colour.push_back(i);
    }
    // Without a channel definition, one component more than the colour space
    // has is its opacity: writers leave the definition out for RGBA and gray
    // with alpha.
    const uint32_t spaceComponents = colourComponentsOf(image);
    // For example, sRGB with four unmarked components gives alpha = 3 and colour 0, 1, 2.
    if (alpha < 0 && spaceComponents != 0 && image.numcomps == spaceComponents + 1) {
        alpha = static_cast<int>(spaceComponents);
        colour.resize(spaceComponents);
    }
    if (colour.empty())
        return false;
    uint32_t precision = 0;
    // The deepest component sets the sample size for all of them, so a 1-bit alpha beside 8-bit
    // colour is scaled to 0 or 255.
    for (uint32_t i = 0; i < image.numcomps; ++i)
        precision = std::max(precision, image.comps[i].prec);
    if (precision == 0 || precision > 31)
        return false;
    const int bytesPerSample = precision > 8 ? 2 : 1;
    const size_t pixelSamples = colour.size() + (alpha >= 0 ? 1 : 0);
    const size_t rowBytes = size_t(width) * pixelSamples * bytesPerSample;
    // Counts the full height rather than the decoded rows, so that output cut by the limit is
    // recognised as truncated below.
    const uint64_t total = uint64_t(rowBytes) * height;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(total, outputLimit));
    for (uint32_t i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t &c = image.comps[i];
        if (c.data == nullptr || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0)
            return false;
    }

    const uint32_t outBits = bytesPerSample == 2 ? 16 : 8;
    // The reader points into the image's component array, so it must not outlive the session.
    auto readerOf = [&](uint32_t index) {
        const opj_image_comp_t &c = image.comps[index];
        ComponentReader reader{&c, image.x0, image.y0, 0, 0, 0, (1u << outBits) - 1};
        // Half the range: a signed 8-bit component gets 128, which moves -128..127 to 0..255.
        reader.shift = c.sgnd != 0 ? 1 << (c.prec - 1) : 0;
        // Used as a flag: finish tests only whether it is above zero and takes the factor from top
        // and the precision.
        reader.scaleUp = c.prec < outBits ? 1 : 0;
        reader.shiftDown = c.prec > outBits ? static_cast<int>(c.prec - outBits) : 0;
        return reader;
    };
    std::vector<ComponentReader> readers;
    for (const uint32_t index : colour)
        readers.push_back(readerOf(index));
    if (alpha >= 0)
        readers.push_back(readerOf(static_cast<uint32_t>(alpha)));
    // YCC data of three components becomes RGB (8-bit output only; deeper
    // YCC data is rare enough to pass through).
    const bool ycc = (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC) &&
                     colour.size() == 3 && bytesPerSample == 1;

    OutputBuffer out(wanted, wanted);
    if (out.failed())
        return false;
    unsigned char *pixel = out.end();
    size_t written = 0;
    std::vector<uint32_t> values(readers.size());
    // The decoded rows are enough to reach wanted, since each pixel yields at least one byte. The
    // limit may fall inside a row, a pixel or a 16-bit sample, hence the test at every level.
    for (uint32_t y = 0; y < rows && written < wanted; ++y) {
        for (uint32_t x = 0; x < width && written < wanted; ++x) {
            for (size_t k = 0; k < readers.size(); ++k)
                values[k] = readers[k].at(x, y);
            if (ycc) {
                // Chroma is centred on 128. Luma 100 with cb 128 and cr 228 gives red 240, green
                // 29 and blue 100.
                const double luma = values[0], cb = double(values[1]) - 128.0, cr = double(values[2]) - 128.0;
                values[0] = clampByte(luma + 1.402 * cr);
                values[1] = clampByte(luma - 0.344136 * cb - 0.714136 * cr);
                values[2] = clampByte(luma + 1.772 * cb);
            }
            for (size_t k = 0; k < values.size() && written < wanted; ++k) {
                if (bytesPerSample == 2) {
                    pixel[written++] = static_cast<unsigned char>(values[k] >> 8);
                    if (written < wanted)
                        pixel[written++] = static_cast<unsigned char>(values[k]);
                } else {
                    pixel[written++] = static_cast<unsigned char>(values[k]);
                }
            }
        }
    }
    out.commit(written);
    if (total > wanted)
        out.markTruncated();
    if (!out.finish(output))
        return false;
    output.info.components = static_cast<uint8_t>(colour.size());
    output.info.bitsPerComponent = static_cast<uint8_t>(outBits);
    output.info.alphaFollows = alpha >= 0;
    // The size is that of the whole image, even when fewer rows were produced.
    output.info.width = width;
    output.info.height = height;
    return true;
}

bool jpxDecode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output)
{
    // Leaves the sample limit at its default, maxJpxSamples.
    return decodeJpx(input, inputLength, outputLimit, output);
}
