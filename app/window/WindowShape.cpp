#include "app/window/WindowShape.h"

#include <QImage>
#include <QRect>

#include <vector>

QRegion windowShape(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // One pixel layout for every source format, so colours compare as 32-bit words.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const QRgb key = image.pixel(0, 0);

    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < width) {
            while (x < width && row[x] == key)
                ++x;
            const int start = x;
            while (x < width && row[x] != key)
                ++x;
            if (x > start)
                runs.emplace_back(start, y, x - start, 1);
        }
    }

    // The runs come row by row, left to right and without overlap: the banded
    // order the region can take in one step.
    QRegion region;
    if (!runs.empty())
        region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}
