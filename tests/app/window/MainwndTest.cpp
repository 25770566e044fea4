/*
 * Drives the main window through Qt Test: helpers build small PDF files or plain bitmaps, a test
 * feeds them to a window, and the outcome is read back from the window's public widgets, the files
 * written and the settings. Test and window share one thread, so blocking calls are steered from
 * inside: a timer answers modal dialogs, and value changes of the progress bar mark the moment to
 * post a key press or close event during a long pass. Settings outlive a window, so they are
 * redirected once at the start and cleared before every test.
 */
#include "app/window/Mainwnd.h"

#include "app/window/ExportDialog.h"
#include "app/window/ExportFormatCode.h"
#include "app/window/ImageViewer.h"
#include "app/window/Thumbnail.h"
#include "app/writers/ImageSaver.h"

#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QStandardPaths>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A gray image object of width x height samples, all of value shade (not a
// white-space byte, which the scanner would take for the end of the keyword).
int grayImage(PdfBuilder &pdf, int width, int height, int shade)
{
    // One byte per sample and no filter, so the string is the stream data as it stands. A shade
    // over 127, such as 200, keeps its bit pattern (0xC8) through the cast to char.
    return pdf.addStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                             std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                         std::string(static_cast<size_t>(width * height), static_cast<char>(shade)));
}

// An image whose data cannot be decoded: a Flate stream that is no zlib data.
int brokenImage(PdfBuilder &pdf)
{
    // The dictionary itself is well formed, so the object is still found as an image; the failure
    // comes only when its data is inflated.
    return pdf.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                         "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                         "this is no zlib data");
}

// A page that draws each image once, at a size of its own.
void addPageDrawing(PdfBuilder &pdf, const std::vector<int> &images)
{
    std::string content;
    // The entries of images are object numbers from addStream(), and the position i gives both the
    // name and the width. For {7, 9} the content draws /Im0 at 50 x 50 and /Im1 at 51 x 50 points,
    // and the resources become "/XObject << /Im0 7 0 R /Im1 9 0 R >>".
    std::string resources = "/XObject <<";
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string name = "/Im" + std::to_string(i);
        // The cm operator multiplies the current matrix, so q and Q must bracket each image;
        // without them the second image would be scaled by the first one's matrix as well.
        content += "q " + std::to_string(50 + i) + " 0 0 50 0 0 cm " + name + " Do Q\n";
        resources += " " + name + " " + std::to_string(images[i]) + " 0 R";
    }
    pdf.addPage(content, resources + " >>");
}

// Seven images on two pages, two of which cannot be decoded.
std::string sevenImages(const TempDir &dir)
{
    PdfBuilder pdf;
    // A braced list is evaluated from left to right, so the objects are created in drawing order.
    // The images that decode get the window indexes 0 to 4 with the sizes 40 x 30, 8 x 8, 50 x 20,
    // 16 x 16 and 3 x 3; many tests below depend on this order and these sizes.
    addPageDrawing(pdf, {grayImage(pdf, 40, 30, 30), brokenImage(pdf), grayImage(pdf, 8, 8, 60),
                         grayImage(pdf, 50, 20, 90)});
    addPageDrawing(pdf, {grayImage(pdf, 16, 16, 120), brokenImage(pdf), grayImage(pdf, 3, 3, 200)});
    const std::string path = dir.file("seven.pdf");
    pdf.writeTo(path);
    return path;
}

// One image on each of pages pages.
std::string imagePerPage(const TempDir &dir, int pages)
{
    PdfBuilder pdf;
    // Width and shade follow the page: three pages give widths 10, 11, 12 and shades 50, 90, 130.
    // The shade fits a byte for up to six pages (50 + 40 * 5 = 250).
    for (int p = 0; p < pages; ++p)
        addPageDrawing(pdf, {grayImage(pdf, 10 + p, 10, 50 + 40 * p)});
    const std::string path = dir.file("pages.pdf");
    pdf.writeTo(path);
    return path;
}

// Compresses data in one call to the zlib format that /FlateDecode expects.
std::string deflate(const std::string &data)
{
    // On input size is the room in the buffer, for which compressBound() gives the worst case;
    // compress2() then overwrites it with the length really used.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
              static_cast<uLong>(data.size()), 9);
    // Cuts off the unused tail, which would otherwise end up in the PDF stream as extra zero
    // bytes.
    out.resize(size);
    return out;
}

// count RGB images of side x side samples, one to a page, image k filled with
// the colour (k, 255 - k, 7): large images in a small file.
std::string largeImages(const TempDir &dir, int count, int side)
{
    PdfBuilder pdf;
    // Both k and 255 - k have to fit a byte, so count may be at most 256. The colour identifies
    // the image: a test can tell from one pixel which page was decoded.
    for (int k = 0; k < count; ++k) {
        std::string samples;
        // For a side of 1200 this is 4,320,000 bytes; reserving them avoids repeated reallocation
        // while three bytes at a time are appended.
        samples.reserve(static_cast<size_t>(side) * side * 3);
        for (int i = 0; i < side * side; ++i)
            samples += {static_cast<char>(k), static_cast<char>(255 - k), '\x07'};
        const int image = pdf.addStream(
            "/Type /XObject /Subtype /Image /Width " + std::to_string(side) + " /Height " +
                std::to_string(side) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
            deflate(samples));
        // The image spans 612 points, so its resolution is side * 72 / 612, which for 1200 samples
        // is about 141 dpi, the figure the cache test expects in the status bar.
        pdf.addPage("q 612 0 0 612 0 0 cm /Im0 Do Q",
                    "/XObject << /Im0 " + std::to_string(image) + " 0 R >>");
    }
    const std::string path = dir.file("large.pdf");
    pdf.writeTo(path);
    return path;
}

