// StatusText: the texts of the main window's status bar. Panel 0 tells which
// image is shown (or why none is), panel 1 what the window is busy with; a
// note beside them tells what became of the last open or Export All, and the
// right end describes the image shown and its zoom.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

struct ImageDetails;

// Status codes of panel 0; codes from 0 up name the image shown.
constexpr int STATUS_DECODE_ERROR = -4; // an error ended the decoding of the file's images
constexpr int STATUS_READ_ERROR = -3;   // the file could not be read
constexpr int STATUS_NO_IMAGES = -2;    // the file holds no image that could be shown
constexpr int STATUS_EMPTY = -1;

// What the progress bar measures; each mode has its activity text and icon.
enum ProgressMode {
    PROGRESS_DECODING = 0,
    PROGRESS_EXPORTING = 1,
    PROGRESS_LAYING_OUT = 2,
};

// Panel 0's text for code: a message for a negative code, otherwise
// "Image: k+1 of total", or nothing while total is 0.
QString statusText(int code, int total);

// Panel 1's text for mode.
QString activityText(ProgressMode mode);
// The resource path of panel 1's icon for mode.
QString activityIcon(ProgressMode mode);

// The note after an open that Escape or a close request ended before the
// last page: "List stopped at page 3 of 40." (page counted from 1).
QString stoppedListText(int page, int pages);

// The note for images that could not be shown, each reason with its count:
// "2 images could not be shown: damaged data (1), ... ." Empty when none.
QString skippedImagesText(const QList<QPair<QString, int>> &reasons);

// The note after Export All: "60 images written." or, when it was stopped,
// "Export stopped: 12 of 60 images written."
QString exportResultText(int written, int total, bool stopped);

// The shown image: "Page 3, 3000 x 2250 pixels, DeviceRGB, 300 dpi" (two
// resolutions where they differ; none where the page gives none).
QString imageDetailsText(const ImageDetails &details);

// The zoom indicator: "100%".
QString zoomText(int percent);
