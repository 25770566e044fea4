/*
 * Asks for the name, format family, depth and quality of an exported image, and writes the image
 * too when constructed to do so. The chosen format is held in the depth list alone: its entries
 * carry format codes, which formatCode, format and fileFormat read back. Changing the family
 * refills that list and adapts the extension of the name. Accepting goes through confirm, which
 * settles the name, asks before replacing a file and saves; the dialog stays open while confirm
 * returns false.
 */
#include "app/window/ExportDialog.h"

#include "app/window/ExportFileName.h"
#include "app/window/ExportFormatCode.h"
#include "app/writers/ImageSaver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

namespace
{

// The families in the order the usage text lists them.
constexpr std::array<std::string_view, 8> familyOrder = {"BMP", "JPEG", "TIFF", "PNG",
                                                         "PCT", "PSD",  "PCX",  "TGA"};

QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The extension of the family's rows, with its dot.
QString familyExtension(std::string_view family)
{
    // The first row of the family decides; a family without rows gives an empty string.
    for (const OutputFormat &row : outputFormats) {
        if (row.family == family)
            return fromView(row.extension);
    }
    return QString();
}

bool isOurExtension(const QString &extension)
{
    for (const OutputFormat &row : outputFormats) {
        if (extension.compare(fromView(row.extension), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// The image is kept as a pointer and read only in confirm, so it must outlive the dialog's use. It
// may be null when writesImage is false.
ExportDialog::ExportDialog(QWidget *parent, const Bitmap *image, int formatCode, bool writesImage)
    : QDialog(parent), image_(image), writesImage_(writesImage)
{
    setWindowTitle(QStringLiteral("Export Image."));

    FileName = new QLineEdit(this);
    Browse = new QPushButton(QStringLiteral("&Browse..."), this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(FileName, 1);
    nameRow->addWidget(Browse);

    Family = new QComboBox(this);
    for (std::string_view family : familyOrder) {
        // The label is for display; the bare family name goes along as item data, which
        // setFormatCode and familyChanged look up.
        Family->addItem(QStringLiteral("%1 (*%2)").arg(fromView(family), familyExtension(family)),
                        fromView(family));
    }
    Depth = new QComboBox(this);
    Quality = new QSpinBox(this);
    Quality->setRange(1, 100);
    Quality->setValue(100);

    auto *form = new QFormLayout;
    // A row whose field is a layout gets no buddy of its own; the label needs
    // one for its mnemonic to reach the name.
    auto *nameLabel = new QLabel(QStringLiteral("File &name:"), this);
    nameLabel->setBuddy(FileName);
    form->addRow(nameLabel, nameRow);
    form->addRow(QStringLiteral("&Format:"), Family);
    form->addRow(QStringLiteral("&Depth:"), Depth);
    form->addRow(QStringLiteral("&Quality:"), Quality);

    auto *buttons = new QDialogButtonBox(this);
    ExportButton = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    ExportButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
    // Connected before setFormatCode below, which relies on this signal to fill the depths.
    connect(Family, &QComboBox::currentIndexChanged, this, &ExportDialog::familyChanged);
    connect(Browse, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(FileName, &QLineEdit::textChanged, this, &ExportDialog::updateButtons);

    setFormatCode(formatCode);
    // An empty name field has sent no textChanged yet, so the Export button is set by hand.
    updateButtons();
    resize(420, sizeHint().height());
}

QString ExportDialog::fileName() const
{
    return FileName->text();
}

void ExportDialog::setFileName(const QString &name)
{
    FileName->setText(name);
}

const OutputFormat &ExportDialog::format() const
{
    return exportFormatForCode(formatCode());
}

int ExportDialog::formatCode() const
{
    const QVariant code = Depth->currentData();
    // Without a current depth the data is invalid, and the initial format stands in.
    return code.isValid() ? code.toInt() : initialExportFormatCode;
}

void ExportDialog::setFormatCode(int code)
{
    const OutputFormat &row = exportFormatForCode(code);
    const int family = Family->findData(fromView(row.family));
    // The combo box signals only a real change of index. Its first item became current when it was
    // added, so for that family the depths would stay empty without the direct call.
    if (Family->currentIndex() != family)
        Family->setCurrentIndex(family); // refills the depths
    else
        familyChanged();
    Depth->setCurrentIndex(Depth->findData(exportFormatCode(row)));
}

int ExportDialog::quality() const
{
    return Quality->value();
}

void ExportDialog::setQuality(int quality)
{
    // The spin box clamps to its range of 1 to 100, so 0 becomes 1.
    Quality->setValue(quality);
}

ImageFileFormat ExportDialog::fileFormat() const
{
    return format().fileFormat(quality());
}

void ExportDialog::familyChanged()
{
    const QString family = Family->currentData().toString();
    // Read before the list is cleared, because format() depends on its current entry; 0 means
    // there is no depth to keep.
    const int previousDepth = Depth->count() > 0 ? format().bitsPerPixel : 0;
    Depth->clear();
    int keep = -1;
    for (const OutputFormat &row : outputFormats) {
        if (fromView(row.family) != family)
            continue;
        if (row.bitsPerPixel == previousDepth)
            keep = Depth->count();
        Depth->addItem(QStringLiteral("%1 bit%2").arg(row.bitsPerPixel).arg(row.bitsPerPixel == 1 ? "" : "s"),
                       exportFormatCode(row));
    }
    // The previous depth is kept if the new family offers it: after 8 bits, an 8 bit row is chosen
    // again. Otherwise the last row is taken.
    Depth->setCurrentIndex(keep >= 0 ? keep : Depth->count() - 1);
    Quality->setEnabled(family == QLatin1String("JPEG"));

    // A name that ends in one of the table's extensions follows the family.
    const QString name = FileName->text();
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "scans/a.bmp" keeps "scans/a" and gets the new family's extension. In "v1.2/scan" the dot is
    // at 2 and the slash at 4, so the name stays, as does one with an unknown extension.
    if (dot > slash && isOurExtension(name.mid(dot)))
        FileName->setText(name.left(dot) + familyExtension(family.toStdString()));
}

void ExportDialog::browse()
{
    const QString family = Family->currentData().toString();
    const QString filter =
        QStringLiteral("%1 files (*%2)").arg(family, familyExtension(family.toStdString()));
    QFileDialog::Options options;
    // With no file written here, a question about replacing one would be out of place.
    if (!writesImage_)
        options |= QFileDialog::DontConfirmOverwrite;
    const QString typed = FileName->text();
    // A typed name with a slash brings its own folder; a bare one is placed in startFolder if that
    // is set.
    const QString start =
        typed.contains(QLatin1Char('/')) || startFolder.isEmpty() ? typed : QDir(startFolder).filePath(typed);
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), start, filter, nullptr, options);
    if (chosen.isEmpty())
        return;
    const QString name = exportFileName(chosen, format());
    // The file dialog asked about the name it returned, not about a renamed one.
    replaceConfirmedFor = writesImage_ && name == chosen && QFileInfo::exists(name) ? name : QString();
    FileName->setText(name);
}

void ExportDialog::updateButtons()
{
    ExportButton->setEnabled(!FileName->text().isEmpty());
}

bool ExportDialog::confirm()
{
    if (fileName().isEmpty())
        return false;
    // The name shows the extension of what is written before anything is.
    const QString name = exportFileName(fileName(), format());
    // Done before the early return below, so a caller that writes the files itself also reads the
    // settled name.
    setFileName(name);
    if (!writesImage_)
        return true;
    // A name already confirmed in the file dialog is not asked about twice; editing it to another
    // existing file brings the question back.
    if (QFileInfo::exists(name) && name != replaceConfirmedFor) {
        const auto answer = QMessageBox::question(
            this, windowTitle(), QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name));
        if (answer != QMessageBox::Yes)
            return false;
    }
    // A missing image is reported like a failed write, and the dialog stays open for another try.
    if (image_ == nullptr || !saveImage(*image_, QFile::encodeName(name).toStdString(), fileFormat())) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("The image could not be written to %1.").arg(name));
        return false;
    }
    return true;
}

void ExportDialog::accept()
{
    if (confirm())
        QDialog::accept();
}
