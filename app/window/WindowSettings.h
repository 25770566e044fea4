// WindowSettings: what the window remembers between runs (Qt's settings of the
// user, organisation and application "Vextrel"): its size and position, the
// splitter, the last export format, the print choice "Fit to page" and the
// folders its file dialogs last used.
#pragma once

#include <QByteArray>
#include <QString>

namespace WindowSettings
{

QByteArray geometry();
void setGeometry(const QByteArray &state);
QByteArray splitter();
void setSplitter(const QByteArray &state);

// The keyword of the last export format ("PNG24"), empty before the first export.
QString exportFormat();
void setExportFormat(const QString &keyword);

bool fitToPage();
void setFitToPage(bool fit);

// The folder of the last file opened, and of the last export.
QString openFolder();
void setOpenFolder(const QString &folder);
QString exportFolder();
void setExportFolder(const QString &folder);

} // namespace WindowSettings
