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
        // Rows that share a kit code (JPG8 and PNG8, the PSD rows and PCT1)
        // must still come back as themselves.
        for (const OutputFormat &row : outputFormats)
            QCOMPARE(&exportFormatForCode(exportFormatCode(row)), &row);
    }
};

QTEST_APPLESS_MAIN(ExportFormatCodeTest)
#include "ExportFormatCodeTest.moc"
