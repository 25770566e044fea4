/*
 * Splits a chosen file name with splitExportName and has exportAllName put an underscore and the
 * image index before the extension, or at the end when there is none.
 */
#include "app/window/ExportAllNames.h"

#include <QTest>

class ExportAllNamesTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void namesAreNumberedBeforeTheExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("with extension") << "/out/pic.png" << 0 << "/out/pic_0.png";
        // The last dot starts the extension, so .v2 stays in the stem.
        QTest::newRow("last dot") << "/out/pic.v2.tif" << 12 << "/out/pic.v2_12.tif";
        QTest::newRow("no dot") << "/out/pic" << 1 << "/out/pic_1";
        // Splitting at the folder's dot would give /out_2.d/pic.
        QTest::newRow("dot in a folder only") << "/out.d/pic" << 2 << "/out.d/pic_2";
        QTest::newRow("relative") << "pic.bmp" << 3 << "pic_3.bmp";
    }
    void namesAreNumberedBeforeTheExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(exportAllName(splitExportName(chosen), index), name);
    }
};

QTEST_APPLESS_MAIN(ExportAllNamesTest)
#include "ExportAllNamesTest.moc"
