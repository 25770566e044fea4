// Help: the help file and the window that shows it. The help file is an HTML
// text; the help window shows it scrolled to a topic anchor.
#pragma once

#include <QString>

class QTextBrowser;

// The help file's name, without a folder.
inline constexpr char HELP_FILE_NAME[] = "Vextrel.hlp";
// The anchor of the topic the help window opens at.
inline constexpr char HELP_TOPIC[] = "Welcometopic";

// The Help command: makes the bare help file name the current help file (from
// then on F1 uses it too) and shows its welcome topic.
void showHelp();

// F1: shows the welcome topic of the current help file.
void showHelpTopic();

// The file a help file name stands for: a name with a full path stays as it
// is; a bare name or a relative path is taken from programFolder (the folder
// of the running executable). An empty name stands for HELP_FILE_NAME.
QString resolveHelpFile(const QString &helpFile, const QString &programFolder);

// The viewer of the help window, or null before help was first shown. There
// is one help window for the whole run.
QTextBrowser *helpViewer();
