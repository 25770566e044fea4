/*
 * Sets up the application object and the shared ApplicationState, builds a window on the stack and
 * stays in its event loop until that ends. Window mode lends the main form's address to the state
 * and clears it on the way out, with or without an exception. Both functions return 0.
 */
#include "app/window/WindowMode.h"

#include "app/window/About.h"
#include "app/window/ApplicationState.h"
#include "app/window/Mainwnd.h"
#include "app/window/UsageWindow.h"
#include "app/window/WindowApplication.h"

#include <QDir>
#include <QIcon>

#include <cstdlib>
#include <exception>

namespace
{

// The file given by the caller, else VEXTREL_OPEN=<path> (for looking at the
// window without clicking, as scripts/screenshot.sh does).
QString fileToOpenAtStart(const char *fileToOpen)
{
    // A path from the caller wins even when it is empty; runWindowMode then opens nothing.
    const char *path = fileToOpen != nullptr ? fileToOpen : std::getenv("VEXTREL_OPEN");
    return path != nullptr ? QString::fromLocal8Bit(path) : QString();
}

} // namespace

int runWindowMode(int argc, char **argv, const char *fileToOpen)
{
    // Stays outside the try block, so the application object still exists when a handler below
    // shows its error box.
    WindowApplication application(argc, argv);
    ApplicationState &state = applicationState();
    try {
        state.showMainForm = false;
        state.title = QStringLiteral("Vextrel");
        QCoreApplication::setApplicationName(state.title);

        TMainWndForm mainForm;
        state.mainForm = &mainForm;
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vextrel.svg")));
        const QString openAtStart = fileToOpenAtStart(fileToOpen);
        if (!openAtStart.isEmpty())
            mainForm.openOnFirstShow(openAtStart);

        mainForm.aboutForm().showSplash();
        state.helpFile = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Vextrel.hlp"));
        QApplication::exec();
        state.mainForm = nullptr;
    } catch (const std::exception &error) {
        // Unwinding has already destroyed mainForm, so the pointer is cleared before the error box
        // runs an event loop.
        state.mainForm = nullptr;
        WindowApplication::showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        state.mainForm = nullptr;
        WindowApplication::showException(QString());
    }
    return 0;
}

int showUsageWindow(int argc, char **argv)
{
    WindowApplication application(argc, argv);
    applicationState().title = QStringLiteral("Vextrel");
    UsageWindow form;
    form.exec();
    return 0;
}
