/*
 * Feeds pdfToOpen lists of dropped paths and checks the index it returns: the first name with a
 * PDF suffix regardless of letter case, or -1 when there is none.
 */
#include "app/window/DroppedFiles.h"

#include <QTest>

class DroppedFilesTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void firstPdfNameIsOpened_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("opened");
        QTest::newRow("first pdf of three") << QStringList{"/d/b.txt", "/d/a.pdf", "/d/c.pdf"} << 1;
        QTest::newRow("upper case") << QStringList{"/d/x.PDF"} << 0;
        // The comparison covers four characters from the last dot, so .pdfx still counts as .pdf.
        QTest::newRow("four characters from the dot") << QStringList{"/d/notes.pdfx"} << 0;
        QTest::newRow("last dot counts") << QStringList{"/d/a.pdf.txt", "/d/b.Pdf"} << 1;
        QTest::newRow("no dot") << QStringList{"/d/pdf", "/d/readme"} << -1;
        // The last dot belongs to the folder here, and ".pdf/scan" also begins with .pdf, so a dot
        // before the last slash must not count.
        QTest::newRow("dot only in a folder") << QStringList{"/d/x.pdf/scan"} << -1;
        QTest::newRow("shorter than the suffix") << QStringList{"/d/a.pd"} << -1;
        QTest::newRow("nothing") << QStringList{} << -1;
    }
    void firstPdfNameIsOpened()
    {
        QFETCH(QStringList, paths);
        QFETCH(int, opened);
        QCOMPARE(pdfToOpen(paths), opened);
    }
};

QTEST_APPLESS_MAIN(DroppedFilesTest)
#include "DroppedFilesTest.moc"
