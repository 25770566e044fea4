/*
 * Checks two ways of placing an image on a page, then prints to PDF files. printRectangle keeps
 * the image's own size and squeezes a side where it exceeds the page; fitToPageRectangle scales
 * both sides by one factor until the page is filled in one direction. Both centre the result and
 * round fractions down. printImage returns false when it cannot print.
 */
#include "app/window/ImagePrinting.h"

#include "support/TempDir.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTest>

class ImagePrintingTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void imageIsCentredAndSqueezedOnlyWhereLarger_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRect>("placed");
        // Centred by half the free space: (4800 - 1000) / 2 = 1900 and (6600 - 500) / 2 = 3050.
        QTest::newRow("fits") << QSize(1000, 500) << QSize(4800, 6600) << QRect(1900, 3050, 1000, 500);
        // The width is cut from 6000 to 4800 while the height stays 500, so the proportions
        // change.
        QTest::newRow("too wide") << QSize(6000, 500) << QSize(4800, 6600) << QRect(0, 3050, 4800, 500);
        QTest::newRow("too high") << QSize(100, 9000) << QSize(4800, 6600) << QRect(2350, 0, 100, 6600);
        QTest::newRow("too large") << QSize(9000, 9000) << QSize(4800, 6600) << QRect(0, 0, 4800, 6600);
        // Odd margins round down: 11 / 2 gives 5 and 9 / 2 gives 4.
        QTest::newRow("odd difference") << QSize(10, 11) << QSize(21, 20) << QRect(5, 4, 10, 11);
        QTest::newRow("exact") << QSize(4800, 6600) << QSize(4800, 6600) << QRect(0, 0, 4800, 6600);
    }
    void imageIsCentredAndSqueezedOnlyWhereLarger()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, page);
        QFETCH(QRect, placed);
        QCOMPARE(printRectangle(image, page), placed);
    }

    void fitToPageKeepsTheProportions_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRect>("placed");
        // 800 x 600 at 1200 dpi on A4: the whole width instead of a 17 mm stamp.
        QTest::newRow("small, enlarged")
            << QSize(800, 600) << QSize(9921, 14031) << QRect(0, 3295, 9921, 7440);
        // The height sets the factor 6600 / 9000, so the width 100 becomes 73 and x is (4800 - 73)
        // / 2 = 2363.
        QTest::newRow("too high") << QSize(100, 9000) << QSize(4800, 6600) << QRect(2363, 0, 73, 6600);
        QTest::newRow("exact") << QSize(4800, 6600) << QSize(4800, 6600) << QRect(0, 0, 4800, 6600);
        // A page without area gives an empty rectangle.
        QTest::newRow("empty page") << QSize(10, 10) << QSize(0, 0) << QRect();
    }
    void fitToPageKeepsTheProportions()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, page);
        QFETCH(QRect, placed);
        QCOMPARE(fitToPageRectangle(image, page), placed);
    }

    void printsOnePage()
    {
        TempDir dir;
        const QString output = QString::fromStdString(dir.file("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(printImage(printer, image));
        // The file is looked at right after the call, so printImage must have finished the
        // document before it returns.
        QVERIFY(QFileInfo(output).size() > 0);

        QVERIFY(!printImage(printer, QImage()));
    }

    void unwritableOutputIsAnError()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the output cannot be written and printImage has to report
        // it.
        printer.setOutputFileName(QStringLiteral("/nonexistent-folder/printed.pdf"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(!printImage(printer, image));
    }
};

QTEST_MAIN(ImagePrintingTest)
#include "ImagePrintingTest.moc"
