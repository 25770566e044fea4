// ExportFileName: the file name an export writes, made from the name the user
// typed and the chosen format, so that the name's extension always tells what
// the file holds.
#pragma once

#include "app/writers/OutputFormat.h"

#include <QString>

// name with format's extension: appended when the name has none or one that
// names no image format ("scan.v2" becomes "scan.v2.png"), put in place of
// the extension of another image format ("three.png" with JPEG becomes
// "three.jpg"), and kept when it already names the format, in any case or
// spelling (".JPEG" for JPEG). Names that end in "/" or are empty stay as
// they are.
QString exportFileName(const QString &name, const OutputFormat &format);
