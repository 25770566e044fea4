#include "filters/Dctdecodelead.h"

#include "filters/BitmapRegistry.h"
#include "filters/DdbMarker.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

// libjpeg reports errors by calling error_exit, which must not return. Ours
// longjmps back into runGuarded below. Every frame between the setjmp and the
// longjmp is libjpeg's or one of the step functions here, and none of them
// holds an object with a destructor, so nothing is skipped. Everything owned
// by C++ (the Bitmap) is created and handed over outside the guarded steps.

namespace
{

// Progressive data can repeat scans without end; real files use a few dozen.
constexpr int maxScans = 1000;
// Working memory libjpeg may use (coefficient buffers of progressive data).
constexpr long maxWorkingMemory = long(1) << 30;

struct JpegSession {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    // Set by the steps.
    bool fourComponents;
    bool inverted;
    // The bitmap's pixel memory, lent to the row step.
    unsigned char *pixels;
    size_t stride;
};

JpegSession *sessionOf(j_common_ptr cinfo)
{
    // cinfo is the first member, so the session starts at the same address.
    return reinterpret_cast<JpegSession *>(cinfo);
}

void onError(j_common_ptr cinfo)
{
    std::longjmp(sessionOf(cinfo)->jump, 1);
}

// Warnings (corrupt or truncated data) are not reported: what decodes is used.
void onMessage(j_common_ptr) {}

void onProgress(j_common_ptr cinfo)
{
    auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > maxScans)
        onError(cinfo);
}

using Step = bool (*)(JpegSession &);

// The only setjmp. A step returns false for a refusal of its own; a libjpeg
// error comes back here through onError.
bool runGuarded(JpegSession &s, Step step)
{
    if (setjmp(s.jump) != 0)
        return false;
    return step(s);
}

bool readHeaderStep(JpegSession &s)
{
    jpeg_read_header(&s.cinfo, TRUE);
    switch (s.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s.cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        s.cinfo.out_color_space = JCS_EXT_BGR;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s.cinfo.out_color_space = JCS_CMYK;
        s.fourComponents = true;
        // Adobe's applications store CMYK and YCCK data inverted and mark it
        // with their APP14 marker.
        s.inverted = s.cinfo.saw_Adobe_marker != 0;
        break;
    default:
        return false;
    }
    return true;
}

bool startStep(JpegSession &s)
{
    return jpeg_start_decompress(&s.cinfo) != 0;
}

void cmykToBgr(const JSAMPLE *in, unsigned char *out, JDIMENSION width, bool inverted)
{
    const unsigned flip = inverted ? 255u : 0u;
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        const unsigned c = in[0] ^ flip, m = in[1] ^ flip, y = in[2] ^ flip, k = in[3] ^ flip;
        out[0] = static_cast<unsigned char>(255u - (y + k > 255u ? 255u : y + k));
        out[1] = static_cast<unsigned char>(255u - (m + k > 255u ? 255u : m + k));
        out[2] = static_cast<unsigned char>(255u - (c + k > 255u ? 255u : c + k));
    }
}

bool readRowsStep(JpegSession &s)
{
    jpeg_decompress_struct &cinfo = s.cinfo;
    const JDIMENSION height = cinfo.output_height;
    // Image row y goes to stored row height - 1 - y: the bitmap is bottom-up.
    auto storedRow = [&](JDIMENSION y) { return s.pixels + static_cast<size_t>(height - 1 - y) * s.stride; };

    if (!s.fourComponents) {
        JSAMPROW rows[16];
        while (cinfo.output_scanline < height) {
            JDIMENSION count = height - cinfo.output_scanline;
            if (count > 16)
                count = 16;
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = storedRow(cinfo.output_scanline + i);
            jpeg_read_scanlines(&cinfo, rows, count);
        }
        return true;
    }

    // Four components are read into a row of libjpeg's own (freed with the
    // session) and converted into the bitmap row.
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * 4, 1);
    while (cinfo.output_scanline < height) {
        const JDIMENSION y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1)
            return false;
        cmykToBgr(line[0], storedRow(y), cinfo.output_width, s.inverted);
    }
    return true;
}

// Holds the libjpeg session and destroys it on every path.
class Decompressor
{
  public:
    Decompressor()
    {
        std::memset(&s, 0, sizeof s);
        s.cinfo.err = jpeg_std_error(&s.errors);
        s.errors.error_exit = onError;
        s.errors.output_message = onMessage;
        s.progress.progress_monitor = onProgress;
    }
    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&s.cinfo);
    }
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;

    bool open(const unsigned char *input, size_t inputLength)
    {
        if (!runGuarded(s, [](JpegSession &session) {
                jpeg_create_decompress(&session.cinfo);
                return true;
            }))
            return false;
        created = true;
        s.cinfo.progress = &s.progress;
        s.cinfo.mem->max_memory_to_use = maxWorkingMemory;
        jpeg_mem_src(&s.cinfo, input, static_cast<unsigned long>(inputLength));
        return runGuarded(s, readHeaderStep);
    }

    JpegSession s;
    bool created = false;
};

} // namespace

std::unique_ptr<Bitmap> decodeJpeg(const unsigned char *input, size_t inputLength, uint64_t maxPixels)
{
    if (input == nullptr || inputLength == 0)
        return nullptr;
    Decompressor jpeg;
    if (!jpeg.open(input, inputLength))
        return nullptr;
    jpeg_decompress_struct &cinfo = jpeg.s.cinfo;
    // Refuse huge images before libjpeg allocates anything for them.
    if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > maxPixels)
        return nullptr;
    if (!runGuarded(jpeg.s, startStep))
        return nullptr;

    BitmapInfoHeader header;
    header.width = static_cast<int32_t>(cinfo.output_width);
    header.height = static_cast<int32_t>(cinfo.output_height);
    const bool gray = cinfo.out_color_space == JCS_GRAYSCALE;
    header.bitCount = gray ? 8 : 24;
    std::unique_ptr<Bitmap> bitmap;
    if (gray) {
        RgbQuad table[256];
        for (int i = 0; i < 256; ++i)
            table[i].blue = table[i].green = table[i].red = static_cast<uint8_t>(i);
        bitmap = Bitmap::create(header, table, 256);
    } else {
        bitmap = Bitmap::create(header);
    }
    if (bitmap == nullptr)
        return nullptr;

    jpeg.s.pixels = bitmap->pixels.data();
    jpeg.s.stride = bitmap->stride();
    if (!runGuarded(jpeg.s, readRowsStep))
        return nullptr;
    return bitmap;
}

bool dctDecode(const unsigned char *input, int32_t inputLength, FilterBuffer &output, int32_t &outputLength)
{
    output.reset();
    outputLength = 0;
    if (inputLength <= 0 || input == nullptr)
        return false;
    std::unique_ptr<Bitmap> bitmap = decodeJpeg(input, static_cast<size_t>(inputLength));
    if (bitmap == nullptr)
        return false;
    FilterBuffer buffer(new (std::nothrow) unsigned char[sizeof(BitmapHandle)]);
    if (buffer == nullptr)
        return false;
    const BitmapHandle handle = BitmapRegistry::adopt(std::move(bitmap));
    std::memcpy(buffer.get(), &handle, sizeof handle);
    output = std::move(buffer);
    outputLength = DdbMarker;
    return true;
}
