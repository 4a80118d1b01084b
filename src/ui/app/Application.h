#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class QWidget;

namespace limentor {

class TMainForm;

// What the program sets on its application object before the main window
// opens: its name, the Russian regional settings and the message boxes.
//
// No display name is set: the windowing system would append it to the title
// of every window ("Внимание — Лиментор"), whereas each box carries exactly
// the title of its kind and the main window the application title.
void setUpApplication(QApplication& app);

// Opens the main window as the program starts: chooses and fills the program
// folder for the executable's folder, builds the window and shows it. What
// the first frame does not need (the window icon) follows that frame.
// Problems with the program folder are added to folderErrors, for the caller
// to report once the window is up.
std::unique_ptr<TMainForm> openMainWindow(const QString& executableFolder, QStringList& folderErrors);

// The program's start: opens the main window as openMainWindow does, then
// warns about the program folder, naming each failure, only when one failed.
// An unknown (empty) executable folder is refused with an error instead:
// nothing is opened, copied or written, and the result is null.
std::unique_ptr<TMainForm> startMainWindow(const QString& executableFolder);

// The program's start from the executable's folder as the system names it
// (runningExecutableFolder). A name that the toolkit's file names cannot hold
// is refused: an error shows it with its odd bytes escaped, also on the
// error output for a start from a terminal, and nothing is opened, copied or
// written; the result is null and the program ends. Otherwise as startMainWindow.
std::unique_ptr<TMainForm> startProgram(const QByteArray& executableFolder);

// Runs work once, just after the top-level window has drawn its first frame;
// or after a short while when no frame comes (a window that starts
// minimised). Called before the window is shown.
void afterFirstFrame(QWidget* window, std::function<void()> work);

} // namespace limentor
