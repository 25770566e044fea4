// StatusText: the texts of the main window's status bar. Panel 0 tells which
// image is shown (or why none is), panel 1 what the window is busy with.
#pragma once

#include <QString>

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
