/*
 * Builds the real usage dialog and checks its fixed look, its text against the shared usageLines
 * table, and that a click ends it. Each test makes its own window, so none depends on another.
 */
#include "app/window/UsageWindow.h"

#include "app/UsageText.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

class UsageWindowTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void showsTheUsageLinesBorderless()
    {
        UsageWindow form;
        QCOMPARE(form.size(), QSize(387, 336));
        QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(form.Memo1->isReadOnly());
        const QStringList lines = form.Memo1->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 26);
        for (size_t i = 0; i < usageLines.size(); ++i)
            QCOMPARE(lines[static_cast<qsizetype>(i)],
                     QString::fromLatin1(usageLines[i].data(), qsizetype(usageLines[i].size())));
    }

    void everyLineFitsTheWindow()
    {
        UsageWindow form;
        form.show();
        // Scroll bar ranges are only final once the window is laid out; a maximum of 0 then means
        // nothing is cut off.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Memo1->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(form.Memo1->verticalScrollBar()->maximum(), 0);
    }

    void aClickOnTheTextCloses()
    {
        UsageWindow form;
        // exec() blocks, so the click is queued first and fires inside the dialog's own event
        // loop. It goes to the viewport, the child widget that receives a text edit's mouse
        // events.
        QTimer::singleShot(0, &form, [&form] {
            QTest::mouseClick(form.Memo1->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        });
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(UsageWindowTest)
#include "UsageWindowTest.moc"
