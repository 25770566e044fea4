/*
 * Forwards Qt's events to QApplication and turns an exception that escapes a handler into a modal
 * error box; notify then returns false, so the event counts as unhandled and the event loop goes
 * on.
 */
#include "app/window/WindowApplication.h"

#include "app/window/ApplicationState.h"

#include <QMessageBox>

#include <exception>

WindowApplication::WindowApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool WindowApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showException(QString());
    }
    return false;
}

void WindowApplication::showException(const QString &message)
{
    QMessageBox::critical(activeWindow(), ::applicationState().title, message);
}
