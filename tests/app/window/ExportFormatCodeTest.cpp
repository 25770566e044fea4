/*
 * Checks that format codes and table rows convert both ways, with PNG24 as the result for the
 * initial code 76 and also for -1 and 32.
 */
#include "app/window/ExportFormatCode.h"

#include <QTest>

class ExportFormatCodeTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void initialCodeStandsForPng24()
    {
        QCOMPARE(initialExportFormatCode, 76);
        QCOMPARE(exportFormatForCode(76).keyword, std::string_view("PNG24"));
        QCOMPARE(exportFormatForCode(-1).keyword, std::string_view("PNG24"));
        QCOMPARE(exportFormatForCode(32).keyword, std::string_view("PNG24"));
    }

    void everyRowHasItsOwnCode()
    {
        // Addresses are compared, so two rows sharing a code would fail.
        for (const OutputFormat &row : outputFormats)
            QCOMPARE(&exportFormatForCode(exportFormatCode(row)), &row);
    }
};

QTEST_APPLESS_MAIN(ExportFormatCodeTest)
#include "ExportFormatCodeTest.moc"
