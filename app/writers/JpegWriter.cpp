#include "app/writers/JpegWriter.h"

#include <csetjmp>
#include <cstddef>

#include <jpeglib.h>

namespace
{

// The error manager's jump target. libjpeg's default would end the process.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    auto *trap = reinterpret_cast<ErrorTrap *>(info->err);
    std::longjmp(trap->jump, 1);
}

void quiet(j_common_ptr, int) {}
void noMessage(j_common_ptr) {}

// Runs the whole compression. Only plain C data lives in this frame, so the
// jump from the error handler skips no destructor; cinfo is destroyed on
// both paths.
bool compress(jpeg_compress_struct *cinfo, ErrorTrap *trap, const Bitmap *image, int quality, std::FILE *file)
{
    cinfo->err = jpeg_std_error(&trap->manager);
    trap->manager.error_exit = jumpOut;
    trap->manager.emit_message = quiet;
    trap->manager.output_message = noMessage;
    if (setjmp(trap->jump) != 0) {
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    jpeg_stdio_dest(cinfo, file);
    const bool gray = image->bitCount() == 8;
    cinfo->image_width = static_cast<JDIMENSION>(image->width());
    cinfo->image_height = static_cast<JDIMENSION>(image->height());
    cinfo->input_components = gray ? 1 : 3;
    cinfo->in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    cinfo->optimize_coding = TRUE;
    if (!gray && quality >= 90) {
        for (int c = 0; c < cinfo->num_components; ++c) {
            cinfo->comp_info[c].h_samp_factor = 1;
            cinfo->comp_info[c].v_samp_factor = 1;
        }
    }
    const int32_t xppm = image->header.xPelsPerMeter;
    const int32_t yppm = image->header.yPelsPerMeter;
    if (xppm > 0 && yppm > 0 && xppm / 100 <= 65535 && yppm / 100 <= 65535) {
        cinfo->density_unit = 2; // dots per centimetre
        cinfo->X_density = static_cast<UINT16>((xppm + 50) / 100);
        cinfo->Y_density = static_cast<UINT16>((yppm + 50) / 100);
    }
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // Bitmap rows are stored bottom first; the file wants the top first.
        JSAMPROW row = const_cast<JSAMPROW>(image->row(static_cast<int32_t>(cinfo->next_scanline)));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

} // namespace

bool writeJpeg(const Bitmap &image, int quality, std::FILE *file)
{
    if (image.bitCount() != 8 && image.bitCount() != 24)
        return false;
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION)
        return false;
    if (quality < 1)
        quality = 1;
    if (quality > 100)
        quality = 100;
    jpeg_compress_struct cinfo{};
    ErrorTrap trap{};
    if (!compress(&cinfo, &trap, &image, quality, file))
        return false;
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}
