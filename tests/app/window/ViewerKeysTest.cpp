/*
 * Checks the viewer's keyboard rules as pure functions: a key and its modifiers become a
 * ViewerKey, which then yields either a new zoom or a new image index. The functions take the
 * current state as arguments and return the next one, so the caller keeps the state and no window
 * is needed.
 */
#include "app/window/ViewerKeys.h"

#include <QTest>

// Lets ViewerKey be stored as a test table column; it has to stand at namespace scope, before the
// first use of that column type.
Q_DECLARE_METATYPE(ViewerKey)

class ViewerKeysTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    // The keypad flag decides for digits: 8 and 2 act as the arrows printed on those keypad keys,
    // while the same digits on the main row do nothing. Plus and minus work with or without it.
    void keysMapToActions_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<ViewerKey>("action");
        QTest::newRow("plus") << int(Qt::Key_Plus) << false << ViewerKey::ZoomIn;
        QTest::newRow("plus key unshifted") << int(Qt::Key_Equal) << false << ViewerKey::ZoomIn;
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << true << ViewerKey::ZoomIn;
        QTest::newRow("minus") << int(Qt::Key_Minus) << false << ViewerKey::ZoomOut;
        QTest::newRow("keypad minus") << int(Qt::Key_Minus) << true << ViewerKey::ZoomOut;
        QTest::newRow("up") << int(Qt::Key_Up) << false << ViewerKey::Previous;
        QTest::newRow("keypad 8") << int(Qt::Key_8) << true << ViewerKey::Previous;
        QTest::newRow("down") << int(Qt::Key_Down) << false << ViewerKey::Next;
        QTest::newRow("keypad 2") << int(Qt::Key_2) << true << ViewerKey::Next;
        QTest::newRow("digit 8") << int(Qt::Key_8) << false << ViewerKey::None;
        QTest::newRow("digit 2") << int(Qt::Key_2) << false << ViewerKey::None;
        QTest::newRow("left") << int(Qt::Key_Left) << false << ViewerKey::None;
    }
    void keysMapToActions()
    {
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(ViewerKey, action);
        QCOMPARE(viewerKeyFor(key, keypad ? Qt::KeypadModifier : Qt::NoModifier), action);
    }

    void zoomStaysBetween20And500()
    {
        // More steps are taken than the range allows, so the limit itself is tested: from 400 up
        // to 500, then from 100 down to 20.
        int zoom = 400;
        for (int i = 0; i < 11; ++i)
            zoom = zoomAfter(zoom, ViewerKey::ZoomIn);
        QCOMPARE(zoom, 500);
        zoom = 100;
        for (int i = 0; i < 20; ++i)
            zoom = zoomAfter(zoom, ViewerKey::ZoomOut);
        QCOMPARE(zoom, 20);
        // A key that is not a zoom key returns the zoom unchanged.
        QCOMPARE(zoomAfter(250, ViewerKey::Next), 250);
    }

    // The result is the index to select, or -1 for no move: at an end, for a zoom key, or when
    // already on the target. A current index of -1 means no selection, from which Next picks 0
    // unless the list is empty.
    void navigationStopsAtTheEnds()
    {
        QCOMPARE(navigationTarget(2, 5, ViewerKey::Next), 3);
        QCOMPARE(navigationTarget(4, 5, ViewerKey::Next), -1);
        QCOMPARE(navigationTarget(0, 5, ViewerKey::Previous), -1);
        QCOMPARE(navigationTarget(3, 5, ViewerKey::Previous), 2);
        QCOMPARE(navigationTarget(-1, 5, ViewerKey::Next), 0);
        QCOMPARE(navigationTarget(-1, 0, ViewerKey::Next), -1);
        QCOMPARE(navigationTarget(2, 5, ViewerKey::ZoomIn), -1);
        // Home, End and a page of thumbnails, stopping at the ends.
        QCOMPARE(navigationTarget(3, 5, ViewerKey::First), 0);
        QCOMPARE(navigationTarget(0, 5, ViewerKey::First), -1);
        QCOMPARE(navigationTarget(1, 5, ViewerKey::Last), 4);
        QCOMPARE(navigationTarget(1, 20, ViewerKey::PageDown, 6), 7);
        // A page step is clamped to the list: 17 + 6 = 23 becomes 19. From 19 itself nothing would
        // change, so the answer is -1.
        QCOMPARE(navigationTarget(17, 20, ViewerKey::PageDown, 6), 19);
        QCOMPARE(navigationTarget(19, 20, ViewerKey::PageDown, 6), -1);
        QCOMPARE(navigationTarget(4, 20, ViewerKey::PageUp, 6), 0);
        // A page size of 0 still moves by one image, 4 to 3, so the key never gets stuck.
        QCOMPARE(navigationTarget(4, 20, ViewerKey::PageUp, 0), 3);
        QCOMPARE(viewerKeyFor(Qt::Key_Home, Qt::NoModifier), ViewerKey::First);
        QCOMPARE(viewerKeyFor(Qt::Key_PageDown, Qt::NoModifier), ViewerKey::PageDown);
    }
};

QTEST_APPLESS_MAIN(ViewerKeysTest)
#include "ViewerKeysTest.moc"
