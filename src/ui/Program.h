#pragma once

class QApplication;

namespace limentor {

// What the program does to its application object before it creates the
// main window: its names, the Russian regional settings and the toolkit's
// Russian texts, and the message boxes as the message handler.
void prepareApplication(QApplication& app);

} // namespace limentor
