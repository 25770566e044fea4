#include "app/window/ExportFileName.h"

#include <array>
#include <string_view>

namespace
{

// Other spellings of the extensions of the output formats, and the
// extensions of image formats we do not write; both count as image names.
struct Alias {
    std::string_view alias;
    std::string_view extension; // the table's extension it stands for, or empty
};
constexpr std::array<Alias, 11> aliases = {{{".jpeg", ".jpg"},
                                            {".jpe", ".jpg"},
                                            {".jfif", ".jpg"},
                                            {".tiff", ".tif"},
                                            {".pict", ".pct"},
                                            {".dib", ".bmp"},
                                            {".gif", {}},
                                            {".webp", {}},
                                            {".jp2", {}},
                                            {".ppm", {}},
                                            {".pgm", {}}}};

QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool same(const QString &extension, std::string_view other)
{
    return extension.compare(fromView(other), Qt::CaseInsensitive) == 0;
}

// The table's extension that extension stands for; empty when it names no
// format we write; "?" for an image format we do not write.
QString canonicalExtension(const QString &extension)
{
    for (const OutputFormat &row : outputFormats) {
        if (same(extension, row.extension))
            return fromView(row.extension);
    }
    for (const Alias &alias : aliases) {
        if (same(extension, alias.alias))
            return alias.extension.empty() ? QStringLiteral("?") : fromView(alias.extension);
    }
    return QString();
}

} // namespace

QString exportFileName(const QString &name, const OutputFormat &format)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (name.isEmpty() || slash == name.size() - 1)
        return name;
    const QString wanted = fromView(format.extension);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the file's name (".hidden") begins no extension.
    if (dot <= slash + 1)
        return name + wanted;
    const QString extension = name.mid(dot);
    if (extension == QLatin1String("."))
        return name.left(dot) + wanted;
    const QString canonical = canonicalExtension(extension);
    if (canonical.isEmpty())
        return name + wanted;
    if (canonical == wanted)
        return name;
    return name.left(dot) + wanted;
}
