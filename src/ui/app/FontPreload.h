#pragma once

#include <future>

namespace limentor {

// Reading the system's font configuration (fontconfig parses a few dozen XML
// files) is the longest step before a window can draw its first text. The
// program starts it on a thread of its own as it starts, before the
// application object exists, and the main window waits for it before it
// builds its first text box. Where the toolkit does not use fontconfig this
// does nothing.
class FontConfigurationPreload {
public:
    FontConfigurationPreload();
    ~FontConfigurationPreload(); // waits for the reading, if still running
    FontConfigurationPreload(const FontConfigurationPreload&) = delete;
    FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;

    // Waits until the running preload, if there is one, has finished; the
    // toolkit then finds the configuration read instead of reading it again.
    static void wait();

private:
    std::future<void> m_done;
};

} // namespace limentor
