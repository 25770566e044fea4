// Opening a 200-image document in the main window, against its parts: the
// page analysis alone (what the counting pass costs), the decoding of every
// image to a bitmap without a window, and the whole open with thumbnails.
// The window's share is the difference. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include "app/window/Mainwnd.h"
#include "extract/ImageToBitmap.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"

#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

namespace
{

constexpr int pages = 50;
constexpr int imagesPerPage = 4;
constexpr int side = 200;

std::string deflate(const std::string &data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
              static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

// 200 distinct RGB images of 200 x 200 samples, Flate-compressed, four to a
// page, each page with some text and line art for the interpreter to read.
const std::string &documentPath()
{
    static TempDir dir;
    static const std::string path = [] {
        PdfBuilder pdf;
        const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        for (int p = 0; p < pages; ++p) {
            std::string content = "BT /F1 12 Tf 72 740 Td (Page " + std::to_string(p) + ") Tj ET\n";
            std::string resources = "/Font << /F1 " + std::to_string(font) + " 0 R >> /XObject <<";
            for (int i = 0; i < imagesPerPage; ++i) {
                std::string samples;
                samples.reserve(side * side * 3);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        samples += {static_cast<char>(x + p), static_cast<char>(y + i * 40),
                                    static_cast<char>(x ^ y)};
                const int image =
                    pdf.addStream("/Type /XObject /Subtype /Image /Width 200 /Height 200 "
                                  "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                  deflate(samples));
                const std::string name = "/Im" + std::to_string(i);
                content += "q 200 0 0 200 " + std::to_string(50 + i * 20) + " " +
                           std::to_string(50 + i * 150) + " cm " + name + " Do Q\n0 0 1 RG 2 w 10 10 m 500 " +
                           std::to_string(20 * i) + " l S\n";
                resources += " " + name + " " + std::to_string(image) + " 0 R";
            }
            pdf.addPage(content, resources + " >>");
        }
        const std::string file = dir.file("two-hundred.pdf");
        pdf.writeTo(file);
        return file;
    }();
    return path;
}

// Opening the file and analysing every page once: the counting pass.
void BM_CountingPass(benchmark::State &state)
{
    for (auto _ : state) {
        pdfDocument document;
        document.open(documentPath().c_str());
        int total = 0;
        for (int p = 0; p < document.getPageCount(); ++p) {
            pdfPage *page = document.getPage(p);
            total += page->getImageCount();
            page->release();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CountingPass)->Unit(benchmark::kMillisecond);

// Opening, analysing and decoding every image to a bitmap, with no window.
void BM_DecodeWithoutWindow(benchmark::State &state)
{
    for (auto _ : state) {
        pdfDocument document;
        document.open(documentPath().c_str());
        int made = 0;
        for (int p = 0; p < document.getPageCount(); ++p) {
            pdfPage *page = document.getPage(p);
            for (int i = 0; i < page->getImageCount(); ++i) {
                pdfImage *image = page->getImage(i);
                int status = 0;
                made += imageToBitmap(*image, 1.0, &status) != nullptr;
                image->releaseData();
            }
            page->release();
        }
        if (made != pages * imagesPerPage)
            state.SkipWithError("not every image decoded");
    }
}
BENCHMARK(BM_DecodeWithoutWindow)->Unit(benchmark::kMillisecond);

// The main window's open: both passes, thumbnails, layout and the first image
// in the viewer, painting the window as it goes.
void BM_OpenInWindow(benchmark::State &state)
{
    TMainWndForm window;
    window.show();
    for (auto _ : state) {
        window.openPdf(QString::fromStdString(documentPath()));
        if (window.thumbnailCount() != pages * imagesPerPage)
            state.SkipWithError("not every thumbnail shown");
        QCoreApplication::processEvents(); // paints the thumbnails in view
    }
}
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    documentPath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
