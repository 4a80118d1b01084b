#pragma once

class QApplication;

namespace limentor {

// What the program sets on its application object before the main window
// opens: its name, the Russian regional settings and the message boxes.
//
// No display name is set: the windowing system would append it to the title
// of every window ("Внимание — Лиментор"), whereas each box carries exactly
// the title of its kind and the main window the application title.
void setUpApplication(QApplication& app);

} // namespace limentor
