#include "WindowRules.h"

#include <algorithm>

#include "WinRegistryUnit.h"
#include "data/Xml.h"

namespace limentor {

namespace {
const QString Section = QStringLiteral("Norvelle");

int readInt(const char* name)
{
    QString text;
    ReadSetting(1, Section, QString::fromLatin1(name), text);
    int value = 0;
    return xml::tryStrictInt(text, value) ? value : 0; // an empty text counts as 0
}
} // namespace

StoredGeometry readStoredGeometry()
{
    StoredGeometry g;
    if (readInt("FullScreen") == 1) {
        g.mode = StoredGeometry::Mode::Maximized;
        return g;
    }
    g.width = readInt("FormWidth");
    if (g.width <= 0)
        return g;
    g.mode = StoredGeometry::Mode::Applied;
    g.top = readInt("FormTop");
    g.left = readInt("FormLeft");
    g.height = readInt("FormHeight");
    return g;
}

void storeGeometry(bool maximized, const QRect& frame)
{
    WriteSetting(1, Section, QStringLiteral("FullScreen"), maximized ? QStringLiteral("1") : QStringLiteral("0"));
    WriteSetting(1, Section, QStringLiteral("FormWidth"), QString::number(frame.width()));
    WriteSetting(1, Section, QStringLiteral("FormTop"), QString::number(frame.top()));
    WriteSetting(1, Section, QStringLiteral("FormLeft"), QString::number(frame.left()));
    WriteSetting(1, Section, QStringLiteral("FormHeight"), QString::number(frame.height()));
}

StoredLayout readStoredLayout()
{
    StoredLayout layout;
    layout.helpFolded = readInt("HelpFolded") == 1;
    layout.rezLeftWidth = qMax(0, readInt("RezLeftWidth"));
    layout.quesTopicHeight = qMax(0, readInt("QuesTopicHeight"));
    layout.analizListWidth = qMax(0, readInt("AnalizListWidth"));
    return layout;
}

void storeLayout(const StoredLayout& layout)
{
    WriteSetting(1, Section, QStringLiteral("HelpFolded"), layout.helpFolded ? QStringLiteral("1") : QStringLiteral("0"));
    if (layout.rezLeftWidth > 0)
        WriteSetting(1, Section, QStringLiteral("RezLeftWidth"), QString::number(layout.rezLeftWidth));
    if (layout.quesTopicHeight > 0)
        WriteSetting(1, Section, QStringLiteral("QuesTopicHeight"), QString::number(layout.quesTopicHeight));
    if (layout.analizListWidth > 0)
        WriteSetting(1, Section, QStringLiteral("AnalizListWidth"), QString::number(layout.analizListWidth));
}

QRect fitFrame(const QRect& frame, const QRect& available, const QSize& minimumFrame)
{
    if (!available.isValid())
        return frame;
    QRect fitted = frame;
    fitted.setWidth(std::max(minimumFrame.width(), std::min(frame.width(), available.width())));
    fitted.setHeight(std::max(minimumFrame.height(), std::min(frame.height(), available.height())));
    // Right and bottom edges in first, then the left and top ones, which
    // win: the title bar must stay where it can be taken.
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

CloseOutcome decideClose(bool resultsUnsaved)
{
    if (!resultsUnsaved)
        return CloseOutcome::Close;
    switch (showMessage(LoadLangString(35, 1049), MsgKind::Confirmation, Buttons::YesNoCancel)) {
    case Answer::Yes: return CloseOutcome::SaveThenClose;
    case Answer::No: return CloseOutcome::Close;
    default: return CloseOutcome::Stay;
    }
}

} // namespace limentor
