/*
 * Runs exportFileName on typed names for a format looked up by keyword and compares the resulting
 * name. A known image extension is kept when it suits the format and replaced when it does not;
 * other endings count as part of the name and get the format's extension appended. Names without a
 * file part come back unchanged.
 */
#include "app/window/ExportFileName.h"

#include <QTest>

class ExportFileNameTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void extensionFollowsTheFormat_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << "/out/one"
                              << "PNG24"
                              << "/out/one.png";
        QTest::newRow("other image format") << "/out/three.png"
                                            << "JPG24"
                                            << "/out/three.jpg";
        QTest::newRow("same, upper case") << "/out/SCAN.PNG"
                                          << "PNG8"
                                          << "/out/SCAN.PNG";
        // Both .jpeg and .jpg suit JPEG, so the user's spelling stays.
        QTest::newRow("other spelling") << "/out/photo.jpeg"
                                        << "JPG8"
                                        << "/out/photo.jpeg";
        QTest::newRow("tiff") << "/out/a.tiff"
                              << "TIFF24"
                              << "/out/a.tiff";
        // .gif is recognised as an image extension, so it is replaced; otherwise the result would
        // be a.gif.bmp.
        QTest::newRow("format we do not write") << "/out/a.gif"
                                                << "BMP8"
                                                << "/out/a.bmp";
        QTest::newRow("not an image extension") << "/out/scan.v2"
                                                << "TGA32"
                                                << "/out/scan.v2.tga";
        // The bare dot is used up, not doubled into pic..pcx.
        QTest::newRow("trailing dot") << "/out/pic."
                                      << "PCX8"
                                      << "/out/pic.pcx";
        QTest::newRow("dot in the folder only") << "/out.d/pic"
                                                << "PSD8"
                                                << "/out.d/pic.psd";
        // A leading dot starts the name, not an extension, so .pic is kept whole and .png follows
        // it.
        QTest::newRow("hidden file") << "/out/.pic"
                                     << "PNG24"
                                     << "/out/.pic.png";
        QTest::newRow("relative") << "pic"
                                  << "PCT8"
                                  << "pic.pct";
        // Nothing follows the slash, so there is no name to extend; adding the extension would
        // create a hidden file /out/.png.
        QTest::newRow("folder") << "/out/"
                                << "PNG24"
                                << "/out/";
        QTest::newRow("empty") << ""
                               << "PNG24"
                               << "";
    }
    void extensionFollowsTheFormat()
    {
        QFETCH(QString, typed);
        QFETCH(QString, keyword);
        QFETCH(QString, written);
        const OutputFormat *format = findOutputFormat(keyword.toStdString());
        // A keyword that is not in the table stops the row here, before format is dereferenced.
        QVERIFY(format != nullptr);
        QCOMPARE(exportFileName(typed, *format), written);
    }
};

QTEST_APPLESS_MAIN(ExportFileNameTest)
#include "ExportFileNameTest.moc"
