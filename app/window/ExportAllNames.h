// ExportAllNames: the file names Export All writes. The name chosen in the
// export dialog is a pattern: it is cut at the last "." of its file name into
// base and extension, and image i goes to base + "_" + i + extension.
#pragma once

#include <QString>

struct ExportNamePattern {
    QString base;
    QString extension; // with its dot; empty when the file name has no dot
};

ExportNamePattern splitExportName(const QString &chosenName);

// The file name of thumbnail index (0-based, plain decimal).
QString exportAllName(const ExportNamePattern &pattern, int index);
