#include "PageHost.h"

#include <QPushButton>

namespace limentor {

namespace {

constexpr int BarButtonWidth = 150;
constexpr int BarButtonHeight = 32;

// A bar button is 150 wide where its bar has room and gives way down to the
// width of its caption where it has not, so that a bar keeps every button
// whole in a small window.
class BarButton : public QPushButton {
public:
    BarButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setFixedHeight(BarButtonHeight);
    }
    QSize sizeHint() const override { return {qMax(BarButtonWidth, captionWidth()), BarButtonHeight}; }
    QSize minimumSizeHint() const override { return {captionWidth(), BarButtonHeight}; }

private:
    int captionWidth() const { return QPushButton::sizeHint().width(); }
};

} // namespace

QPushButton* PageHost::barButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new BarButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace limentor