// A 24-bit bitmap for addThumbnail(), for tests that need images in the window but no PDF behind
// them.
std::shared_ptr<Bitmap> grayBitmap(int width, int height)
{
    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    std::shared_ptr<Bitmap> bitmap = Bitmap::create(header);
    // Filling the whole pixel buffer with one value makes all three channels equal, so the colour
    // is gray whatever the row layout.
    std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), uint8_t(128));
    return bitmap;
}

// Runs handler on the next modal widget of type T once it is shown.
template <typename T, typename Handler> void handleNextModal(Handler handler)
{
    // A blocking dialog runs its own event loop, and timers still fire in it. The helper must
    // therefore be called before the call that opens the dialog. The timer has no parent and
    // removes itself only after a match, so it should be armed only when a dialog is really
    // expected; otherwise it would wait on and answer a dialog of a later test.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, handler] {
        auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
        // Null when no modal widget is up or when it is of another type; the timer then simply
        // tries again 10 ms later.
        if (widget == nullptr)
            return;
        // Stopped before the handler runs, so an event loop started in the handler cannot fire it
        // a second time. The deletion is deferred because the lambda being executed belongs to
        // this timer's connection.
        timer->stop();
        timer->deleteLater();
        handler(widget);
    });
    timer->start(10);
}

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// The keyword must be one that findOutputFormat() knows, as its result is dereferenced at once.
int codeOf(const char *keyword)
{
    return exportFormatCode(*findOutputFormat(keyword));
}

// Queues the key event instead of delivering it on the spot as QTest::keyClick() does, so the
// window sees it when it next processes events, in the middle of a running pass. The event queue
// takes ownership, hence the allocation with new.
void postEscape(QWidget *target, QEvent::Type type)
{
    QCoreApplication::postEvent(target, new QKeyEvent(type, Qt::Key_Escape, Qt::NoModifier));
}

} // namespace

