/*
 * Stores each remembered value under a fixed group/name key, with a getter and a setter per key
 * that go through the helpers value and setValue.
 */
#include "app/window/WindowSettings.h"

#include <QSettings>

namespace
{

// Opened anew for each access; the temporary's destructor writes pending changes out. QSettings
// cannot be copied, so it has to be returned directly and not through a named variable.
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vextrel"),
                     QStringLiteral("Vextrel"));
}

QVariant value(const char *key)
{
    // A key never written gives an invalid QVariant, which the getters turn into an empty array,
    // an empty string or false.
    return store().value(QLatin1String(key));
}

void setValue(const char *key, const QVariant &value)
{
    store().setValue(QLatin1String(key), value);
}

} // namespace

namespace WindowSettings
{

QByteArray geometry()
{
    return value("window/geometry").toByteArray();
}

void setGeometry(const QByteArray &state)
{
    setValue("window/geometry", state);
}

QByteArray splitter()
{
    return value("window/splitter").toByteArray();
}

void setSplitter(const QByteArray &state)
{
    setValue("window/splitter", state);
}

QString exportFormat()
{
    return value("export/format").toString();
}

void setExportFormat(const QString &keyword)
{
    setValue("export/format", keyword);
}

bool fitToPage()
{
    return value("print/fitToPage").toBool();
}

void setFitToPage(bool fit)
{
    setValue("print/fitToPage", fit);
}

QString openFolder()
{
    return value("folders/open").toString();
}

void setOpenFolder(const QString &folder)
{
    setValue("folders/open", folder);
}

QString exportFolder()
{
    return value("folders/export").toString();
}

void setExportFolder(const QString &folder)
{
    setValue("folders/export", folder);
}

} // namespace WindowSettings
