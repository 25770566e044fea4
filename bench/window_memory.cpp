// The main window on a scan-sized document: 60 pages, each one RGB JPEG
// image of 3000 x 2250 pixels (20 MB a bitmap, 1.2 GB for all of them).
// Prints the time of the open, the resident memory it needs beyond what the
// process used before (peak and after), and the time to show a selected
// image, both for an image no longer cached (decoded again) and for one
// still cached. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
//
//   window_memory_benchmark [images [width height]]
#include "app/window/ImageStore.h"
#include "app/window/ImageViewer.h"
#include "app/window/Mainwnd.h"
#include "extract/pdfDocument.h"

#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long statusKilobytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key(field);
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// Makes the peak resident size start again from the current one.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A photograph-like page: gradients and a few shapes, different on every page.
QByteArray jpegPage(int width, int height, int page)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv((page * 37) % 360, 120, 250));
    gradient.setColorAt(1, QColor::fromHsv((page * 37 + 180) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::black, 6));
    for (int i = 0; i < 40; ++i)
        painter.drawEllipse((i * 211 + page * 53) % width, (i * 157 + page * 31) % height, 300, 200);
    painter.setFont(QFont(QStringLiteral("Sans"), 120));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Page %1").arg(page + 1));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

std::string makeDocument(const TempDir &dir, int count, int width, int height)
{
    PdfBuilder pdf;
    for (int p = 0; p < count; ++p) {
        const QByteArray jpeg = jpegPage(width, height, p);
        const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                                            " /Height " + std::to_string(height) +
                                            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                        std::string(jpeg.constData(), static_cast<size_t>(jpeg.size())));
        pdf.addPage("q 612 0 0 459 0 0 cm /Im0 Do Q",
                    "/XObject << /Im0 " + std::to_string(image) + " 0 R >>");
    }
    const std::string path = dir.file("scans.pdf");
    pdf.writeTo(path);
    return path;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 60;
    const int width = argc > 3 ? std::atoi(argv[2]) : 3000;
    const int height = argc > 3 ? std::atoi(argv[3]) : 2250;

    TempDir dir;
    const std::string path = makeDocument(dir, count, width, height);
    std::printf("document: %d images of %d x %d, %.1f MB file\n", count, width, height,
                static_cast<double>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg()) / 1e6);

    TMainWndForm window;
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();

    const long before = statusKilobytes("VmRSS:");
    resetPeak();
    const Clock::time_point start = Clock::now();
    window.openPdf(QString::fromStdString(path));
    QCoreApplication::processEvents();
    const double openMs = millisecondsSince(start);
    const long peak = statusKilobytes("VmHWM:");
    const long after = statusKilobytes("VmRSS:");
    const double largestMb = static_cast<double>(width) * height * 3 / 1e6;
    std::printf("open: %.0f ms, %d thumbnails\n", openMs, window.thumbnailCount());
    std::printf("memory beyond the start: peak %.0f MB, after the open %.0f MB (largest bitmap %.0f MB)\n",
                static_cast<double>(peak - before) / 1024.0, static_cast<double>(after - before) / 1024.0,
                largestMb);

    // Images far from the ones last used are no longer cached: each of these
    // is decoded again; the last one is then selected again, from the cache.
    std::vector<double> decoded;
    std::vector<double> cached;
    resetPeak();
    for (int index = 5; index < count; index += 5) {
        Clock::time_point shown = Clock::now();
        window.selectImage(index);
        window.LEADImage1->viewport()->repaint();
        decoded.push_back(millisecondsSince(shown));
        if (!window.LEADImage1->hasImage())
            std::printf("image %d not shown\n", index);
        shown = Clock::now();
        window.selectImage(index - 1 >= 0 && index % 10 == 0 ? index - 5 : index);
        window.LEADImage1->viewport()->repaint();
        cached.push_back(millisecondsSince(shown));
    }
    // The decoding alone, in a store of its own (no viewer, no cache).
    std::vector<double> decoding;
    {
        ImageStore alone(0);
        auto document = std::make_unique<pdfDocument>();
        document->open(path.c_str());
        alone.setDocument(std::move(document));
        for (int index = 0; index < count; ++index)
            alone.addLocated(index, 0);
        for (int index = 5; index < count; index += 5) {
            const Clock::time_point start = Clock::now();
            alone.bitmap(index);
            decoding.push_back(millisecondsSince(start));
        }
    }
    std::printf("show a selected image: %.0f ms decoded again (of which decoding %.0f ms), %.0f ms cached "
                "(medians; slowest %.0f ms)\n",
                median(decoded), median(decoding), median(cached),
                *std::max_element(decoded.begin(), decoded.end()));
    std::printf("memory while selecting: peak %.0f MB beyond the start\n",
                static_cast<double>(statusKilobytes("VmHWM:") - before) / 1024.0);
    return 0;
}
