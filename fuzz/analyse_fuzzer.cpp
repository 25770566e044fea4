// Opens the input as a PDF document, analyses every page and converts every
// image found to a bitmap, releasing each page's analysis after its images.
#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        // The inner scope closes and so flushes this stream before the document opens the file by
        // its path; trunc drops whatever a file of that name already held.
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
                // The bitmap is still alive here and goes at the end of the iteration, after the
                // image's data.
                image->releaseData();
            }
            page->release();
        }
    }
    std::filesystem::remove(inputPath());
    return 0;
}
