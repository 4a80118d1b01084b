#include "InterviewPage.h"

#include "InterviewGrid.h"
#include "interview/InterviewSession.h"
#include "shell/Messages.h"
#include "ui/widgets/PageHost.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace limentor {

namespace {

QFont headingFont(int pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QLabel* heading(QWidget* parent, const char* name, int pixelSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(headingFont(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The mark of an assessed block in the jump list; a block not yet assessed
// gets an empty picture of the same size, so that the labels stay aligned.
QIcon assessedIcon(bool assessed)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (assessed) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 140, 60), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{3, 8.5}, {6.5, 12}, {13, 4}};
        p.drawPolyline(tick, 3);
    }
    return QIcon(pixmap);
}

// What both grids share: a fixed check column "Выбор" 100 wide, the text
// column taking the rest, hidden id/active columns, no sorting or moving.
void setUpGrid(QTableView* grid, int checkColumn, int textColumn, const QList<int>& hidden)
{
    grid->setSortingEnabled(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(true);
    grid->setTextElideMode(Qt::ElideRight);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the grid for the next control; Space ticks the current row.
    grid->setTabKeyNavigation(false);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(checkColumn, QHeaderView::Fixed);
    header->resizeSection(checkColumn, 100);
    header->setSectionResizeMode(textColumn, QHeaderView::Stretch);
    for (int column : hidden)
        grid->setColumnHidden(column, true);
    grid->setItemDelegateForColumn(checkColumn, new CheckColumnDelegate(grid));
}

} // namespace

InterviewPage::InterviewPage(PageHost& form) : QObject(form.hostWidget()), m_form(form)
{
    setObjectName(QStringLiteral("InterviewPage"));
    m_session = new InterviewSession(form.state(), this);
    buildPage();
    bindBar();

    connect(m_session, &InterviewSession::assessmentChanged, this, &InterviewPage::showAssessment);
    connect(m_session, &InterviewSession::jumpListChanged, this, &InterviewPage::showJumpList);
    connect(m_session, &InterviewSession::jumpIndexChanged, this, &InterviewPage::showJumpIndex);
    connect(m_session, &InterviewSession::blockSetUp, this, &InterviewPage::showBlock);
    connect(m_session, &InterviewSession::assessedBlocksChanged, this, &InterviewPage::showJumpMarks);
    connect(m_session, &InterviewSession::assessmentChanged, this, &InterviewPage::showJumpMarks);

    // A move hides the central area under the busy cursor; the session ends
    // the move whatever the load did.
    m_session->setMoveHooks(
        [this] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            pnl_ques_main->hide();
        },
        [this] {
            pnl_ques_main->show();
            QApplication::restoreOverrideCursor();
        });
    m_session->setCommitHook([this] { m_temaText->commitOpenEditor(grid_tema, TopicTableModel::ColTema); });
    showAssessment(m_session->assessment());
}

InterviewPage::~InterviewPage() = default;

