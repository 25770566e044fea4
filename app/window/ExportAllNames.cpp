#include "app/window/ExportAllNames.h"

ExportNamePattern splitExportName(const QString &chosenName)
{
    // A dot in a folder name does not start the extension.
    const qsizetype slash = chosenName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = chosenName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {chosenName, QString()};
    return {chosenName.left(dot), chosenName.mid(dot)};
}

QString exportAllName(const ExportNamePattern &pattern, int index)
{
    return pattern.base + QLatin1Char('_') + QString::number(index) + pattern.extension;
}
