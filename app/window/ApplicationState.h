// ApplicationState: the settings the application object holds for the
// windows: the title, whether the main window is to be shown, and the help
// file. One instance lives for the run of the window mode.
#pragma once

#include <QString>

class QWidget;

struct ApplicationState {
    QString title = QStringLiteral("Vextrel");
    // False while the splash is up; set to true once the main window is shown.
    bool showMainForm = false;
    // The main window (not owned).
    QWidget *mainForm = nullptr;
    // The help file: the executable's folder followed by "Vextrel.hlp", or the
    // bare name after the Help command.
    QString helpFile;
};

// The running application's state.
ApplicationState &applicationState();
