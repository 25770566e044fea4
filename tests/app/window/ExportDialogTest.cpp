/*
 * Drives the export dialog as a user would: a format code and a file name go in, confirm() does
 * the work, and the checks read the controls, the written files or the message box. The boxes are
 * modal, so confirm() does not return until one is answered; a test that expects a box must
 * therefore arm answerNextMessageBox before calling confirm(). Bitmaps are passed as plain
 * pointers, so the tests that need one declare it ahead of the dialog and it is destroyed after
 * it. Files are written into a TempDir local to the test.
 */
#include "app/window/ExportDialog.h"

#include "app/window/ExportFormatCode.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <memory>

namespace
{

std::unique_ptr<Bitmap> redBitmap()
{
    // Pixels take three bytes in blue, green, red order, so offset 3 * x + 2 is red. The other two
    // bytes are not set here; the exact colour check in exportWritesTheViewedImage relies on
    // create() leaving them zero.
    BitmapInfoHeader header;
    header.width = 3;
    header.height = 2;
    header.bitCount = 24;
    auto bitmap = Bitmap::create(header);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap->row(y)[3 * x + 2] = 255;
    return bitmap;
}

// Answers the next message box with button and records its text.
void answerNextMessageBox(QMessageBox::StandardButton button, QString *text)
{
    // confirm() waits in the box's own event loop, which still runs timers. The timer repeats
    // every 10 ms because the box may not be up at the first tick; text must stay valid until the
    // box has been answered.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // Stopped before the click so that a later box is not answered as well. deleteLater is
        // used because the timer is still emitting its own signal here.
        timer->stop();
        timer->deleteLater();
        *text = box->text();
        box->button(button)->click();
    });
    timer->start(10);
}

int codeOf(const char *keyword)
{
    // The keyword must be in the format table, since the lookup result is dereferenced.
    return exportFormatCode(*findOutputFormat(keyword));
}

} // namespace

class ExportDialogTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void offersTheTableWithTheInitialChoice()
    {
        ExportDialog dialog(nullptr, nullptr, initialExportFormatCode, true);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Image."));
        QCOMPARE(dialog.ExportButton->text(), QStringLiteral("Export"));
        QCOMPARE(dialog.Family->count(), 8);
        QCOMPARE(dialog.format().keyword, std::string_view("PNG24"));
        QVERIFY(!dialog.Quality->isEnabled());
        QVERIFY(!dialog.ExportButton->isEnabled()); // no name yet

        // The depth list depends on the family of the chosen code, so after TGA8 it holds the four
        // TGA depths in rising order.
        dialog.setFormatCode(codeOf("TGA8"));
        QStringList depths;
        for (int i = 0; i < dialog.Depth->count(); ++i)
            depths << dialog.Depth->itemText(i);
        QCOMPARE(depths, (QStringList{"8 bits", "16 bits", "24 bits", "32 bits"}));
    }

    void everyRowCanBeChosen()
    {
        ExportDialog dialog(nullptr, nullptr, initialExportFormatCode, true);
        for (const OutputFormat &row : outputFormats) {
            // One code has to set both family and depth, so each row is read back through format()
            // and through fileFormat(), which carries the writer's family and the depth.
            dialog.setFormatCode(exportFormatCode(row));
            QCOMPARE(dialog.format().keyword, row.keyword);
            QCOMPARE(dialog.fileFormat().bitsPerPixel, row.bitsPerPixel);
            QCOMPARE(dialog.fileFormat().family, row.writer);
        }
    }

    void familyChangeKeepsTheDepthAndFollowsTheExtension()
    {
        ExportDialog dialog(nullptr, nullptr, codeOf("PNG8"), true);
        dialog.setFileName(QStringLiteral("/out/pic.png"));
        // PNG8 keeps its 8 bits and becomes JPG8. The name's .png matches the format being left,
        // so it turns into .jpg.
        dialog.Family->setCurrentIndex(dialog.Family->findData(QStringLiteral("JPEG")));
        QCOMPARE(dialog.format().keyword, std::string_view("JPG8"));
        QCOMPARE(dialog.fileName(), QStringLiteral("/out/pic.jpg"));
        QVERIFY(dialog.Quality->isEnabled());
        dialog.setQuality(40);
        QCOMPARE(dialog.fileFormat().quality, 40);

        // A depth the family lacks falls back to its deepest; a foreign extension stays.
        dialog.setFileName(QStringLiteral("/out/pic.data"));
        dialog.setFormatCode(codeOf("BMP32"));
        dialog.Family->setCurrentIndex(dialog.Family->findData(QStringLiteral("PSD")));
        QCOMPARE(dialog.format().keyword, std::string_view("PSD24"));
        QCOMPARE(dialog.fileName(), QStringLiteral("/out/pic.data"));
    }

    void exportWritesTheViewedImage()
    {
        TempDir dir;
        const auto bitmap = redBitmap();
        ExportDialog dialog(nullptr, bitmap.get(), codeOf("PNG24"), true);
        const QString name = QString::fromStdString(dir.file("one.png"));
        dialog.setFileName(name);
        QVERIFY(dialog.confirm());
        const QImage written(name);
        QCOMPARE(written.size(), QSize(3, 2));
        // The far corner of the 3 x 2 image, counted from zero.
        QCOMPARE(written.pixel(2, 1), qRgb(255, 0, 0));
    }

    void nameLabelMnemonicReachesTheName()
    {
        ExportDialog dialog(nullptr, nullptr, initialExportFormatCode, true);
        const auto labels = dialog.findChildren<QLabel *>();
        const auto label = std::find_if(labels.begin(), labels.end(), [](QLabel *each) {
            return each->text() == QStringLiteral("File &name:");
        });
        QVERIFY(label != labels.end());
        // A label's mnemonic moves the focus to its buddy, so this link is checked before the key
        // press is tried.
        QCOMPARE((*label)->buddy(), static_cast<QWidget *>(dialog.FileName));

        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Shortcuts work in the active window, so the key press has to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.Quality->setFocus();
        QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(dialog.FileName->hasFocus());
    }

    void writtenNameCarriesTheFormatsExtension()
    {
        TempDir dir;
        const auto bitmap = redBitmap();
        ExportDialog dialog(nullptr, bitmap.get(), codeOf("JPG24"), true);
        dialog.setFileName(QString::fromStdString(dir.file("three.png")));
        QVERIFY(dialog.confirm());
        // The typed .png gives way to .jpg, the dialog reports the name really used, and no file
        // appears under the typed one.
        QCOMPARE(dialog.fileName(), QString::fromStdString(dir.file("three.jpg")));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(dir.file("three.png"))));
        QFile written(dialog.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.read(2) == QByteArray("\xff\xd8")); // JPEG data

        dialog.setFormatCode(codeOf("PNG24"));
        // With no extension typed, .png is added to the name.
        dialog.setFileName(QString::fromStdString(dir.file("one")));
        QVERIFY(dialog.confirm());
        QCOMPARE(QImage(QString::fromStdString(dir.file("one.png"))).size(), QSize(3, 2));
    }

    void exportAllChoiceWritesNothing()
    {
        TempDir dir;
        const auto bitmap = redBitmap();
        const std::string existing = dir.file("keep.png");
        std::ofstream(existing) << "not an image";
        // With false as the last argument confirm() succeeds without writing. No answer is armed,
        // so a question about the existing file would leave the test waiting.
        ExportDialog dialog(nullptr, bitmap.get(), codeOf("PNG24"), false);
        dialog.setFileName(QString::fromStdString(existing));
        QVERIFY(dialog.confirm());
        QFile kept(QString::fromStdString(existing));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not an image"));
    }

    void replacingAFileAsksFirst()
    {
        TempDir dir;
        const auto bitmap = redBitmap();
        const std::string existing = dir.file("old.bmp");
        std::ofstream(existing) << "old";
        ExportDialog dialog(nullptr, bitmap.get(), codeOf("BMP24"), true);
        dialog.setFileName(QString::fromStdString(existing));
        QString question;
        answerNextMessageBox(QMessageBox::No, &question);
        QVERIFY(!dialog.confirm());
        QVERIFY(question.contains(QStringLiteral("already exists")));
        // Three bytes are the original "old", so a refusal leaves the file as it was.
        QCOMPARE(QFileInfo(QString::fromStdString(existing)).size(), 3);

        // The same dialog can be confirmed again after a refusal, and Yes lets the image replace
        // the file.
        answerNextMessageBox(QMessageBox::Yes, &question);
        QVERIFY(dialog.confirm());
        QCOMPARE(QImage(QString::fromStdString(existing)).size(), QSize(3, 2));
    }

    void writeErrorIsReportedAndKeepsTheDialogOpen()
    {
        const auto bitmap = redBitmap();
        ExportDialog dialog(nullptr, bitmap.get(), codeOf("PNG24"), true);
        dialog.setFileName(QStringLiteral("/nonexistent-folder/pic.png"));
        QString error;
        // The folder does not exist, so writing fails. The message must name the path, and
        // confirm() returns false.
        answerNextMessageBox(QMessageBox::Ok, &error);
        QVERIFY(!dialog.confirm());
        QVERIFY(error.contains(QStringLiteral("/nonexistent-folder/pic.png")));
    }
};

QTEST_MAIN(ExportDialogTest)
#include "ExportDialogTest.moc"
