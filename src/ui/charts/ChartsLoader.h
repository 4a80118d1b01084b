#pragma once

#include <QString>

namespace limentor {

class ChartsModule;

// The charts module (Charts.h), loaded from beside the executable the first
// time it is asked for. Null when it cannot be loaded: chartsUnavailableText()
// then says why, and the pages show that text where the chart would be,
// everything else working as before. A module is loaded only from a file
// that no one can change who could not change the executable too, since the
// program folder may be shared.
ChartsModule* charts();
// What a page shows in place of a chart when the module is not loaded.
QString chartsUnavailableText();

// A program that links the drawing itself (limentor-stats) hands it in
// instead of having the module loaded.
void useCharts(ChartsModule* module);

// Where the module is looked for: the executable's folder, unless set.
// Setting it forgets the module loaded before (which stays in memory), so
// that the next charts() looks there; tests point it at broken modules.
QString chartsModulePath();
void setChartsModulePath(const QString& path);

} // namespace limentor
