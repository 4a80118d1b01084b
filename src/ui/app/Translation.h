#pragma once

#include <QString>

class QApplication;

namespace limentor {

// Russian regional settings whatever the machine's locale: the toolkit's own
// texts from the embedded Qt translation, Russian number and date formats,
// Arial 16 pixels (or a metric-compatible substitute) as the window font.
void applyRussianRegionalSettings(QApplication& app);

// The embedded Qt translation; loading it also makes sure the resource is
// registered, which a static library does not do by itself.
QString embeddedTranslationPath();

// The short date format of the Russian regional settings, used by the date
// editors and in every stored date text.
inline constexpr const char* ShortDateFormat = "dd.MM.yyyy";

} // namespace limentor
