// DroppedFiles: which of the files dropped on the main window is opened.
#pragma once

#include <QString>
#include <QStringList>

// Whether the file name is taken for a PDF file: the four characters that
// start at the last "." of its last component are ".pdf" in any case, so
// "x.PDF" and "notes.pdfx" count and a name without a dot does not.
bool looksLikePdf(const QString &path);

// The index of the first path that looksLikePdf, or -1.
int pdfToOpen(const QStringList &paths);
