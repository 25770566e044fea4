#include "app/window/StatusText.h"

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
