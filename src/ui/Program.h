#pragma once

#include <QString>

class QApplication;

namespace limentor {

// The application's name, under which the settings store and the per-user
// program folder are kept.
QString applicationName();

// What the program does to its application object before it creates the
// main window: its names and desktop entry, the Russian regional settings
// and the toolkit's Russian texts, and the message boxes as the message
// handler.
void prepareApplication(QApplication& app);

// The window icon: the installed theme's, else the program folder's logo.
void setApplicationIcon(const QString& programFolder);

} // namespace limentor
