/*
 * Places a help window next to a main window: to the right if it fits, else to the left, else
 * against the right screen edge, then moved or cut down to stay on the screen.
 */
#include "app/window/HelpPlacement.h"

#include <QTest>

class HelpPlacementTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void besideTheMainWindowAndOnTheScreen_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("help");
        QTest::addColumn<QRect>("placed");
        const QSize help(640, 560);
        QTest::newRow("right") << QRect(0, 50, 625, 480) << help << QRect(625, 50, 640, 560);
        // The right side would end at 1825 + 640 = 2465, past 1920, so x is 1200 - 640 = 560.
        QTest::newRow("left") << QRect(1200, 100, 625, 480) << help << QRect(560, 100, 640, 560);
        // Right would end at 2040 and left would start at -240, so x is 1920 - 640 = 1280.
        QTest::newRow("neither: right edge")
            << QRect(400, 100, 1000, 480) << help << QRect(1280, 100, 640, 560);
        // 900 + 560 passes 1080, so y becomes 1080 - 560 = 520.
        QTest::newRow("low window: moved up") << QRect(0, 900, 625, 480) << help << QRect(625, 520, 640, 560);
        QTest::newRow("above the screen") << QRect(0, -300, 625, 480) << help << QRect(625, 0, 640, 560);
        QTest::newRow("larger than the screen")
            << QRect(0, 0, 625, 480) << QSize(3000, 2000) << QRect(0, 0, 1920, 1080);
    }
    void besideTheMainWindowAndOnTheScreen()
    {
        QFETCH(QRect, main);
        QFETCH(QSize, help);
        QFETCH(QRect, placed);
        const QRect screen(0, 0, 1920, 1080);
        const QRect result = helpPlacement(main, help, screen);
        QCOMPARE(result, placed);
        QVERIFY(screen.contains(result));
    }
};

QTEST_APPLESS_MAIN(HelpPlacementTest)
#include "HelpPlacementTest.moc"
