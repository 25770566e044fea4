// ExportDialog: the save dialog of the Export commands, titled "Export Image.".
// It offers the output families and depths of the format table with a quality
// setting for JPEG, and returns the chosen file name, format, depth and
// quality. For Export it writes the viewed image to the chosen file itself
// (asking before it replaces a file); for Export All the chosen name only
// serves as the pattern of the numbered names, so nothing is written there.
#pragma once

#include "app/writers/OutputFormat.h"
#include "filters/Bitmap.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class ExportDialog : public QDialog
{
    Q_OBJECT

  public:
    // image: the viewed bitmap, written on confirmation when writesImage (lent).
    // formatCode: the format preselected (see ExportFormatCode.h).
    ExportDialog(QWidget *parent, const Bitmap *image, int formatCode, bool writesImage);

    QString fileName() const;
    void setFileName(const QString &name);
    // The folder the file dialog of Browse starts in while the name has none.
    void setStartFolder(const QString &folder) { startFolder = folder; }
    // The chosen row of the format table, and its code.
    const OutputFormat &format() const;
    int formatCode() const;
    void setFormatCode(int code);
    int quality() const;
    void setQuality(int quality);
    ImageFileFormat fileFormat() const;

    // What the Export button does: checks the name and, when the dialog writes
    // the image, writes it. False (the dialog stays open) when the name is
    // empty, the user declines to replace a file, or the file cannot be
    // written, which is reported in an error box.
    bool confirm();

    QLineEdit *FileName = nullptr;
    QPushButton *Browse = nullptr;
    QComboBox *Family = nullptr;
    QComboBox *Depth = nullptr;
    QSpinBox *Quality = nullptr;
    QPushButton *ExportButton = nullptr;

  public Q_SLOTS:
    void accept() override;

  private:
    void familyChanged();
    void browse();
    void updateButtons();

    const Bitmap *image_;
    bool writesImage_;
    QString replaceConfirmedFor; // a name whose replacement the file dialog already confirmed
    QString startFolder;
};