// Qt Test runs the private slots in order of declaration, with init() before each test function
// and a slot named with "_data" supplying the rows of its namesake. Where a test has both a
// TempDir and a window, the directory is declared first and so is destroyed after the window. A
// failing check returns from the function it stands in, which skips the rest of that test.
class MainwndTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    // Runs once before the first init(). The order matters: init() clears the settings, and
    // without test mode it would clear the user's own.
    void initTestCase()
    {
        // The settings go to a test folder, emptied before every test.
        QStandardPaths::setTestModeEnabled(true);
    }
    // A window restores its last export format, sizes and fit mode from the settings, so leftovers
    // of one test would change the starting state of the next.
    void init() { QSettings(QStringLiteral("Vextrel"), QStringLiteral("Vextrel")).clear(); }

    void createdEmpty()
    {
        TMainWndForm window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Vextrel"));
        QCOMPARE(window.ActionOpenPdf->text(), QStringLiteral("&Open..."));
        QCOMPARE(window.ActionOpenPdf->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(window.selectedIndex(), -1);
        QCOMPARE(window.columns(), 1);
        // The default for empty settings; settingsAreRememberedBetweenRuns() shows a stored code
        // taking its place.
        QCOMPARE(window.lastExportFormat(), 76);
        QVERIFY(window.StatusImage->text().isEmpty());
        // The window is not shown here, so isVisible() would be false for any child. isHidden()
        // tells whether the bar itself was hidden.
        QVERIFY(window.ProgressBar->isHidden());
        QVERIFY(!window.ActionClose->isEnabled());
        QVERIFY(!window.ActionExportPdf->isEnabled());
        QVERIFY(!window.ActionCopy->isEnabled());
        QVERIFY(window.ActionOpenPdf->isEnabled() && window.ActionPageSetup->isEnabled());
    }

    void openShowsTheImagesThatConvert()
    {
        TempDir dir;
        TMainWndForm window;
        window.openPdf(q(sevenImages(dir)));
        QCOMPARE(window.windowTitle(), QStringLiteral("Vextrel [seven.pdf]"));
        QCOMPARE(window.thumbnailCount(), 5);
        // The total counts only what decoded: seven images less the two broken ones, which show up
        // in the note instead.
        QCOMPARE(window.statusTotal(), 5);
        QCOMPARE(window.StatusImage->text(), QStringLiteral("Image: 1 of 5"));
        QCOMPARE(window.StatusNote->text(),
                 QStringLiteral("2 images could not be shown: damaged data or a filter not handled (2)."));
        // The first image is drawn at 50 x 50 points, so 40 samples give 40 * 72 / 50 = 57.6,
        // rounded to 58 dpi, and 30 samples give 43.2, rounded to 43.
        QCOMPARE(window.StatusDetails->text(),
                 QStringLiteral("Page 1, 40 x 30 pixels, DeviceGray, 58 x 43 dpi"));
        QCOMPARE(window.selectedIndex(), 0);
        QVERIFY(window.thumbnailFrame(0)->isHighlighted());
        QVERIFY(window.LEADImage1->hasImage());
        QCOMPARE(window.LEADImage1->image().size(), QSize(40, 30));
        QVERIFY(window.ProgressBar->isHidden());
        QVERIFY(window.StatusActivity->text().isEmpty());
        for (QAction *action : {window.ActionClose, window.ActionExportPdf, window.ActionExportPdfAll,
                                window.ActionPrint, window.ActionCopy})
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        // Thumbnails come in decoding order, one column at first.
        QCOMPARE(window.thumbnailFrame(4)->pos(), QPoint(10, 450));
        QCOMPARE(window.thumbnailFrame(4)->picture()->imageSize(), QSize(3, 3));
    }

    // Two kinds of failure are told apart: a file that cannot be read as a PDF, and one that
    // yields no image. A locked file without its password belongs to the second kind.
    void filesWithoutImagesGiveTheirStatus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::newRow("missing") << "missing"
                                 << "Error reading image from this file.";
        QTest::newRow("not a pdf") << "garbage"
                                   << "Error reading image from this file.";
        QTest::newRow("locked") << "locked"
                                << "No raster image were found in this file.";
        QTest::newRow("no images") << "text"
                                   << "No raster image were found in this file.";
        QTest::newRow("none decode") << "broken"
                                     << "No raster image were found in this file.";
    }
    void filesWithoutImagesGiveTheirStatus()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        TempDir dir;
        const std::string path = dir.file(kind.toStdString() + ".pdf");
        PdfBuilder pdf;
        // The kind "missing" matches no branch, so nothing is written and the path does not exist.
        if (kind == "garbage") {
            std::ofstream(path) << "this is no PDF file";
        } else if (kind == "locked") {
            addPageDrawing(pdf, {grayImage(pdf, 4, 4, 1)});
            pdf.encrypt("secret");
            pdf.writeTo(path);
        } else if (kind == "text") {
            pdf.addPage("BT /F1 12 Tf (no pictures) Tj ET",
                        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
            pdf.writeTo(path);
        } else if (kind == "broken") {
            addPageDrawing(pdf, {brokenImage(pdf)});
            pdf.writeTo(path);
        }

        TMainWndForm window;
        // A good file is opened first, so that the checks below also prove that a fruitless open
        // clears the earlier thumbnails, selection, picture and enabled actions.
        window.openPdf(q(sevenImages(dir)));
        // The locked file asks for its password; no answer leaves it locked.
        bool asked = false;
        // Armed for the locked file alone, since for the other kinds no dialog comes and the timer
        // would stay behind.
        if (kind == "locked") {
            handleNextModal<QInputDialog>([&asked](QInputDialog *dialog) {
                asked = true;
                dialog->reject();
            });
        }
        window.openPdf(q(path));
        // Works in both directions: the locked file must ask, and the other kinds must not.
        QCOMPARE(asked, kind == "locked");
        QCOMPARE(window.windowTitle(), QStringLiteral("Vextrel [%1.pdf]").arg(kind));
        QCOMPARE(window.StatusImage->text(), status);
        QCOMPARE(window.thumbnailCount(), 0);
        QCOMPARE(window.selectedIndex(), -1);
        QVERIFY(!window.LEADImage1->hasImage());
        QVERIFY(!window.ActionClose->isEnabled());
        QVERIFY(!window.ActionExportPdfAll->isEnabled());
    }

    void aLockedFileOpensWithItsPassword()
    {
        TempDir dir;
        PdfBuilder pdf;
        addPageDrawing(pdf, {grayImage(pdf, 4, 4, 1), grayImage(pdf, 5, 5, 2)});
        pdf.encrypt("secret");
        const std::string path = dir.file("locked.pdf");
        pdf.writeTo(path);

        TMainWndForm window;
        QStringList prompts;
        // A wrong password first: asked again.
        handleNextModal<QInputDialog>([&](QInputDialog *dialog) {
            prompts << dialog->labelText();
            QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
            dialog->setTextValue(QStringLiteral("wrong"));
            dialog->accept();
            // Armed after accept() has closed the first dialog, so the timer finds the second
            // prompt and not the one just answered.
            handleNextModal<QInputDialog>([&](QInputDialog *again) {
                prompts << again->labelText();
                again->setTextValue(QStringLiteral("secret"));
                again->accept();
            });
        });
        window.openPdf(q(path));
        QCOMPARE(prompts.size(), 2);
        QVERIFY(prompts[1].startsWith(QStringLiteral("The password is not correct.")));
        QCOMPARE(window.thumbnailCount(), 2);
        QCOMPARE(window.StatusImage->text(), QStringLiteral("Image: 1 of 2"));
        QVERIFY(window.StatusNote->text().isEmpty());
    }

    // The file has the PDF header, but the array in its catalog is never closed, so parsing ends
    // in a syntax error. The reason has to reach the status note, while nothing may be printed by
    // the code that parses the file.
    void aBrokenFileSaysWhyAndWritesNothingToTheTerminal()
    {
        TempDir dir;
        const std::string path = dir.file("broken.pdf");
        std::ofstream(path)
            << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages [ >> endobj\ntrailer << /Root 1 0 R >>\n";
        const std::string captured = dir.file("terminal.txt");
        TMainWndForm window;
        {
            // The terminal's output and error streams go to a file meanwhile.
            std::fflush(stdout);
            // Text still buffered from before must go to the terminal now; flushed later, it would
            // land in the file and make the size check fail.
            std::fflush(stderr);
            // Both descriptors are made copies of this one, so they share a single file offset and
            // neither stream overwrites what the other wrote.
            const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            QVERIFY(file >= 0);
            // Copies of the real streams, needed to put them back afterwards.
            const int out = ::dup(1);
            const int err = ::dup(2);
            ::dup2(file, 1);
            ::dup2(file, 2);
            window.openPdf(q(path));
            // Flushed while the redirection still holds, so that buffered output is caught in the
            // file. The streams are restored before the next checks, whose failure messages would
            // otherwise vanish into it.
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::close(out);
            ::close(err);
            ::close(file);
        }
        QCOMPARE(window.StatusImage->text(), QStringLiteral("Error reading image from this file."));
        QCOMPARE(window.StatusNote->text(), QStringLiteral("The file could not be opened: syntax error."));
        QCOMPARE(QFileInfo(q(captured)).size(), 0);
    }

    void keysMoveTheSelectionAndZoom()
    {
        TempDir dir;
        TMainWndForm window;
        window.openPdf(q(sevenImages(dir)));
        // At the first image Up has nowhere to go and the selection stays at 0.
        QTest::keyClick(window.LEADImage1, Qt::Key_Up);
        QCOMPARE(window.selectedIndex(), 0);
        QTest::keyClick(window.LEADImage1, Qt::Key_Down);
        QCOMPARE(window.selectedIndex(), 1);
        QVERIFY(window.thumbnailFrame(1)->isHighlighted());
        QVERIFY(!window.thumbnailFrame(0)->isHighlighted());
        QCOMPARE(window.StatusImage->text(), QStringLiteral("Image: 2 of 5"));
        QCOMPARE(window.LEADImage1->image().size(), QSize(8, 8));
        // The 2 of the keypad acts as Down. From index 1 the four presses lead to 2, 3, 4 and, at
        // the end of the list, 4 again.
        QTest::keyClick(window.LEADImage1, Qt::Key_2, Qt::KeypadModifier);
        QTest::keyClick(window.LEADImage1, Qt::Key_Down);
        QTest::keyClick(window.LEADImage1, Qt::Key_Down);
        QTest::keyClick(window.LEADImage1, Qt::Key_Down);
        QCOMPARE(window.selectedIndex(), 4);

        // Home and End, in the viewer and in the thumbnail list.
        QTest::keyClick(window.LEADImage1, Qt::Key_Home);
        QCOMPARE(window.selectedIndex(), 0);
        QTest::keyClick(window.ScrollBox, Qt::Key_End);
        QCOMPARE(window.selectedIndex(), 4);
        QVERIFY(window.thumbnailFrame(4)->isHighlighted());

        // Plus works on the main keys and on the keypad, in steps of 10: 100, 110, 120, and Minus
        // goes back to 110.
        QTest::keyClick(window.LEADImage1, Qt::Key_Plus);
        QTest::keyClick(window.LEADImage1, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(window.LEADImage1->zoomFactor(), 120);
        QTest::keyClick(window.LEADImage1, Qt::Key_Minus);
        QCOMPARE(window.LEADImage1->zoomFactor(), 110);
    }

    void aClickSelectsAThumbnail()
    {
        TempDir dir;
        TMainWndForm window;
        window.openPdf(q(sevenImages(dir)));
        ThumbnailPicture *picture = window.thumbnailFrame(3)->picture();
        // Pressing and releasing are two stages: the press moves only the highlight, and the
        // release makes the image the selected one. Between the two, highlight and selectedIndex()
        // differ on purpose.
        QTest::mousePress(picture, Qt::LeftButton);
        QVERIFY(window.thumbnailFrame(3)->isHighlighted());
        QVERIFY(!window.thumbnailFrame(0)->isHighlighted());
        QCOMPARE(window.selectedIndex(), 0);
        QTest::mouseRelease(picture, Qt::LeftButton);
        QCOMPARE(window.selectedIndex(), 3);
        QCOMPARE(window.StatusImage->text(), QStringLiteral("Image: 4 of 5"));
    }

    void widerScrollBoxLaysOutMoreColumns()
    {
        TempDir dir;
        TMainWndForm window;
        window.resize(900, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openPdf(q(sevenImages(dir)));
        // Moves to the second image, so that the status check at the end can tell a kept selection
        // from one reset to the first.
        QTest::keyClick(window.LEADImage1, Qt::Key_Down);
        // Every column the width holds, and every thumbnail shown whole.
        for (int width : {450, 700, 130, 300}) {
            // The request is limited by the box's minimum width, which matters for the 130 in the
            // list. The new sizes take effect through events, hence the QTRY macros.
            window.Splitter->setSizes({width, 900 - width});
            QTRY_COMPARE(window.Splitter->sizes().constFirst(),
                         std::max(width, window.ScrollBox->minimumWidth()));
            const int view = window.ScrollBox->viewport()->width();
            // A margin of 10 and a pitch of 110 per column: a view 290 wide gives 280 / 110 = 2
            // columns. Below 120 the division gives 0, and one column is still laid out.
            const int columns = std::max(1, (view - 10) / 110);
            QTRY_COMPARE(window.columns(), columns);
            for (int i = 0; i < window.thumbnailCount(); ++i)
                QVERIFY(window.thumbnailFrame(i)->geometry().right() < view);
        }
        // These values belong to the last width of the loop, 300. With two columns, index 4 stands
        // in row 2, column 0, at y = 10 + 2 * 110 = 230.
        QCOMPARE(window.columns(), 2);
        QCOMPARE(window.thumbnailFrame(4)->pos(), QPoint(10, 230));
        // One column takes 10 + 110 = 120 pixels of the viewport, so the box as a whole must not
        // shrink to that or less.
        QVERIFY(window.ScrollBox->minimumWidth() > 120);
        // The status still names the image shown.
        QCOMPARE(window.StatusImage->text(), QStringLiteral("Image: 2 of 5"));
    }

    void draggingTheSplitterWidensTheColumnPastNewColumns()
    {
        TempDir dir;
        TMainWndForm window; // at its first size, where the status bar is full
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openPdf(q(sevenImages(dir)));
        // A new column lays the thumbnails out again; that must not put the
        // handle back while it is dragged.
        QSplitterHandle *handle = window.Splitter->handle(1);
        // Positions are relative to the handle, which follows the mouse. Grabbed at x = 1 and
        // moved to x = 11, it travels 10 pixels per step, up to 300 in 30 steps; a layout that put
        // it back would lose that progress.
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(1, 100));
        for (int step = 0; step < 30; ++step) {
            QTest::mouseMove(handle, QPoint(11, 100));
            QTest::qWait(5); // the window's layout requests are answered meanwhile
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(11, 100));
        QVERIFY2(window.Splitter->sizes().constFirst() > 400,
                 qPrintable(QString::number(window.Splitter->sizes().constFirst())));
        // Three columns need a viewport of 10 + 3 * 110 = 340 pixels, which a box over 400 wide
        // leaves room for.
        QVERIFY(window.columns() >= 3);
    }

    void escapeEndsTheDecodingPass()
    {
        TempDir dir;
        const QString path = q(imagePerPage(dir, 3));
        TMainWndForm window;
        // Pressed during the second page: the third is not decoded.
        QMetaObject::Connection pressing =
            connect(window.ProgressBar, &QProgressBar::valueChanged, &window, [&window](int value) {
                // The signal is emitted from within openPdf(), so the press is queued while the
                // pass is running. It takes effect before page 3, and the images of pages 1 and 2
                // are kept.
                if (value == 1)
                    postEscape(window.LEADImage1, QEvent::KeyPress);
            });
        window.openPdf(path);
        // Without this the first handler would stay connected and stop the second open too.
        disconnect(pressing);
        QCOMPARE(window.thumbnailCount(), 2);
        QCOMPARE(window.StatusImage->text(), QStringLiteral("Image: 1 of 2"));
        QCOMPARE(window.StatusNote->text(), QStringLiteral("List stopped at page 3 of 3."));

        // Pressed and released again before the next page: nothing stops.
        pressing = connect(window.ProgressBar, &QProgressBar::valueChanged, &window, [&window](int value) {
            if (value == 1) {
                postEscape(window.LEADImage1, QEvent::KeyPress);
                // Both events are waiting when the window next looks for Escape, so the key counts
                // as up again and the pass runs to its end.
                postEscape(window.LEADImage1, QEvent::KeyRelease);
            }
        });
        window.openPdf(path);
        disconnect(pressing);
        QCOMPARE(window.thumbnailCount(), 3);
        QVERIFY(window.StatusNote->text().isEmpty());

        // A press queued before the open does not count.
        postEscape(window.LEADImage1, QEvent::KeyPress);
        window.openPdf(path);
        QCOMPARE(window.thumbnailCount(), 3);
    }

    void droppedPdfIsOpened()
    {
        TempDir dir;
        const std::string pdf = sevenImages(dir);
        const std::string renamed = dir.file("a.pdf");
        QVERIFY(QFile::rename(q(pdf), q(renamed)));
        TMainWndForm window;
        QMimeData data;
        // The PDF to be opened is second in the list, after a text file and before another PDF;
        // the first name ending in .pdf wins. The other two files do not exist, so picking one of
        // them would show in the title and count.
        data.setUrls({QUrl::fromLocalFile(q(dir.file("b.txt"))), QUrl::fromLocalFile(q(renamed)),
                      QUrl::fromLocalFile(q(dir.file("c.pdf")))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        // The title is polled, so the test also holds if the file is opened only after the drop
        // event has been handled.
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Vextrel [a.pdf]"));
        QCOMPARE(window.thumbnailCount(), 5);

        // Without a PDF among the names the call reports false and the open document stays.
        QVERIFY(!window.onDropFiles({q(dir.file("notes.txt")), q(dir.file("readme"))}));
        QCOMPARE(window.windowTitle(), QStringLiteral("Vextrel [a.pdf]"));
    }

    void exportAllWritesNumberedFiles()
    {
        TempDir dir;
        TMainWndForm window;
        // Large images in a depth whose kit code once meant "small images only".
        window.addThumbnail(grayBitmap(40, 40));
        // An entry without a bitmap is skipped by the export but keeps its number, so the files
        // are pic_0 and pic_2, with a gap at pic_1.
        window.addThumbnail(nullptr);
        window.addThumbnail(grayBitmap(64, 48));
        window.layoutThumbnails();
        QVERIFY(window.selectImage(2));
        QVERIFY(window.exportAllImages(q(dir.file("pic.bmp")), findOutputFormat("BMP8")->fileFormat()));
        QCOMPARE(QImage(q(dir.file("pic_0.bmp"))).size(), QSize(40, 40));
        QCOMPARE(QImage(q(dir.file("pic_2.bmp"))).size(), QSize(64, 48));
        QVERIFY(!QFileInfo::exists(q(dir.file("pic_1.bmp"))));
        QVERIFY(!QFileInfo::exists(q(dir.file("pic.bmp"))));
        // The export must leave the selection and the picture in the viewer as they were.
        QCOMPARE(window.selectedIndex(), 2);
        QCOMPARE(window.LEADImage1->image().size(), QSize(64, 48));
        QVERIFY(window.ProgressBar->isHidden());

        // A name without an extension stays without one; the number is simply appended.
        QVERIFY(window.exportAllImages(q(dir.file("plain")), findOutputFormat("PSD8")->fileFormat()));
        QVERIFY(QFileInfo::exists(q(dir.file("plain_0"))));
        QVERIFY(QFileInfo::exists(q(dir.file("plain_2"))));
    }

    void exportAllErrorEndsTheCommandAndKeepsOtherFiles()
    {
        TempDir dir;
        TMainWndForm window;
        for (int i = 0; i < 3; ++i)
            window.addThumbnail(grayBitmap(5, 5));
        window.selectImage(0);
        const std::string pattern = dir.file("pic.png");
        // The given name is just a pattern for the numbered names. This file bears exactly that
        // name and must survive, which its size of 4 bytes confirms below.
        std::ofstream(pattern) << "kept";
        // A directory in the place of the second file makes writing it fail, whatever the user's
        // rights. The first file is then already written, and the third must not be attempted.
        QVERIFY(QDir().mkdir(q(dir.file("pic_1.png"))));
        QString error;
        handleNextModal<QMessageBox>([&error](QMessageBox *box) {
            error = box->text();
            box->accept();
        });
        QVERIFY(!window.exportAllImages(q(pattern), findOutputFormat("PNG24")->fileFormat()));
        QVERIFY(error.contains(QStringLiteral("pic_1.png")));
        QVERIFY(QFileInfo::exists(q(dir.file("pic_0.png"))));
        QVERIFY(!QFileInfo::exists(q(dir.file("pic_2.png"))));
        QCOMPARE(QFileInfo(q(pattern)).size(), 4);
        QCOMPARE(window.selectedIndex(), 0);
    }

    void exportDialogPreselectsTheLastFormat()
    {
        TempDir dir;
        TMainWndForm window;
        window.addThumbnail(grayBitmap(6, 4));
        window.selectImage(0);
        const QString name = q(dir.file("one.psd"));
        QString firstChoice;
        handleNextModal<ExportDialog>([&](ExportDialog *dialog) {
            firstChoice = QString::fromLatin1(dialog->format().keyword.data());
            dialog->setFormatCode(codeOf("PSD8"));
            dialog->setFileName(name);
            dialog->ExportButton->click();
        });
        // Blocks in the dialog until the handler above has clicked Export or rejected it.
        window.exportImages(false);
        QCOMPARE(firstChoice, QStringLiteral("PNG24"));
        QCOMPARE(window.lastExportFormat(), codeOf("PSD8"));
        QVERIFY(QFileInfo(name).size() > 0);

        // The view is compared after the dialog has closed, so the characters of the keyword must
        // outlive the dialog.
        std::string_view secondChoice;
        handleNextModal<ExportDialog>([&](ExportDialog *dialog) {
            secondChoice = dialog->format().keyword;
            // A format chosen in a dialog that is then cancelled must not be remembered: PSD8
            // stays the last one.
            dialog->setFormatCode(codeOf("TGA16"));
            dialog->reject();
        });
        window.exportImages(false);
        QCOMPARE(secondChoice, std::string_view("PSD8"));
        QCOMPARE(window.lastExportFormat(), codeOf("PSD8"));
    }

    void printAndCopyUseTheViewedImage()
    {
        TempDir dir;
        TMainWndForm window;
        window.addThumbnail(grayBitmap(30, 20));
        // addThumbnail() does not select anything, so there is no image to print until
        // selectImage() is called.
        QVERIFY(!window.printViewedImage()); // nothing viewed yet
        window.selectImage(0);
        const QString output = q(dir.file("printed.pdf"));
        // Printing to a PDF file makes the result checkable and needs no printer.
        window.printer().setOutputFormat(QPrinter::PdfFormat);
        window.printer().setOutputFileName(output);
        QVERIFY(window.printViewedImage());
        QVERIFY(QFileInfo(output).size() > 0);

        window.copyImage();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // The clipboard offers the same picture in more than one format; BMP is checked for
        // presence and PNG is decoded to compare the size.
        QVERIFY(data != nullptr && data->hasFormat(QStringLiteral("image/bmp")));
        QCOMPARE(QImage::fromData(data->data(QStringLiteral("image/png"))).size(), QSize(30, 20));
    }
    void closeDuringAnOpenStopsItAndCloses()
    {
        TempDir dir;
        const QString path = q(imagePerPage(dir, 3));
        TMainWndForm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool disabledMeanwhile = false;
        connect(window.ProgressBar, &QProgressBar::valueChanged, &window, [&](int value) {
            if (value != 1)
                return;
            // Read during the pass, since the actions that could start another open or leave the
            // program are disabled only while it runs.
            disabledMeanwhile = !window.ActionOpenPdf->isEnabled() && !window.ActionExit->isEnabled();
            // Posted, not sent, so that it arrives when the pass processes events. The pass ends
            // after the second page and the window closes afterwards, hence the QTRY check below.
            QCoreApplication::postEvent(&window, new QCloseEvent);
        });
        window.openPdf(path);
        QVERIFY(disabledMeanwhile);
        QCOMPARE(window.thumbnailCount(), 2);
        QTRY_VERIFY(!window.isVisible());
    }

    void escapeStopsExportAllBetweenImages()
    {
        TempDir dir;
        TMainWndForm window;
        for (int i = 0; i < 4; ++i)
            window.addThumbnail(grayBitmap(8, 8));
        window.selectImage(0);
        connect(window.ProgressBar, &QProgressBar::valueChanged, &window, [&window](int value) {
            if (value == 1)
                postEscape(window.LEADImage1, QEvent::KeyPress);
        });
        // Stopping by Escape is not an error: the call still returns true, and the note tells how
        // many files were written. The press comes at value 1, the second image is still finished,
        // and the third is not begun.
        QVERIFY(window.exportAllImages(q(dir.file("pic.bmp")), findOutputFormat("BMP8")->fileFormat()));
        QVERIFY(QFileInfo::exists(q(dir.file("pic_0.bmp"))));
        QVERIFY(QFileInfo::exists(q(dir.file("pic_1.bmp"))));
        QVERIFY(!QFileInfo::exists(q(dir.file("pic_2.bmp"))));
        QCOMPARE(window.StatusNote->text(), QStringLiteral("Export stopped: 2 of 4 images written."));
        QVERIFY(window.ActionExportPdfAll->isEnabled());
        QCOMPARE(window.selectedIndex(), 0);
    }

    void exportAllNamesCarryTheChosenFormat()
    {
        TempDir dir;
        TMainWndForm window;
        window.addThumbnail(grayBitmap(6, 4));
        window.addThumbnail(grayBitmap(4, 6));
        window.selectImage(0);
        handleNextModal<ExportDialog>([&](ExportDialog *dialog) {
            dialog->setFormatCode(codeOf("JPG24"));
            // The name says .png while the chosen format is JPG24; the format decides, so the
            // files become pic_0.jpg and pic_1.jpg.
            dialog->setFileName(q(dir.file("pic.png")));
            dialog->ExportButton->click();
        });
        window.exportImages(true);
        for (const char *name : {"pic_0.jpg", "pic_1.jpg"}) {
            QFile file(q(dir.file(name)));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            // Every JPEG file begins with these two bytes, so the content is checked and not
            // merely the extension.
            QCOMPARE(file.read(2), QByteArray("\xff\xd8"));
        }
        QVERIFY(!QFileInfo::exists(q(dir.file("pic_0.png"))));
        QCOMPARE(window.StatusNote->text(), QStringLiteral("2 images written."));
    }

    void manyLargeImagesKeepOnlyThumbnailsAndABoundedCache()
    {
        TempDir dir;
        constexpr int count = 30;
        constexpr int side = 1200; // 4.3 MB a bitmap, 130 MB for all of them
        TMainWndForm window;
        window.openPdf(q(largeImages(dir, count, side)));
        QCOMPARE(window.thumbnailCount(), count);
        QVERIFY(window.images().cachedBytes() <= ImageStore::defaultCacheBytes);
        // The store must have dropped some bitmaps by now; the byte limit alone would also hold if
        // it were large enough for all 30.
        QVERIFY(window.images().cachedCount() < count);
        for (int i = 0; i < count; ++i) {
            const QImage &preview = window.thumbnailFrame(i)->picture()->preview();
            QVERIFY(preview.width() <= 100 && preview.height() <= 100);
        }
        // Images that left the cache are decoded again, the right ones.
        for (int index : {count - 1, 0, count / 2}) {
            // The indexes are 29, 0 and 15. They lie far apart in the list, so the bounded cache
            // cannot be expected to hold all three, and the limit is checked again after each.
            QVERIFY(window.selectImage(index));
            QCOMPARE(window.LEADImage1->image().size(), QSize(side, side));
            // The fill colour names the page: index 29 must give (29, 226, 7). A mix-up of images
            // would show here although all have the same size.
            QCOMPARE(window.LEADImage1->image().pixel(side / 2, side / 3), qRgb(index, 255 - index, 7));
            QVERIFY(window.images().cachedBytes() <= ImageStore::defaultCacheBytes);
        }
        // The loop ended at index 15, which is page 16, because the file has one image to a page.
        QCOMPARE(window.StatusDetails->text(),
                 QStringLiteral("Page %1, 1200 x 1200 pixels, DeviceRGB, 141 dpi").arg(count / 2 + 1));
    }

    void shortcutsAndMnemonics()
    {
        TMainWndForm window;
        const QList<QPair<QAction *, QString>> shortcuts = {
            {window.ActionOpenPdf, "Ctrl+O"},     {window.ActionExportPdf, "Ctrl+E"},
            {window.ActionPrint, "Ctrl+P"},       {window.ActionExit, "Ctrl+Q"},
            {window.ActionCopy, "Ctrl+C"},        {window.ActionHelpTopic, "F1"},
            {window.ActionFitToWindow, "Ctrl+0"}, {window.ActionActualSize, "Ctrl+1"},
        };
        for (const auto &[action, keys] : shortcuts)
            QCOMPARE(action->shortcut(), QKeySequence(keys));
        // Menus draw the text after a tab in the shortcut column without binding the key. F1
        // itself is bound to ActionHelpTopic; two actions bound to it would make the key
        // ambiguous.
        QVERIFY(window.ActionHelp->text().endsWith(QStringLiteral("\tF1")));

        // No two entries of a menu, nor two menus, share a mnemonic.
        const auto mnemonic = [](const QString &text) {
            // For "&Open..." this gives 'o'. Lower case is used because mnemonics ignore case, and
            // a null QChar stands for a text without one.
            const qsizetype at = text.indexOf(QLatin1Char('&'));
            return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
        };
        QList<QMenu *> menus = {window.FileMenu, window.EditMenu, window.ViewMenu, window.HelpMenu};
        QSet<QChar> titles;
        for (QMenu *menu : menus) {
            const QChar title = mnemonic(menu->title());
            QVERIFY2(!title.isNull() && !titles.contains(title), qPrintable(menu->title()));
            titles.insert(title);
            QSet<QChar> used;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                const QChar key = mnemonic(action->text());
                QVERIFY2(!key.isNull() && !used.contains(key), qPrintable(action->text()));
                used.insert(key);
            }
        }
    }

    void aNewImageStartsFittedOrAtFullSize()
    {
        TMainWndForm window;
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.addThumbnail(grayBitmap(3000, 2250));
        window.addThumbnail(grayBitmap(64, 48));
        window.layoutThumbnails();

        QVERIFY(window.selectImage(0));
        const int fit = window.LEADImage1->zoomFactor();
        // An image of 3000 x 2250 is larger than the viewer in a 700 x 500 window, so it starts
        // scaled down to be seen whole.
        QVERIFY(fit < 100 && fit == window.LEADImage1->fitZoom());
        const QRect shown = window.LEADImage1->imageRect();
        QVERIFY(window.LEADImage1->viewport()->rect().contains(shown));
        QCOMPARE(window.StatusZoom->text(), QStringLiteral("%1%").arg(fit));

        QTest::keyClick(window.LEADImage1, Qt::Key_Plus);
        // The step of 10 is added to the fitted value as it is, without rounding: a fit of 17
        // would become 27.
        QCOMPARE(window.LEADImage1->zoomFactor(), fit + 10);
        QTest::keyClick(window.LEADImage1, Qt::Key_Down);
        // The small image fits at full size, so it starts at 100 and takes over neither the
        // previous zoom nor an enlarged fit.
        QCOMPARE(window.LEADImage1->zoomFactor(), 100); // not a speck at the last zoom
        QCOMPARE(window.StatusZoom->text(), QStringLiteral("100%"));
        // Page, colour space and resolution are left out, as this bitmap was added directly and
        // does not come from a PDF page.
        QCOMPARE(window.StatusDetails->text(), QStringLiteral("64 x 48 pixels"));

        window.ActionFitToWindow->trigger();
        QCOMPARE(window.LEADImage1->zoomFactor(), window.LEADImage1->fitZoom());
        // Fitting on request also enlarges, unlike the automatic choice for a new image.
        QVERIFY(window.LEADImage1->zoomFactor() > 100);
        window.ActionActualSize->trigger();
        QCOMPARE(window.LEADImage1->zoomFactor(), 100);
        window.ActionZoomOut->trigger();
        QCOMPARE(window.LEADImage1->zoomFactor(), 90);
    }

    void settingsAreRememberedBetweenRuns()
    {
        TempDir dir;
        {
            // The inner scope ends the first window before the second is built, as with two runs
            // of the program.
            TMainWndForm window;
            window.addThumbnail(grayBitmap(6, 4));
            window.selectImage(0);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(820, 540);
            window.Splitter->setSizes({350, 470});
            handleNextModal<ExportDialog>([&](ExportDialog *dialog) {
                dialog->setFormatCode(codeOf("TIFF8"));
                dialog->setFileName(q(dir.file("one")));
                dialog->ExportButton->click();
            });
            window.exportImages(false);
            window.setFitToPage(true);
            // The window system may apply the resize later, so the size is awaited before close();
            // otherwise an earlier size might be stored.
            QTRY_COMPARE(window.size(), QSize(820, 540));
            QVERIFY(window.close());
        }
        TMainWndForm again;
        QCOMPARE(again.lastExportFormat(), codeOf("TIFF8"));
        QVERIFY(again.fitToPage());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), QSize(820, 540));
        QCOMPARE(again.Splitter->sizes().constFirst(), 350);
        QSettings settings(QStringLiteral("Vextrel"), QStringLiteral("Vextrel"));
        // The folder of the exported file is remembered, not its name. Passing the directory
        // through QDir drops the trailing separator before the comparison.
        QCOMPARE(settings.value(QStringLiteral("folders/export")).toString(),
                 QDir(q(dir.file(""))).absolutePath());
    }
};

// Supplies main() with a QApplication, which the widgets need. Because the class with Q_OBJECT is
// declared in a source file and not in a header, the generated .moc file has to be included after
// it.
QTEST_MAIN(MainwndTest)
#include "MainwndTest.moc"
