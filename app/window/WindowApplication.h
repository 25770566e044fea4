// WindowApplication: the application object of the window mode. An exception
// that escapes an event handler is shown in the application's error box
// instead of ending the program.
#pragma once

#include <QApplication>

class WindowApplication : public QApplication
{
    Q_OBJECT

  public:
    WindowApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The error box; an empty message for exceptions that carry none.
    static void showException(const QString &message);
};
