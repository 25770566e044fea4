/*
 * Pins the window's texts as exact strings: each case calls one text function and compares the
 * whole result, so wording, spacing and punctuation all count. The table-driven tests take their
 * rows from a _data twin that Qt Test runs first; QFETCH must name the same column and type as
 * addColumn did. The last test also loads the activity icons, which needs the application object
 * that QTEST_MAIN creates.
 */
#include "app/window/StatusText.h"

#include "app/window/ImageDecoding.h"

#include <cmath>

#include <QIcon>
#include <QTest>

class StatusTextTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    // The code carries two meanings. From 0 up it is a zero-based image index shown one-based, so
    // 4 with a total of 5 reads "Image: 5 of 5"; below 0 it is a state. An index without a total
    // gives an empty text, and so does a negative code with no message, such as -9.
    void panelTextFollowsTheCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("decode error") << -4 << 5 << "Error decoding image from this file.";
        QTest::newRow("read error") << -3 << 0 << "Error reading image from this file.";
        QTest::newRow("no images") << -2 << 0 << "No raster image were found in this file.";
        QTest::newRow("empty") << -1 << 5 << "";
        QTest::newRow("first of five") << 0 << 5 << "Image: 1 of 5";
        QTest::newRow("last of five") << 4 << 5 << "Image: 5 of 5";
        QTest::newRow("no total") << 3 << 0 << "";
        QTest::newRow("unknown negative") << -9 << 5 << "";
    }
    void panelTextFollowsTheCode()
    {
        QFETCH(int, code);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(statusText(code, total), text);
    }

    // Resolutions are rounded before they are compared: 299.6 and 300.4 both become 300 and merge
    // into one number, while 300 and 150 stay apart. A zero or NaN resolution is left out, and
    // 1e300, far beyond any int, is held at 1000000000.
    void detailsNameTheImage_data()
    {
        QTest::addColumn<double>("across");
        QTest::addColumn<double>("down");
        QTest::addColumn<QString>("text");
        QTest::newRow("square") << 299.6 << 300.4 << "Page 3, 3000 x 2250 pixels, DeviceRGB, 300 dpi";
        QTest::newRow("two resolutions")
            << 300.0 << 150.0 << "Page 3, 3000 x 2250 pixels, DeviceRGB, 300 x 150 dpi";
        QTest::newRow("none") << 0.0 << 0.0 << "Page 3, 3000 x 2250 pixels, DeviceRGB";
        QTest::newRow("not a number")
            << std::nan("") << 72.0 << "Page 3, 3000 x 2250 pixels, DeviceRGB, 72 dpi";
        QTest::newRow("huge") << 1e300 << 1e300 << "Page 3, 3000 x 2250 pixels, DeviceRGB, 1000000000 dpi";
    }
    void detailsNameTheImage()
    {
        QFETCH(double, across);
        QFETCH(double, down);
        QFETCH(QString, text);
        ImageDetails details;
        // Pages count from zero here and from one in the text, so 2 prints as "Page 3".
        details.page = 2;
        details.width = 3000;
        details.height = 2250;
        details.colourSpace = QStringLiteral("DeviceRGB");
        details.horizontalDpi = across;
        details.verticalDpi = down;
        QCOMPARE(imageDetailsText(details), text);
    }

    void notesCountWhatHappened()
    {
        QCOMPARE(stoppedListText(4, 40), QStringLiteral("List stopped at page 5 of 40."));
        QCOMPARE(skippedImagesText({}), QString());
        // A reason with a count of 0 reads like an empty list: no text at all.
        QCOMPARE(skippedImagesText({{QStringLiteral("too large"), 0}}), QString());
        QCOMPARE(skippedImagesText({{QStringLiteral("damaged"), 1}}),
                 QStringLiteral("1 image could not be shown: damaged (1)."));
        // The leading number is the sum of the counts, 2 + 1 = 3, and that sum picks singular or
        // plural.
        QCOMPARE(skippedImagesText({{QStringLiteral("damaged"), 2}, {QStringLiteral("too large"), 1}}),
                 QStringLiteral("3 images could not be shown: damaged (2), too large (1)."));
        QCOMPARE(exportResultText(60, 60, false), QStringLiteral("60 images written."));
        QCOMPARE(exportResultText(12, 60, true), QStringLiteral("Export stopped: 12 of 60 images written."));
        QCOMPARE(zoomText(37), QStringLiteral("37%"));
    }

    void everyActivityHasTextAndIcon()
    {
        QCOMPARE(activityText(PROGRESS_DECODING), QStringLiteral("Decoding..."));
        QCOMPARE(activityText(PROGRESS_EXPORTING), QStringLiteral("Exporting..."));
        QCOMPARE(activityText(PROGRESS_LAYING_OUT), QStringLiteral("Sorting..."));
        // Qt resources linked in from a static library are not registered by themselves; without
        // this call the icon paths could find nothing.
        Q_INIT_RESOURCE(window);
        // A QIcon made from a missing path raises no error, so only asking for a pixmap shows
        // whether the image is there.
        for (ProgressMode mode : {PROGRESS_DECODING, PROGRESS_EXPORTING, PROGRESS_LAYING_OUT})
            QVERIFY2(!QIcon(activityIcon(mode)).pixmap(16, 16).isNull(), qPrintable(activityIcon(mode)));
    }
};

QTEST_MAIN(StatusTextTest)
#include "StatusTextTest.moc"
