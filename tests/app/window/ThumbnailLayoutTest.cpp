/*
 * Pins the pixel arithmetic of the thumbnail grid: columns for a width, frame positions, content
 * size and the scroll position for a selection. The expected numbers follow from a step of 110
 * pixels per cell and a margin of 10, so changing either breaks most cases.
 */
#include "app/window/ThumbnailLayout.h"

#include <QTest>

using namespace ThumbnailLayout;

class ThumbnailLayoutTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    // Matches (width - 10) / 110 rounded down, but at least 1: 339 gives 329 / 110 = 2, and 340
    // gives 3.
    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -500 << 1;
        // Only whole columns with their margins: two need 230 pixels.
        QTest::newRow("one cell") << 160 << 1;
        QTest::newRow("just under two") << 229 << 1;
        QTest::newRow("two at 230") << 230 << 2;
        QTest::newRow("275") << 275 << 2;
        QTest::newRow("just under three") << 339 << 2;
        QTest::newRow("three at 340") << 340 << 3;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(columnsForWidth(width), columns);
    }

    // Row is index / columns and column is the remainder: index 7 in three columns is row 2,
    // column 1, so (10 + 110, 10 + 220).
    void framesFillRowByRow()
    {
        QCOMPARE(framePosition(0, 1), QPoint(10, 10));
        QCOMPARE(framePosition(3, 1), QPoint(10, 340));
        QCOMPARE(framePosition(1, 2), QPoint(120, 10));
        // Eleven thumbnails in two columns: the last one starts row 5.
        QCOMPARE(framePosition(10, 2), QPoint(10, 560));
        QCOMPARE(framePosition(7, 3), QPoint(120, 230));
    }

    void contentHoldsEveryFrameWithItsMargin()
    {
        QCOMPARE(contentSize(0, 2), QSize(0, 0));
        // Columns left empty take no width: one frame in three columns needs 120 pixels, not 340.
        QCOMPARE(contentSize(1, 3), QSize(120, 120));
        QCOMPARE(contentSize(11, 2), QSize(230, 670));
    }

    // A visible row leaves the position alone; a row above moves to its top, 2 * 110 = 220. A row
    // below moves up until its lower margin shows: row 5 ends at 670, and 670 - 300 = 370.
    void scrollingBringsTheSelectedRowIntoView_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing selected") << -1 << 1 << 250 << 300 << 250;
        QTest::newRow("row visible") << 1 << 1 << 0 << 300 << 0;
        QTest::newRow("row above the view") << 2 << 1 << 500 << 300 << 220;
        QTest::newRow("row below the view") << 5 << 1 << 0 << 300 << 370;
        QTest::newRow("row just fits") << 1 << 1 << 0 << 220 << 0;
        // The frame of row 1 ends at 220, so a height of 220 needs no scrolling. One pixel less
        // does, and the margin is then included: 230 - 219 = 11.
        QTest::newRow("row cut at the bottom") << 1 << 1 << 0 << 219 << 11;
        QTest::newRow("rows of two") << 9 << 2 << 0 << 300 << 260;
    }
    void scrollingBringsTheSelectedRowIntoView()
    {
        QFETCH(int, selected);
        QFETCH(int, columns);
        QFETCH(int, position);
        QFETCH(int, height);
        QFETCH(int, expected);
        QCOMPARE(scrollPositionFor(selected, columns, position, height), expected);
    }
};

QTEST_APPLESS_MAIN(ThumbnailLayoutTest)
#include "ThumbnailLayoutTest.moc"
