/*
 * Runs the help viewer, one window built on first use and shared through helpWindow(). A request
 * goes through jumpToTopic, which gets that window, resolves the file name against the program
 * folder, loads the file or an error text, and then places, shows and raises the window. The
 * current file name lives in applicationState(): showHelp resets it first, while showHelpTopic
 * uses it as it stands.
 */
#include "app/window/Help.h"

#include "app/window/ApplicationState.h"
#include "app/window/HelpPlacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

namespace
{

// The QPointer turns null by itself when the window is deleted, so openHelpWindow can test it
// without a dangling pointer.
QPointer<QTextBrowser> &helpWindow()
{
    static QPointer<QTextBrowser> window;
    return window;
}

QTextBrowser &openHelpWindow()
{
    QPointer<QTextBrowser> &window = helpWindow();
    if (!window) {
        window = new QTextBrowser;
        window->setWindowTitle(QStringLiteral("Vextrel Help"));
        window->setOpenExternalLinks(true);
        window->resize(640, 560);
        // The help window never keeps the program running after the main
        // window has closed.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        // The window has no parent to delete it, so it is deleted here, while the application
        // object still exists.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
                         [] { delete helpWindow().data(); });
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        // Closing only hides the window, since delete-on-close is not set; the next request shows
        // the same one again.
        QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    }
    return *window;
}

// Beside the main window, wholly on its screen. The window system's frame is
// not known before the window is first shown; the title bar's height is
// taken from the main window's.
void placeBesideMainWindow(QWidget &help)
{
    const QWidget *main = applicationState().mainForm;
    if (main == nullptr || !main->isVisible() || main->screen() == nullptr)
        return;
    const QRect mainFrame = main->frameGeometry();
    // What the frame adds to the client size: a main window of 800 x 600 in a frame of 808 x 630
    // gives 8 x 30. It is added for the placement and taken off again for resize, which expects
    // the size without the frame.
    const QSize frameExtra = mainFrame.size() - main->size();
    const QRect placed =
        helpPlacement(mainFrame, help.size() + frameExtra, main->screen()->availableGeometry());
    help.resize(placed.size() - frameExtra);
    help.move(placed.topLeft());
}

void jumpToTopic(const QString &helpFile)
{
    QTextBrowser &viewer = openHelpWindow();
    const QString path = resolveHelpFile(helpFile, QCoreApplication::applicationDirPath());
    const QFileInfo info(path);
    if (info.isFile() && info.isReadable()) {
        QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
        url.setFragment(QString::fromLatin1(HELP_TOPIC));
        // The file's name does not tell its type; it is always HTML.
        viewer.setSource(url, QTextDocument::HtmlResource);
    } else {
        viewer.setSource(QUrl());
        viewer.setHtml(QStringLiteral("<h2>Help is not available</h2><p>The help file <b>%1</b> could not be "
                                      "found or read.</p>")
                           .arg(path.toHtmlEscaped()));
    }
    // Only a hidden window is placed; one already open stays where the user moved it.
    if (!viewer.isVisible())
        placeBesideMainWindow(viewer);
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

} // namespace

QString resolveHelpFile(const QString &helpFile, const QString &programFolder)
{
    const QString name = helpFile.isEmpty() ? QString::fromLatin1(HELP_FILE_NAME) : helpFile;
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    // With programFolder "/opt/app", "docs/../a.hlp" becomes "/opt/app/a.hlp".
    return QDir::cleanPath(QDir(programFolder).filePath(name));
}

void showHelp()
{
    applicationState().helpFile = QString::fromLatin1(HELP_FILE_NAME);
    jumpToTopic(applicationState().helpFile);
}

void showHelpTopic()
{
    jumpToTopic(applicationState().helpFile);
}

QTextBrowser *helpViewer()
{
    return helpWindow().data();
}