void InterviewPage::buildPage()
{
    QWidget* work = m_form.workArea(Page::Questions);
    auto* layout = new QVBoxLayout(work);
    layout->setContentsMargins(8, 0, 8, 4);
    layout->setSpacing(4);

    lab_main_block = heading(work, "lab_main_block", 20);
    lab_block = heading(work, "lab_block", 16);
    layout->addWidget(lab_main_block);
    layout->addWidget(lab_block);

    pnl_ques_main = new QWidget(work);
    pnl_ques_main->setObjectName(QStringLiteral("pnl_ques_main"));
    auto* mainLayout = new QVBoxLayout(pnl_ques_main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnl_ques_main, 1);

    spl_ques = new QSplitter(Qt::Vertical, pnl_ques_main);
    spl_ques->setObjectName(QStringLiteral("spl_ques"));
    spl_ques->setChildrenCollapsible(false);
    mainLayout->addWidget(spl_ques);

    // Indicators and the assessment.
    auto* top = new QWidget(spl_ques);
    top->setObjectName(QStringLiteral("pnl_ques_top"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);

    grid_ques = new QTableView(top);
    grid_ques->setObjectName(QStringLiteral("grid_ques"));
    grid_ques->setModel(m_session->dt_table());
    grid_ques->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUpGrid(grid_ques, IndicatorTableModel::ColCb, IndicatorTableModel::ColQues,
              {IndicatorTableModel::ColId, IndicatorTableModel::ColActive});
    grid_ques->horizontalHeader()->setMinimumSectionSize(100);
    grid_ques->setItemDelegateForColumn(IndicatorTableModel::ColQues, new TextColumnDelegate(3, grid_ques));
    // An indicator is ticked by a click anywhere on its row.
    new RowChecks(grid_ques, IndicatorTableModel::ColCb, true);
    // Rows are as high as their text at the column's width, so they follow it.
    connect(grid_ques->horizontalHeader(), &QHeaderView::sectionResized, grid_ques, [this](int column) {
        if (column == IndicatorTableModel::ColQues)
            grid_ques->resizeRowsToContents();
    });
    topLayout->addWidget(grid_ques, 1);

    rg_rez = new QGroupBox(QStringLiteral("Оценка педагога по пройденному блоку:"), top);
    rg_rez->setObjectName(QStringLiteral("rg_rez"));
    auto* rezLayout = new QGridLayout(rg_rez);
    rg_rez_items = new QButtonGroup(rg_rez);
    rg_rez_items->setExclusive(true);
    const QString captions[] = {QStringLiteral("Вполне владеет компетенцией"),
                                QStringLiteral("Не вполне владеет компетенцией"),
                                QStringLiteral("Не владеет компетенцией")};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(captions[i], rg_rez);
        item->setObjectName(QStringLiteral("rg_rez_%1").arg(i));
        rg_rez_items->addButton(item, i);
        rezLayout->addWidget(item, 0, i);
        rezLayout->setColumnStretch(i, 1);
    }
    // Only the user's choice is an edit (rg_rezEditing); loading sets the
    // buttons without a click.
    connect(rg_rez_items, &QButtonGroup::idClicked, this,
            [this](int id) { guarded([&] { m_session->chooseAssessment(id); }); });
    topLayout->addWidget(rg_rez);
    spl_ques->addWidget(top);

    // The topics, below the splitter.
    pnl_ques_bottom = new QWidget(spl_ques);
    pnl_ques_bottom->setObjectName(QStringLiteral("pnl_ques_bottom"));
    auto* bottomLayout = new QVBoxLayout(pnl_ques_bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(2);
    lab_tema = new QLabel(QStringLiteral("Темы для обучения:"), pnl_ques_bottom);
    lab_tema->setObjectName(QStringLiteral("lab_tema"));
    lab_tema->setFont(headingFont(16));
    bottomLayout->addWidget(lab_tema);
    grid_tema = new QTableView(pnl_ques_bottom);
    grid_tema->setObjectName(QStringLiteral("grid_tema"));
    grid_tema->setModel(m_session->dt_tema());
    grid_tema->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setUpGrid(grid_tema, TopicTableModel::ColCb, TopicTableModel::ColTema,
              {TopicTableModel::ColId, TopicTableModel::ColActive});
    grid_tema->horizontalHeader()->setSectionResizeMode(TopicTableModel::ColHours, QHeaderView::Fixed);
    grid_tema->horizontalHeader()->resizeSection(TopicTableModel::ColHours, 70);
    lab_tema->setBuddy(grid_tema);
    // The wording stays editable by typing or a double click; Space ticks.
    new RowChecks(grid_tema, TopicTableModel::ColCb, false);
    // Wrapped over up to three lines like the indicators; edited on one line.
    m_temaText = new TextColumnDelegate(3, grid_tema);
    m_temaText->setEditStartedHandler([this] { m_session->beginEdit(); });
    grid_tema->setItemDelegateForColumn(TopicTableModel::ColTema, m_temaText);
    connect(grid_tema->horizontalHeader(), &QHeaderView::sectionResized, grid_tema, [this](int column) {
        if (column == TopicTableModel::ColTema)
            grid_tema->resizeRowsToContents();
    });
    bottomLayout->addWidget(grid_tema);
    spl_ques->addWidget(pnl_ques_bottom);
    spl_ques->setStretchFactor(0, 3);
    spl_ques->setStretchFactor(1, 2);
    m_topicHeight = m_form.storedLayout().quesTopicHeight;
    connect(spl_ques, &QSplitter::splitterMoved, this, [this] {
        if (!pnl_ques_bottom->isHidden())
            m_topicHeight = pnl_ques_bottom->height();
    });

    // The reading order: the indicators, the assessment, the topics, the bar.
    QWidget* const order[] = {grid_ques,           rg_rez_items->button(0), rg_rez_items->button(1),
                              rg_rez_items->button(2), grid_tema,           m_form.BQues_back,
                              m_form.combo_ques,   m_form.BQues_stop,       m_form.BQues_next};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void InterviewPage::focusFirstField()
{
    if (!grid_ques->currentIndex().isValid())
        startAtFirstIndicator();
    grid_ques->setFocus(Qt::OtherFocusReason);
}

int InterviewPage::topicAreaHeight() const
{
    return pnl_ques_bottom->isHidden() ? m_topicHeight : pnl_ques_bottom->height();
}

void InterviewPage::setTopicAreaHeight(int height) { m_topicHeight = height; }

void InterviewPage::bindBar()
{
    for (QPushButton* button : {m_form.BQues_back, m_form.BQues_next})
        connect(button, &QPushButton::clicked, this,
                [this, button] { guarded([&] { BQues_backClick(button); }); });
    connect(m_form.BQues_stop, &QPushButton::clicked, this, [this] { guarded([this] { BQues_stopClick(); }); });
    connect(m_form.combo_ques, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_jumpSuspended)
            guarded([this] { combo_quesPropertiesChange(); });
    });
}

