/*
 * Finds the first dropped path whose extension starts like that of a PDF.
 */
#include "app/window/DroppedFiles.h"

bool looksLikePdf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The last dot belongs to a folder, as in "a.pdf/notes".
    if (dot < 0 || dot < slash)
        return false;
    return path.mid(dot, 4).toLower() == QLatin1String(".pdf");
}

int pdfToOpen(const QStringList &paths)
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (looksLikePdf(paths[i]))
            return static_cast<int>(i);
    }
    return -1;
}
