/*
 * Checks how help file names become full paths, and how the help window loads, reports a missing
 * file, takes its place on the screen, scrolls to a topic and closes. The window tests call
 * showHelp() or showHelpTopic() and then read the outcome from the window that helpViewer()
 * returns. The two calls treat applicationState().helpFile differently: showHelp() replaces it
 * with the bare name, showHelpTopic() uses what is there. That state and the window outlive a
 * single test, so a test that calls showHelpTopic() sets the file name first.
 */
#include "app/window/Help.h"

#include "app/window/HelpPlacement.h"

#include "app/window/ApplicationState.h"
#include "app/writers/OutputFormat.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <fstream>

namespace
{

// A help file whose topic anchor lies far below the top, so that jumping to
// it has to scroll.
void writeHelpFile(const QString &path)
{
    std::ofstream out(QFile::encodeName(path).toStdString());
    out << "<html><body><h1>Contents</h1>";
    for (int i = 0; i < 200; ++i)
        out << "<p>Filler paragraph " << i << "</p>";
    out << "<h2><a name=\"Welcometopic\">Welcome</a></h2><p>Topic text.</p>";
    // Text after the topic lets the heading scroll up to the top of the view; at the very end of
    // the document the scroll bar would reach its limit sooner.
    for (int i = 0; i < 50; ++i)
        out << "<p>Trailing paragraph " << i << "</p>";
    out << "</body></html>";
}

// Anchor names are kept in the character format of text fragments, so the search goes through the
// fragments of each block.
bool hasAnchor(const QTextDocument &document, const QString &name)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return true;
    return false;
}

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT

  private slots:
    void namesResolveNextToTheProgram_data()
    {
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("bare name") << "Vextrel.hlp"
                                   << "/opt/vextrel/bin/Vextrel.hlp";
        // An empty name falls back to the program's own help file name.
        QTest::newRow("empty") << ""
                               << "/opt/vextrel/bin/Vextrel.hlp";
        // The path is cleaned as well as joined: "doc/.." cancels out, which leaves help/Other.hlp
        // below the program's directory.
        QTest::newRow("relative path") << "doc/../help/Other.hlp"
                                       << "/opt/vextrel/bin/help/Other.hlp";
        QTest::newRow("full path") << "/usr/share/vextrel/Vextrel.hlp"
                                   << "/usr/share/vextrel/Vextrel.hlp";
    }

    void namesResolveNextToTheProgram()
    {
        QFETCH(QString, helpFile);
        QFETCH(QString, resolved);
        QCOMPARE(resolveHelpFile(helpFile, QStringLiteral("/opt/vextrel/bin/")), resolved);
    }

    // The Help command switches to the bare name, which is looked up beside
    // the running program; when it is not there the help window says so.
    void helpCommandUsesTheBareNameBesideTheProgram()
    {
        const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath("Vextrel.hlp");
        // The test later writes and deletes a file at this path, so it stops here if one already
        // exists; such a file would also spoil the "could not be found" half.
        QVERIFY2(!QFile::exists(besideProgram), "no help file is expected beside the test program");
        TempDir dir;
        const QString elsewhere = QString::fromStdString(dir.file("Vextrel.hlp"));
        writeHelpFile(elsewhere);
        // This file exists, so the missing-file message below can only come from showHelp() having
        // dropped this path for the bare name.
        applicationState().helpFile = elsewhere;

        showHelp();
        QCOMPARE(applicationState().helpFile, QStringLiteral("Vextrel.hlp"));
        QTextBrowser *viewer = helpViewer();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY(viewer->toPlainText().contains(besideProgram));
        QVERIFY(viewer->toPlainText().contains("could not be found"));

        writeHelpFile(besideProgram);
        showHelp();
        // Removed before the checks, because a failing QCOMPARE leaves the function at once and
        // the leftover file would stop the next run at its first check.
        QFile::remove(besideProgram);
        QCOMPARE(viewer->source().toLocalFile(), besideProgram);
        QCOMPARE(viewer->source().fragment(), QStringLiteral("Welcometopic"));
        // The second call reuses the window of the first instead of opening another.
        QCOMPARE(helpViewer(), viewer);

        QVERIFY(QTest::qWaitForWindowActive(viewer));
        QTest::keyClick(viewer, Qt::Key_Escape);
        QVERIFY(!viewer->isVisible());
    }

    void helpOpensBesideTheMainWindow()
    {
        QWidget main;
        main.setGeometry(40, 60, 300, 200);
        main.show();
        // Frame geometry is dependable only once the window system has shown the window, and the
        // placement below is worked out from it.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        applicationState().mainForm = &main;
        showHelp();
        // The state holds a plain pointer to a local widget. It is cleared before the checks,
        // since a failing one returns early and would leave the pointer dangling.
        applicationState().mainForm = nullptr;
        QTextBrowser *viewer = helpViewer();
        QVERIFY(viewer->isVisible());
        const QRect screen = main.screen()->availableGeometry();
        QCOMPARE(viewer->frameGeometry(),
                 helpPlacement(main.frameGeometry(), viewer->frameGeometry().size(), screen));
        QVERIFY(screen.contains(viewer->frameGeometry()));
        viewer->close();
    }

    // F1 keeps the current help file and jumps to the topic in it.
    void topicJumpScrollsToTheAnchor()
    {
        TempDir dir;
        const QString path = QString::fromStdString(dir.file("Vextrel.hlp"));
        writeHelpFile(path);
        applicationState().helpFile = path;

        showHelpTopic();
        QTextBrowser *viewer = helpViewer();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        // Unlike showHelp(), the topic call must leave the configured path alone.
        QCOMPARE(applicationState().helpFile, path);
        QCOMPARE(viewer->source().toLocalFile(), path);
        QVERIFY(viewer->toPlainText().contains("Topic text."));
        // The anchor's heading is at the top of the view, not the file's start.
        QTRY_VERIFY(viewer->verticalScrollBar()->value() > 0);
        // Takes the text block drawn just inside the top left corner of the view.
        const QString topLine = viewer->cursorForPosition(QPoint(4, 4)).block().text();
        // The prefix also matches paragraphs 10 to 19 and 100 to 199, so stopping anywhere in the
        // long stretch just above the topic fails.
        QVERIFY2(!topLine.startsWith("Filler paragraph 1"), qPrintable(topLine));
        QVERIFY2(!topLine.startsWith("Contents"), qPrintable(topLine));

        // A help file gone missing is reported in the window, not as stale text.
        QFile::remove(path);
        // The path is the same as before, so this passes only if the file is looked up again and
        // the loaded document is not simply kept.
        showHelpTopic();
        QVERIFY(!viewer->toPlainText().contains("Topic text."));
        QVERIFY(viewer->toPlainText().contains(path));
    }

    // The help file shipped with the program has the topic anchor and
    // describes every output format keyword.
    void shippedHelpFileHasTheTopicAndTheFormats()
    {
        applicationState().helpFile = QStringLiteral(VEXTREL_SOURCE_DIR "/app/help/Vextrel.hlp");
        showHelpTopic();
        QTextBrowser *viewer = helpViewer();
        // Plain text carries no anchors, so this looks into the document itself.
        QVERIFY(hasAnchor(*viewer->document(), QStringLiteral("Welcometopic")));
        const QString text = viewer->toPlainText();
        // Going through the program's own format table makes a newly added format fail here until
        // the help file mentions it.
        for (const OutputFormat &format : outputFormats) {
            const QString keyword =
                QString::fromLatin1(format.keyword.data(), qsizetype(format.keyword.size()));
            QVERIFY2(text.contains(keyword), qPrintable(keyword));
        }
    }
};

// The tests use widgets, so they need the application object that QTEST_MAIN creates. The moc
// include has to follow the class, because Q_OBJECT is used in a source file.
QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
