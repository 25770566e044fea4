/*
 * Compresses 8-bit gray or 24-bit BGR rows with libjpeg, either band by band through
 * JpegBandWriter or as one band through writeJpeg. begin, writeRows and finish run start, rows and
 * end, which share one State and each set a jump target of their own, since libjpeg reports a
 * fatal error by a call that must not return. begin comes first and only once, and finish succeeds
 * only after exactly the announced number of rows. After a failed begin or writeRows the writer
 * refuses further work.
 */
#include "app/writers/JpegWriter.h"

#include "app/writers/IccProfile.h"

#include <algorithm>
#include <cstddef>

#include <jpeglib.h>

// The error manager's jump target. libjpeg's default would end the process.
struct JpegBandWriter::State {
    // cinfo points to manager and, through client_data, back to this State, so the State must not
    // move once start has run.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    // True from jpeg_create_compress until the compressor is destroyed. The destructor relies on
    // it so as not to destroy the compressor twice.
    bool created = false;
};

namespace
{

using State = JpegBandWriter::State;

// libjpeg expects error_exit not to return. The jump is valid only while the function that called
// setjmp is still running, which is why no step can reuse the target of an earlier one.
[[noreturn]] void jumpOut(j_common_ptr info)
{
    auto *state = static_cast<State *>(info->client_data);
    std::longjmp(state->jump, 1);
}

void quiet(j_common_ptr, int) {}
void noMessage(j_common_ptr) {}

// Each step below runs libjpeg under its own jump target. Only plain data
// lives in these frames, so the jump from the error handler skips no
// destructor; a failed step destroys the compressor.

// Bytes of the coefficients of every block of the image, which libjpeg
// holds at once when it optimises the Huffman tables: two bytes a sample of
// each component at its sampling.
uint64_t coefficientBytes(const jpeg_compress_struct *cinfo)
{
    int maxH = 1, maxV = 1;
    for (int c = 0; c < cinfo->num_components; ++c) {
        maxH = std::max(maxH, cinfo->comp_info[c].h_samp_factor);
        maxV = std::max(maxV, cinfo->comp_info[c].v_samp_factor);
    }
    uint64_t samples = 0;
    // Example: 1000 x 1000 pixels with 2x2 sampling for the first component and 1x1 for the other
    // two give 1000000 + 250000 + 250000 samples, so 3000000 bytes. With 1x1 for all three it is
    // 6000000.
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info &component = cinfo->comp_info[c];
        samples += uint64_t{cinfo->image_width} * cinfo->image_height *
                   static_cast<uint64_t>(component.h_samp_factor * component.v_samp_factor) /
                   static_cast<uint64_t>(maxH * maxV);
    }
    return 2 * samples;
}

bool start(State *s, const BandLayout *layout, int quality, uint64_t optimizeLimit, std::FILE *file,
           const uint8_t *icc, size_t iccSize)
{
    jpeg_compress_struct *cinfo = &s->cinfo;
    cinfo->err = jpeg_std_error(&s->manager);
    s->manager.error_exit = jumpOut;
    s->manager.emit_message = quiet;
    s->manager.output_message = noMessage;
    // Set before jpeg_create_compress, which can itself report an error and so reach jumpOut.
    cinfo->client_data = s;
    if (setjmp(s->jump) != 0) {
        jpeg_destroy_compress(cinfo);
        s->created = false;
        return false;
    }
    jpeg_create_compress(cinfo);
    s->created = true;
    cinfo->client_data = s;
    jpeg_stdio_dest(cinfo, file);
    const bool gray = layout->bitCount == 8;
    cinfo->image_width = static_cast<JDIMENSION>(layout->width);
    cinfo->image_height = static_cast<JDIMENSION>(layout->height);
    cinfo->input_components = gray ? 1 : 3;
    // The bitmap's own byte order, so rows go in without a swap. The colour space must be set
    // before jpeg_set_defaults, which derives the components and their sampling from it.
    cinfo->in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    if (!gray && quality >= 90) {
        for (int c = 0; c < cinfo->num_components; ++c) {
            cinfo->comp_info[c].h_samp_factor = 1;
            cinfo->comp_info[c].v_samp_factor = 1;
        }
    }
    // Must follow the sampling choice above, which coefficientBytes reads. With a limit of
    // 16777216 bytes and 6 bytes a pixel, 1600 x 1700 (16320000) is still optimised and 1700 x
    // 1700 (17340000) is not.
    cinfo->optimize_coding = coefficientBytes(cinfo) <= optimizeLimit ? TRUE : FALSE;
    const int32_t xppm = layout->xPelsPerMeter;
    const int32_t yppm = layout->yPelsPerMeter;
    if (xppm > 0 && yppm > 0 && xppm / 100 <= 65535 && yppm / 100 <= 65535) {
        cinfo->density_unit = 2; // dots per centimetre
        // Rounded to the nearest: 11811 pixels per metre (300 dpi) give 11861 / 100 = 118 per
        // centimetre.
        cinfo->X_density = static_cast<UINT16>((xppm + 50) / 100);
        cinfo->Y_density = static_cast<UINT16>((yppm + 50) / 100);
    }
    jpeg_start_compress(cinfo, TRUE);
    // libjpeg takes the profile's markers only after jpeg_start_compress and before the first row.
    if (iccSize > 0)
        jpeg_write_icc_profile(cinfo, icc, static_cast<unsigned int>(iccSize));
    return true;
}

