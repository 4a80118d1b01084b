#include "FontPreload.h"

#include <atomic>
#include <system_error>

#if LIMENTOR_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace limentor {

namespace {

std::atomic<FontConfigurationPreload*> running{nullptr};

} // namespace

FontConfigurationPreload::FontConfigurationPreload()
{
#if LIMENTOR_HAVE_FONTCONFIG
    try {
        m_done = std::async(std::launch::async, [] { FcInit(); });
        running = this;
    } catch (const std::system_error&) {
        // No thread to be had: the toolkit reads the configuration itself.
    }
#endif
}

FontConfigurationPreload::~FontConfigurationPreload()
{
    FontConfigurationPreload* self = this;
    running.compare_exchange_strong(self, nullptr);
    if (m_done.valid())
        m_done.wait();
}

void FontConfigurationPreload::wait()
{
    // Only the thread that made the preload asks, and it destroys it later.
    if (FontConfigurationPreload* preload = running.load(); preload && preload->m_done.valid())
        preload->m_done.wait();
}

} // namespace limentor
