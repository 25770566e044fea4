/*
 * Calls actionStatesFor() with combinations of two flags, a thumbnail count and an optional busy
 * flag, and checks which commands come back enabled.
 */
#include "app/window/ActionStates.h"

#include <QTest>

class ActionStatesTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void imageCommandsNeedAShownImage()
    {
        ActionStates shown = actionStatesFor(true, true, 3);
        QVERIFY(shown.copy && shown.exportImage && shown.exportAll && shown.print && shown.close);

        // The image commands need both flags, so these are the three failing pairs. The count
        // stays at 3, which keeps close enabled throughout.
        for (const ActionStates &states : {actionStatesFor(false, false, 3), actionStatesFor(true, false, 3),
                                           actionStatesFor(false, true, 3)}) {
            QVERIFY(!states.copy && !states.exportImage && !states.exportAll && !states.print);
            QVERIFY(states.close);
        }
    }

    void closeNeedsThumbnails()
    {
        const ActionStates empty = actionStatesFor(false, false, 0);
        QVERIFY(!empty.close);
        QVERIFY(empty.open && empty.pageSetup && empty.exit && empty.help && empty.visitWebSite &&
                empty.about);
    }

    void nothingCanBeUsedWhileBusy()
    {
        ActionStates none;
        none.open = none.pageSetup = none.exit = none.help = none.visitWebSite = none.about = false;
        // Busy overrides the other arguments: the fullest input and the empty one give the same
        // result.
        QVERIFY(actionStatesFor(true, true, 3, true) == none);
        QVERIFY(actionStatesFor(false, false, 0, true) == none);
    }
};

// Only a plain function is tested, so no application object is created.
QTEST_APPLESS_MAIN(ActionStatesTest)
#include "ActionStatesTest.moc"
