// Opens the input as a PDF document, analyses every page and converts every
// image found to a bitmap, releasing each page's analysis after its images.
// Each image is also read band by band, its size checked as it is read and
// its RGB rows taken as samples where they are: unless its data fails, the
// bands must give the whole conversion's rows, or its refusal.
#include "extract/ImageBands.h"
#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

namespace
{

// The process id in the name gives each process its own temporary file, so fuzzers running side by
// side do not overwrite each other's input. The path is built on the first call and reused after
// that.
const std::string &inputPath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("analyse_fuzzer_" + std::to_string(getpid()) + ".pdf"))
            .string();
    return path;
}

// Whether the bands give what the whole conversion gave (whole, null when
// it refused the image); data that failed partway proves nothing.
bool bandsAgree(ImageBands &bands, const Bitmap *whole)
{
    bool same = whole != nullptr && bands.width() == whole->width() && bands.height() == whole->height() &&
                bands.bitCount() == whole->bitCount();
    int32_t y = 0;
    const size_t rgbBytes = static_cast<size_t>(bands.width()) * 3;
    for (;;) {
        if (bands.rgbRows()) {
            int32_t rows = 0;
            const std::span<const unsigned char> band = bands.nextRgbRows(rows);
            if (rows == 0)
                break;
            for (int32_t r = 0; r < rows && same; ++r, ++y) {
                same = y < whole->height();
                for (size_t x = 0; same && x < rgbBytes; x += 3) {
                    const unsigned char *pixel = whole->row(y) + x;
                    const unsigned char *sample = band.data() + static_cast<size_t>(r) * rgbBytes + x;
                    same = sample[0] == pixel[2] && sample[1] == pixel[1] && sample[2] == pixel[0];
                }
            }
        } else {
            const Bitmap *band = bands.next();
            if (band == nullptr)
                break;
            for (int32_t r = 0; r < band->height() && same; ++r, ++y)
                same = y < whole->height() && std::memcmp(band->row(r), whole->row(y), whole->stride()) == 0;
        }
    }
    if (bands.failed())
        return true;
    if (bands.refused())
        return whole == nullptr;
    return whole == nullptr || (same && y == whole->height());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    pdfDocument document;
    if (document.open(inputPath().c_str()) == 0) {
        const int32_t pages = document.getPageCount();
        for (int32_t p = 0; p < pages; ++p) {
            pdfPage *page = document.getPage(p);
            const int32_t images = page->getImageCount();
            for (int32_t i = 0; i < images; ++i) {
                pdfImage *image = page->getImage(i);
                int code = 0;
                auto bitmap = imageToBitmap(*image, 1.0, &code);
                if (std::unique_ptr<ImageBands> bands =
                        ImageBands::open(*image, 4096, nullptr, ImageBands::GridCheck::asRead);
                    bands != nullptr && !bandsAgree(*bands, bitmap.get()))
                    std::abort();
                image->releaseData();
            }
            page->release();
        }
    }
    std::filesystem::remove(inputPath());
    return 0;
}
