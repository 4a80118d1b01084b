// The charts module: the Qt Charts drawing as a plugin that the program
// loads beside its executable the first time it shows a chart.

#include "QtCharts.h"

namespace limentor {

class ChartsPlugin : public QtChartsDrawing {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LIMENTOR_CHARTS_MODULE_IID)
public:
    using QtChartsDrawing::QtChartsDrawing;
};

} // namespace limentor

#include "ChartsPlugin.moc"
