/*
 * Turns status codes, progress modes, counts and image details into the short English texts of the
 * status bar. The functions keep no state: each text depends on the arguments alone. Page and
 * image numbers come in counted from 0 and are shown counted from 1. An empty string stands for
 * nothing to tell.
 */
#include "app/window/StatusText.h"

#include "app/window/ImageDecoding.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

QString statusText(int code, int total)
{
    switch (code) {
    case STATUS_DECODE_ERROR:
        return QStringLiteral("Error decoding image from this file.");
    case STATUS_READ_ERROR:
        return QStringLiteral("Error reading image from this file.");
    case STATUS_NO_IMAGES:
        return QStringLiteral("No raster image were found in this file.");
    default:
        break;
    }
    // STATUS_EMPTY has no case above and ends here as an empty string. Otherwise code 2 with total
    // 40 gives "Image: 3 of 40".
    if (code < 0 || total == 0)
        return QString();
    return QStringLiteral("Image: %1 of %2").arg(code + 1).arg(total);
}

QString activityText(ProgressMode mode)
{
    switch (mode) {
    case PROGRESS_DECODING:
        return QStringLiteral("Decoding...");
    case PROGRESS_EXPORTING:
        return QStringLiteral("Exporting...");
    case PROGRESS_LAYING_OUT:
        return QStringLiteral("Sorting...");
    }
    return QString();
}

QString activityIcon(ProgressMode mode)
{
    switch (mode) {
    case PROGRESS_DECODING:
        return QStringLiteral(":/icons/decoding.svg");
    case PROGRESS_EXPORTING:
        return QStringLiteral(":/icons/exporting.svg");
    case PROGRESS_LAYING_OUT:
        return QStringLiteral(":/icons/sorting.svg");
    }
    return QString();
}

namespace
{

QString images(int count)
{
    return count == 1 ? QStringLiteral("1 image") : QStringLiteral("%1 images").arg(count);
}

// A resolution rounded to whole dots per inch, printed without the locale.
QString dpi(double value)
{
    // The cap keeps llround within the range of long long for very large resolutions; the callers
    // below pass finite values only.
    return QString::number(static_cast<long long>(std::llround(std::min(value, 1e9))));
}

} // namespace

QString stoppedListText(int page, int pages)
{
    return QStringLiteral("List stopped at page %1 of %2.").arg(page + 1).arg(pages);
}

QString skippedImagesText(const QList<QPair<QString, int>> &reasons)
{
    int total = 0;
    QStringList parts;
    for (const auto &[reason, count] : reasons) {
        // Reasons without images are left out of both the list and the total.
        if (count <= 0)
            continue;
        total += count;
        parts << QStringLiteral("%1 (%2)").arg(reason).arg(count);
    }
    if (total == 0)
        return QString();
    return QStringLiteral("%1 could not be shown: %2.").arg(images(total), parts.join(QStringLiteral(", ")));
}

QString exportResultText(int written, int total, bool stopped)
{
    // The noun follows total here, so a run over one image stopped at once reads "0 of 1 image
    // written."
    if (stopped)
        return QStringLiteral("Export stopped: %1 of %2 written.").arg(written).arg(images(total));
    return QStringLiteral("%1 written.").arg(images(written));
}

QString imageDetailsText(const ImageDetails &details)
{
    QString text = QStringLiteral("Page %1, %2 x %3 pixels")
                       .arg(details.page + 1)
                       .arg(details.width)
                       .arg(details.height);
    if (!details.colourSpace.isEmpty())
        text += QStringLiteral(", ") + details.colourSpace;
    // From 0.5 up a value rounds to at least 1, so "0 dpi" is never printed; NaN and infinity
    // count as not given.
    const bool across = std::isfinite(details.horizontalDpi) && details.horizontalDpi >= 0.5;
    const bool down = std::isfinite(details.verticalDpi) && details.verticalDpi >= 0.5;
    // The rounded texts are compared, not the doubles: 299.9 and 300.2 both read 300 and give a
    // single "300 dpi". When only one direction is usable, it is shown alone.
    if (across && down && dpi(details.horizontalDpi) != dpi(details.verticalDpi))
        text += QStringLiteral(", %1 x %2 dpi").arg(dpi(details.horizontalDpi), dpi(details.verticalDpi));
    else if (across || down)
        text += QStringLiteral(", %1 dpi").arg(dpi(across ? details.horizontalDpi : details.verticalDpi));
    return text;
}

QString zoomText(int percent)
{
    return QStringLiteral("%1%").arg(percent);
}