// ---------------------------------------------------------------- showing the session

void InterviewPage::showAssessment(int position)
{
    QAbstractButton* item = rg_rez_items->button(position);
    if (item) {
        item->setChecked(true);
    } else {
        // An exclusive group cannot clear its last button by itself.
        rg_rez_items->setExclusive(false);
        for (QAbstractButton* b : rg_rez_items->buttons())
            b->setChecked(false);
        rg_rez_items->setExclusive(true);
    }
    // Tab reaches the group at its checked button, or at the first one when
    // none is: the group keeps the Tab stop of the block shown before it
    // otherwise, where a Space would give this block that block's level.
    QAbstractButton* stop = item ? item : rg_rez_items->button(0);
    for (QAbstractButton* b : rg_rez_items->buttons())
        b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);

    // The topic area and its splitter handle are shown only for 1 and 2, the
    // area at the bottom of the central area.
    const bool shown = position > 0;
    const bool wasShown = !pnl_ques_bottom->isHidden();
    pnl_ques_bottom->setVisible(shown);
    if (QSplitterHandle* handle = spl_ques->handle(1))
        handle->setVisible(shown);
    if (shown && !wasShown) {
        const QList<int> sizes = spl_ques->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > 0 && m_topicHeight > 0) {
            // As the user left it, but never so high that the indicators go.
            const int topic = qMin(m_topicHeight, total * 4 / 5);
            spl_ques->setSizes({total - topic, topic});
        } else if (total > 0 && sizes.value(1) == 0) {
            spl_ques->setSizes({total * 3 / 5, total - total * 3 / 5});
        }
    }
}

void InterviewPage::showJumpMarks()
{
    // Marks only: the entries' texts are the block labels, compared as whole texts.
    QComboBox* combo = m_form.combo_ques;
    const QSet<int>& assessed = m_session->assessedBlocks();
    const int shownBlock = m_session->displayedBlockId();
    for (int i = 0; i < combo->count(); ++i) {
        const int block = i + 1;
        const bool onShow = block == shownBlock;
        // The block on show counts as assessed as soon as an item is chosen.
        const bool done = onShow ? m_session->assessment() >= 0 : assessed.contains(block);
        combo->setItemIcon(i, assessedIcon(done));
        QFont font = combo->font();
        font.setBold(onShow);
        combo->setItemData(i, onShow ? QVariant(font) : QVariant(), Qt::FontRole);
        QString hint = done ? QStringLiteral("Блок оценён") : QStringLiteral("Блок ещё не оценён");
        if (onShow)
            hint += QStringLiteral(", он сейчас на экране");
        combo->setItemData(i, hint, Qt::ToolTipRole);
    }
}

void InterviewPage::showJumpList()
{
    const QStringList& list = m_session->jumpList();
    QComboBox* combo = m_form.combo_ques;
    m_jumpSuspended = true;
    bool prefix = combo->count() <= list.size();
    for (int i = 0; prefix && i < combo->count(); ++i)
        prefix = combo->itemText(i) == list[i];
    if (!prefix)
        combo->clear();
    for (int i = combo->count(); i < list.size(); ++i)
        combo->addItem(list[i]);
    m_jumpSuspended = false;
    showJumpMarks();
}

void InterviewPage::showJumpIndex(int index)
{
    m_jumpSuspended = true;
    m_form.combo_ques->setCurrentIndex(index < m_form.combo_ques->count() ? index : -1);
    m_jumpSuspended = false;
}

void InterviewPage::showBlock()
{
    lab_main_block->setText(m_session->mainBlockHeading());
    lab_block->setText(m_session->blockHeading());
    m_form.BQues_back->setEnabled(m_session->backEnabled());
    m_form.BQues_next->setEnabled(m_session->nextEnabled());
}

void InterviewPage::startAtFirstIndicator()
{
    if (grid_ques->model()->rowCount() > 0)
        grid_ques->setCurrentIndex(grid_ques->model()->index(0, IndicatorTableModel::ColCb));
}

// ---------------------------------------------------------------- operations

void InterviewPage::EnterInterview(int firstBlockId)
{
    m_session->EnterInterview(firstBlockId);
    startAtFirstIndicator();
}

bool InterviewPage::saveOnClose() { return m_session->SaveInfo2(); }

void InterviewPage::BQues_backClick(QObject* sender)
{
    m_session->step(sender == m_form.BQues_next ? +1 : -1);
    // Whether by click, Enter or shortcut, the keyboard goes on with the
    // block now on show, from its first indicator.
    startAtFirstIndicator();
    grid_ques->setFocus(Qt::OtherFocusReason);
}

void InterviewPage::combo_quesPropertiesChange()
{
    m_session->jump(m_form.combo_ques->currentIndex());
    startAtFirstIndicator();
}

void InterviewPage::BQues_stopClick()
{
    if (m_session->finish() == InterviewSession::FinishOutcome::ToResults)
        m_form.enterResults();
}

} // namespace limentor