bool rows(State *s, const Bitmap *band)
{
    jpeg_compress_struct *cinfo = &s->cinfo;
    if (setjmp(s->jump) != 0) {
        jpeg_destroy_compress(cinfo);
        s->created = false;
        return false;
    }
    for (int32_t y = 0; y < band->height(); ++y) {
        // Bitmap rows are stored bottom first; the file wants the top first.
        JSAMPROW row = const_cast<JSAMPROW>(band->row(y));
        // The stdio destination never suspends, so the row is either taken or the error handler
        // jumps, and the returned count need not be checked.
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    return true;
}

bool end(State *s)
{
    jpeg_compress_struct *cinfo = &s->cinfo;
    if (setjmp(s->jump) != 0) {
        jpeg_destroy_compress(cinfo);
        s->created = false;
        return false;
    }
    // With optimised tables the entropy coding happens here, from the coefficients held until now,
    // so write errors can still turn up at this point.
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    s->created = false;
    return true;
}

} // namespace

JpegBandWriter::JpegBandWriter(std::FILE *file, int quality, uint64_t optimizeLimit)
    : file_(file), quality_(quality < 1 ? 1 : (quality > 100 ? 100 : quality)), optimizeLimit_(optimizeLimit),
      state_(std::make_unique<State>())
{
}

JpegBandWriter::~JpegBandWriter()
{
    if (state_->created)
        jpeg_destroy_compress(&state_->cinfo);
}

bool JpegBandWriter::begin(const BandLayout &layout)
{
    if (begun_)
        return false;
    begun_ = true;
    // Set first and cleared only at the very end, so every early return leaves the writer refusing
    // rows.
    failed_ = true;
    layout_ = layout;
    if (layout.bitCount != 8 && layout.bitCount != 24)
        return false;
    if (layout.width <= 0 || layout.height <= 0 || layout.width > JPEG_MAX_DIMENSION ||
        layout.height > JPEG_MAX_DIMENSION || layout.alpha)
        return false;
    // The profile is split over at most 255 APP2 markers of 65519 bytes;
    // libjpeg refuses a larger one, which would fail the whole file.
    const bool fits =
        iccProfileFits(layout.iccProfile, layout.bitCount == 8 ? IccSpace::Gray : IccSpace::Rgb) &&
        layout.iccProfile.size() <= size_t(255) * 65519;
    // A profile that does not fit is passed as null and 0, and the image is written without it.
    if (!start(state_.get(), &layout_, quality_, optimizeLimit_, file_,
               fits ? layout_.iccProfile.data() : nullptr, fits ? layout_.iccProfile.size() : 0))
        return false;
    failed_ = false;
    return true;
}

bool JpegBandWriter::writeRows(const Bitmap &band)
{
    // failed_ is tested before cinfo is read, as a failed step has destroyed the compressor. The
    // sum is made in 64 bits: at row 90 of 100, a band of 20 rows is refused.
    if (!begun_ || failed_ || band.width() != layout_.width || band.bitCount() != layout_.bitCount ||
        state_->cinfo.next_scanline + static_cast<uint64_t>(band.height()) > state_->cinfo.image_height) {
        failed_ = true;
        return false;
    }
    if (!rows(state_.get(), &band))
        failed_ = true;
    return !failed_;
}

bool JpegBandWriter::finish()
{
    if (!begun_ || failed_ || state_->cinfo.next_scanline != state_->cinfo.image_height)
        return false;
    if (!end(state_.get()))
        return false;
    // Bytes may still sit in the stdio buffer, so a full disk can show up only at this flush.
    // ferror also catches an earlier failed write.
    return std::fflush(file_) == 0 && std::ferror(file_) == 0;
}

bool writeJpeg(const Bitmap &image, int quality, std::FILE *file)
{
    BandLayout layout;
    layout.width = image.width();
    layout.height = image.height();
    layout.bitCount = image.bitCount();
    layout.xPelsPerMeter = image.header.xPelsPerMeter;
    layout.yPelsPerMeter = image.header.yPelsPerMeter;
    layout.iccProfile = image.iccProfile;
    JpegBandWriter writer(file, quality);
    return writer.begin(layout) && writer.writeRows(image) && writer.finish();
}
