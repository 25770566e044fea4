#include "app/window/StatusText.h"

#include <QIcon>
#include <QTest>

class StatusTextTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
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

    void everyActivityHasTextAndIcon()
    {
        QCOMPARE(activityText(PROGRESS_DECODING), QStringLiteral("Decoding..."));
        QCOMPARE(activityText(PROGRESS_EXPORTING), QStringLiteral("Exporting..."));
        QCOMPARE(activityText(PROGRESS_LAYING_OUT), QStringLiteral("Sorting..."));
        Q_INIT_RESOURCE(window);
        for (ProgressMode mode : {PROGRESS_DECODING, PROGRESS_EXPORTING, PROGRESS_LAYING_OUT})
            QVERIFY2(!QIcon(activityIcon(mode)).pixmap(16, 16).isNull(), qPrintable(activityIcon(mode)));
    }
};

QTEST_MAIN(StatusTextTest)
#include "StatusTextTest.moc"
