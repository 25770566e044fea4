#include "filters/JpegDecoder.h"

#include "filters/Filter.h"
#include "filters/OutputBuffer.h"
#include "pdf/PDFXDictionary.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

// libjpeg reports errors by calling error_exit, which must not return. Ours
// longjmps back into runGuarded below. Every frame between the setjmp and the
// longjmp is libjpeg's or one of the step functions here, and none of them
// holds an object with a destructor, so nothing is skipped. Everything owned
// by C++ (the output buffer) is created and handed over outside the guarded steps.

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
    // Set before the header step: the filter's /ColorTransform.
    int colorTransform;
    // The output, lent to the row step: where rows go, and how many bytes of
    // them are wanted.
    unsigned char *out;
    size_t wanted;
    // A row of libjpeg's own for the last row that is only partly wanted.
    JSAMPARRAY line;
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
    jpeg_decompress_struct &cinfo = s.cinfo;
    // Without Adobe's marker (which says itself whether the data is
    // transformed) the filter's /ColorTransform decides.
    if (cinfo.saw_Adobe_marker == 0) {
        if (cinfo.num_components == 3)
            cinfo.jpeg_color_space = s.colorTransform == 0 ? JCS_RGB : JCS_YCbCr;
        else if (cinfo.num_components == 4)
            cinfo.jpeg_color_space = s.colorTransform == 1 ? JCS_YCCK : JCS_CMYK;
    }
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo.out_color_space = JCS_RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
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

bool readRowsStep(JpegSession &s)
{
    jpeg_decompress_struct &cinfo = s.cinfo;
    const size_t rowBytes =
        static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
    const size_t wholeRows = s.wanted / rowBytes;
    JSAMPROW rows[16];
    while (cinfo.output_scanline < wholeRows) {
        JDIMENSION count = static_cast<JDIMENSION>(wholeRows - cinfo.output_scanline);
        if (count > 16)
            count = 16;
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = s.out + static_cast<size_t>(cinfo.output_scanline + i) * rowBytes;
        if (jpeg_read_scanlines(&cinfo, rows, count) == 0)
            return false;
    }
    const size_t rest = s.wanted - wholeRows * rowBytes;
    if (rest > 0 && cinfo.output_scanline < cinfo.output_height) {
        s.line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                            static_cast<JDIMENSION>(rowBytes), 1);
        if (jpeg_read_scanlines(&cinfo, s.line, 1) != 1)
            return false;
        std::memcpy(s.out + wholeRows * rowBytes, s.line[0], rest);
    }
    return true;
}

// Reads s.wanted whole rows (one or more) to s.out.
bool readBandStep(JpegSession &s)
{
    jpeg_decompress_struct &cinfo = s.cinfo;
    const size_t rowBytes =
        static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
    const size_t count = s.wanted / rowBytes;
    JSAMPROW rows[16];
    for (size_t done = 0; done < count;) {
        const auto n = static_cast<JDIMENSION>(std::min<size_t>(count - done, 16));
        for (JDIMENSION i = 0; i < n; ++i)
            rows[i] = s.out + (done + i) * rowBytes;
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, n);
        if (got == 0)
            return false;
        done += got;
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

bool decodeJpeg(const unsigned char *input, size_t inputLength, int colorTransform, size_t outputLimit,
                DecodedBytes &output, uint64_t maxPixels)
{
    output = DecodedBytes();
    if (input == nullptr || inputLength == 0)
        return false;
    Decompressor jpeg;
    jpeg.s.colorTransform = colorTransform;
    if (!jpeg.open(input, inputLength))
        return false;
    jpeg_decompress_struct &cinfo = jpeg.s.cinfo;
    // Refuse huge images before libjpeg allocates anything for them.
    if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > maxPixels)
        return false;
    if (!runGuarded(jpeg.s, startStep))
        return false;

    const uint64_t total = static_cast<uint64_t>(cinfo.output_width) * cinfo.output_height *
                           static_cast<uint64_t>(cinfo.output_components);
    const size_t wanted = total < outputLimit ? static_cast<size_t>(total) : outputLimit;
    OutputBuffer out(wanted, wanted);
    if (out.failed())
        return false;
    jpeg.s.out = out.end();
    jpeg.s.wanted = wanted;
    if (!runGuarded(jpeg.s, readRowsStep))
        return false;
    out.commit(wanted);
    if (total > wanted)
        out.markTruncated();
    if (!out.finish(output))
        return false;
    output.info.components = static_cast<uint8_t>(cinfo.output_components);
    output.info.bitsPerComponent = 8;
    output.info.width = cinfo.output_width;
    output.info.height = cinfo.output_height;
    return true;
}

int colorTransformOf(const PDFXDictionary *params)
{
    const PDFXObject *value = params != nullptr ? params->lookup("/ColorTransform") : nullptr;
    if (value != nullptr && value->type == PDFX_NUMBER)
        return value->getNumber() == 0.0 ? 0 : 1;
    return defaultColorTransform;
}

bool dctDecode(const PDFXDictionary *params, const unsigned char *input, size_t inputLength,
               size_t outputLimit, DecodedBytes &output)
{
    return decodeJpeg(input, inputLength, colorTransformOf(params), outputLimit, output);
}

struct JpegRows::Session {
    Decompressor jpeg;
};

namespace
{

// Rows decoded at a time.
constexpr size_t rowsPerStep = 16;

} // namespace

JpegRows::JpegRows(std::vector<unsigned char> input, int colorTransform, uint64_t maxPixels)
    : input_(std::move(input)), session_(std::make_unique<Session>())
{
    // The steps decodeJpeg takes before its rows, with its refusals.
    Decompressor &jpeg = session_->jpeg;
    jpeg.s.colorTransform = colorTransform;
    failed_ = input_.empty() || !jpeg.open(input_.data(), input_.size());
    jpeg_decompress_struct &cinfo = jpeg.s.cinfo;
    if (!failed_ && static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > maxPixels)
        failed_ = true;
    if (!failed_ && !runGuarded(jpeg.s, startStep))
        failed_ = true;
    if (failed_)
        return;
    rowBytes_ = static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
    total_ = static_cast<uint64_t>(rowBytes_) * cinfo.output_height;
    info_.components = static_cast<uint8_t>(cinfo.output_components);
    info_.bitsPerComponent = 8;
    info_.width = cinfo.output_width;
    info_.height = cinfo.output_height;
}

JpegRows::~JpegRows() = default;

size_t JpegRows::read(unsigned char *out, size_t count)
{
    size_t done = 0;
    while (done < count && !failed_) {
        if (rowsAt_ == rowsEnd_) {
            if (given_ >= total_)
                break;
            const uint64_t left = (total_ - given_) / rowBytes_;
            const auto rows = static_cast<size_t>(std::min<uint64_t>(left, rowsPerStep));
            rows_.resize(rows * rowBytes_);
            JpegSession &s = session_->jpeg.s;
            s.out = rows_.data();
            s.wanted = rows_.size();
            if (!runGuarded(s, readBandStep)) {
                failed_ = true;
                break;
            }
            rowsAt_ = 0;
            rowsEnd_ = rows_.size();
        }
        const size_t n = std::min(count - done, rowsEnd_ - rowsAt_);
        std::memcpy(out + done, rows_.data() + rowsAt_, n);
        rowsAt_ += n;
        given_ += n;
        done += n;
    }
    return done;
}
