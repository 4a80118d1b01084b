#pragma once

#include "Charts.h"

namespace limentor {

// The charts drawn with Qt Charts: what the charts module offers, and what
// limentor-stats, which links Qt Charts itself, draws its pictures with.
class QtChartsDrawing : public QObject, public ChartsModule {
    Q_OBJECT
    Q_INTERFACES(limentor::ChartsModule)
public:
    using QObject::QObject;

    QWidget* createBlockChart(QWidget* parent) override;
    void fillBlockChart(QWidget* view, const BlockChartData& data) override;
    QImage blockChartPicture(const BlockChartData& data, const QSize& size, qreal scale) override;

    QWidget* createProgressChart(QWidget* parent) override;
    void fillProgressChart(QWidget* view, const ProgressChartData& data) override;
};

} // namespace limentor
