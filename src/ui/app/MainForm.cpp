#include "MainForm.h"

#include "ButtonKeys.h"
#include "FontPreload.h"
#include "shell/Messages.h"
#include "shell/WindowRules.h"
#include "ui/card/InfoPage.h"
#include "ui/interview/InterviewPage.h"
#include "ui/results/ResultsPage.h"
#include "ui/statistics/StatisticsPage.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Platform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace limentor {

namespace {

constexpr int BarHeight = 38;
constexpr int InfoBoxWidth = 796;
constexpr int InfoBoxHeight = 226;
constexpr int InfoBoxTop = 264;
// Between the folded instructions' strip and the teacher's box.
constexpr int InfoBoxGapFolded = 16;

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    return font;
}

// A chevron pointing up (fold the instructions away) or down (show them).
QIcon chevronIcon(bool up)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF down[] = {{3.5, 6}, {8, 10.5}, {12.5, 6}};
    const QPointF upward[] = {{3.5, 10}, {8, 5.5}, {12.5, 10}};
    p.drawPolyline(up ? upward : down, 3);
    return QIcon(pixmap);
}

QString helpKeyText() { return QKeySequence(Qt::Key_F1).toString(QKeySequence::NativeText); }

QFrame* bar(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFixedHeight(BarHeight);
    frame->setFrameShape(QFrame::NoFrame);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(6);
    frame->hide();
    return frame;
}

// Hands a read document to its box. The box lays a new document out three
// times on the way (taking it, its text options, its width); with no page
// size yet the first two are skipped, and only the one at the box's width is made.
void showDocument(QTextEdit* box, QTextDocument* doc)
{
    doc->setParent(box);
    doc->setPageSize(QSizeF(0, 0));
    box->setDocument(doc);
}

void setTiledBackground(QTextEdit* box, const QPixmap& tile)
{
    QPalette palette = box->viewport()->palette();
    palette.setBrush(QPalette::Base, QBrush(tile));
    box->viewport()->setPalette(palette);
    box->viewport()->setAutoFillBackground(true);
}

} // namespace

TMainForm::TMainForm(const QString& programFolder, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    m_state.programFolder = QDir::toNativeSeparators(QDir::cleanPath(programFolder));
    // The start-up files are read and decoded while the window is built.
    std::future<StartupFiles> files = loadStartupFilesInBackground(m_state.programFolder);
    // The instruction box is the first widget to lay out text.
    FontConfigurationPreload::wait();
    setFont(windowFont());
    setMinimumSize(MinWindowWidth, MinWindowHeight);
    m_layout = readStoredLayout();
    // Without stored geometry the window opens at a comfortable size rather
    // than squeezed to its minimum; the windowing system places it.
    // The frame counts too: a window as high as the screen would have its
    // title bar and its bottom buttons off it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QMargins frame = windowFrame();
        const QSize area = screen->availableSize().shrunkBy(frame);
        const QSize wanted = preferredSize();
        resize(qMax(MinWindowWidth, qMin(wanted.width(), area.width())),
               qMax(MinWindowHeight, qMin(wanted.height(), area.height())));
    }
    buildFrame();
    new EnterPressesButtons(this);
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, [this] { setHelpFolded(!helpFolded()); });

    // Only what the first page needs; the others are built when first
    // needed, with what start-up loading read for them.
    m_info = new InfoPage(*this);

    FormCreate(files.get());
}

TMainForm::~TMainForm() = default;

QSize TMainForm::preferredSize() { return {qMax(1120, ResultsPage::wholePlanWidth()), 820}; }

InterviewPage* TMainForm::interview()
{
    if (!m_interview)
        m_interview = new InterviewPage(*this);
    return m_interview;
}

ResultsPage* TMainForm::results()
{
    if (!m_results)
        m_results = new ResultsPage(*this);
    return m_results;
}

StatisticsPage* TMainForm::statistics()
{
    if (!m_statistics) {
        m_statistics = new StatisticsPage(*this);
        m_statistics->setSchoolList(m_later.schools);
        m_statistics->setSchoolText(m_later.school);
    }
    return m_statistics;
}

QString TMainForm::cardFile() const { return m_info->loadedFile(); }

results::PrintTexts TMainForm::cardPrintTexts() const
{
    const InfoPage::PrintTexts t = m_info->printTexts();
    return {t.fio, t.discipline, t.dtNow, t.dtNext, t.school, t.area};
}

bool TMainForm::cardHasResults() const { return m_info->resultsShown(); }

void TMainForm::cardRulesChanged() { m_info->nomerPropertiesChange(); }

void TMainForm::enterInterview(int firstBlockId) { interview()->EnterInterview(firstBlockId); }

void TMainForm::enterResults(PageOrigin origin) { results()->enterResults(origin); }

void TMainForm::enterStatistics() { statistics()->BAnalizClick(); }

void TMainForm::returnToStatistics() { statistics()->returnFromDetail(); }

bool TMainForm::saveResultsEdits()
{
    // A plan never built holds no edits.
    return !m_results || !m_results->hasUnsavedEdits() || m_results->BOkClick();
}

void TMainForm::setResultsFormLists(const QList<TeacherFile::FormEntry>& education,
                                    const QList<TeacherFile::FormEntry>& result)
{
    results()->setFormLists(education, result);
}

bool TMainForm::resultsUnsaved()
{
    // BOk, on the frame's results bar, is enabled exactly while the results
    // page holds unsaved edits; the page is not built for asking otherwise.
    return BOk->isEnabled() && results()->hasUnsavedEdits();
}

bool TMainForm::pageBuilt(Page page) const
{
    switch (page) {
    case Page::Info: return m_info != nullptr;
    case Page::Questions: return m_interview != nullptr;
    case Page::Results: return m_results != nullptr;
    case Page::Analiz: return m_statistics != nullptr;
    }
    return false;
}

QString TMainForm::closeWithoutSavingQuestion() { return QStringLiteral("Закрыть без сохранения?"); }

QString TMainForm::developerSite() { return QStringLiteral("https://velmora.example/limentor"); }

QWidget* TMainForm::buildPage(int index)
{
    static const char* const pageNames[] = {"tab_0_info", "tab_1_questions", "tab_2_results", "tab_3_analiz"};
    auto* page = new QWidget(pc);
    page->setObjectName(QString::fromLatin1(pageNames[index]));
    pc->addWidget(page);
    return page;
}

void TMainForm::buildPageFrame(int index)
{
    if (m_frameBuilt[index])
        return;
    m_frameBuilt[index] = true;
    QWidget* const pages[] = {tab_0_info, tab_1_questions, tab_2_results, tab_3_analiz};
    PictureBox** const logos[] = {&img_back_1, &img_back_2, &img_back_3, &img_back_4};
    QTextEdit** const texts[] = {&re_instr_1, &re_instr_2, &re_instr_3, &re_instr_4};
    QWidget* page = pages[index];

    const bool first = index == 0;
    const int logoSize = first ? 200 : 100;
    const int textHeight = first ? 200 : 140;

    auto* logo = new PictureBox(page);
    *logos[index] = logo;
    logo->setObjectName(QStringLiteral("img_back_%1").arg(index + 1));
    logo->setFixedSize(logoSize, logoSize);
    logo->setAlignment(Qt::AlignCenter);

    auto* instructions = new QTextEdit(page);
    *texts[index] = instructions;
    instructions->setObjectName(QStringLiteral("re_instr_%1").arg(index + 1));
    instructions->setReadOnly(true);
    instructions->setFrameShape(QFrame::NoFrame);
    instructions->setFixedHeight(textHeight);
    // Narrower than its first size only in the smallest windows, beside the
    // button that folds it.
    instructions->setMinimumWidth(first ? 600 : 700);
    instructions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    instructions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    instructions->setFont(windowFont());

    // Folds the logo and the instructions away, leaving this button alone
    // in a thin strip; F1 does the same from anywhere in the window.
    auto* fold = new QToolButton(page);
    m_helpButtons[index] = fold;
    fold->setObjectName(QStringLiteral("BHelp_%1").arg(index + 1));
    fold->setAutoRaise(true);
    fold->setFocusPolicy(Qt::NoFocus);
    fold->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(fold, &QToolButton::clicked, this, [this] { setHelpFolded(!helpFolded()); });
    // Keyboard users reach the page's fields first, and F1 folds the text.
    instructions->setFocusPolicy(Qt::ClickFocus);
    // Laid out at about its final width from the start: a text set while the
    // box still has a new widget's tiny size is wrapped line by line for
    // nothing, then again when the window shows.
    showHelpState(index);
    instructions->resize(qMax(instructions->minimumWidth(), width() - logoSize - fold->sizeHint().width() - 2),
                         textHeight);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(logo, 0, Qt::AlignTop);
    top->addWidget(instructions, 1, Qt::AlignTop);
    top->addSpacing(2);
    top->addWidget(fold, 0, Qt::AlignTop | Qt::AlignRight);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(first ? 0 : 146 - textHeight);
    layout->addLayout(top);
    showHelpState(index); // the page's spacing, now that it has its layout

    if (first)
        return;
    auto* work = new QWidget(page);
    work->setObjectName(QStringLiteral("work_%1").arg(index));
    layout->addWidget(work, 1);
    m_work[index] = work;

    // What start-up loading read for this page.
    if (!m_later.background.isNull())
        setTiledBackground(instructions, m_later.background);
    if (std::unique_ptr<QTextDocument>& doc = m_later.instructions[index])
        showDocument(instructions, doc.release());
    if (!m_later.logo.isNull())
        logo->setPicture(m_later.logo);
}

void TMainForm::buildFrame()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pc = new QStackedWidget(central);
    pc->setObjectName(QStringLiteral("pc"));
    layout->addWidget(pc, 1);

    tab_0_info = buildPage(0);
    tab_1_questions = buildPage(1);
    tab_2_results = buildPage(2);
    tab_3_analiz = buildPage(3);
    buildPageFrame(0);

    // Page 0: the teacher's box, kept centred by hand, and the bottom row.
    m_work[0] = tab_0_info;
    gb_info = new QGroupBox(QStringLiteral("Информация:"), tab_0_info);
    gb_info->setObjectName(QStringLiteral("gb_info"));
    gb_info->setGeometry(0, infoBoxTop(), InfoBoxWidth, InfoBoxHeight);

    img_dev = new ClickableLabel(tab_0_info);
    img_dev->setObjectName(QStringLiteral("img_dev"));
    img_dev->setFixedSize(123, 46);
    img_dev->setCursor(Qt::PointingHandCursor);
    img_dev->setToolTip(QStringLiteral("На сайт разработчика"));
    img_dev->setAlignment(Qt::AlignCenter);
    connect(img_dev, &ClickableLabel::clicked, this, [this] { guarded([this] { img_devClick(); }); });

    BNew = barButton(tab_0_info, "BNew", QStringLiteral("Новый педагог"));
    BCancel2 = barButton(tab_0_info, "BCancel2", QStringLiteral("Закрыть"));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    bottom->addWidget(img_dev, 0, Qt::AlignBottom);
    bottom->addStretch(1);
    bottom->addWidget(BNew, 0, Qt::AlignBottom);
    bottom->addWidget(BCancel2, 0, Qt::AlignBottom);
    auto* pageLayout = static_cast<QVBoxLayout*>(tab_0_info->layout());
    pageLayout->addStretch(1);
    pageLayout->addLayout(bottom);

    buildBars(central);
    setCentralWidget(central);

    connect(BNew, &QPushButton::clicked, this, [this] { guarded([this] { m_info->BNewClick(); }); });
    for (QPushButton* b : {BCancel, BCancel2, BCancel3})
        connect(b, &QPushButton::clicked, this, [this] { guarded([this] { BCancelClick(); }); });
    for (QPushButton* b : {BBack, BBack1})
        connect(b, &QPushButton::clicked, this, [this, b] { guarded([this, b] { BBackClick(b); }); });
}

void TMainForm::buildBars(QWidget* central)
{
    auto* layout = static_cast<QVBoxLayout*>(central->layout());

    pnl_ques = bar(central, "pnl_ques");
    BQues_back = barButton(pnl_ques, "BQues_back", QStringLiteral("Назад"));
    combo_ques = new ComboBox(pnl_ques);
    combo_ques->setObjectName(QStringLiteral("combo_ques"));
    combo_ques->setEditable(false);
    combo_ques->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_ques->setMinimumContentsLength(10);
    BQues_stop = barButton(pnl_ques, "BQues_stop", QStringLiteral("Завершить"));
    BQues_next = barButton(pnl_ques, "BQues_next", QStringLiteral("Далее"));
    // One hand on the keyboard moves through the blocks; the hint names the key.
    const std::pair<QPushButton*, QKeySequence> steps[] = {
        {BQues_back, QKeySequence(Qt::ALT | Qt::Key_Left)},
        {BQues_next, QKeySequence(Qt::ALT | Qt::Key_Right)},
    };
    for (const auto& [button, keys] : steps) {
        button->setShortcut(keys);
        button->setToolTip(QStringLiteral("%1 (%2)")
                               .arg(button == BQues_next ? QStringLiteral("Следующий блок")
                                                         : QStringLiteral("Предыдущий блок"),
                                    keys.toString(QKeySequence::NativeText)));
    }
    auto* ql = static_cast<QHBoxLayout*>(pnl_ques->layout());
    ql->addWidget(BQues_back);
    ql->addWidget(combo_ques, 1);
    ql->addWidget(BQues_stop);
    ql->addWidget(BQues_next);

    pnl_rez = bar(central, "pnl_rez");
    BBack = barButton(pnl_rez, "BBack", QStringLiteral("В начало"), QStringLiteral("На первую страницу"));
    BCopy = barButton(pnl_rez, "BCopy", QStringLiteral("Копировать"),
                      QStringLiteral("Копировать отмеченные показатели в буфер обмена"));
    rez_combo = new ComboBox(pnl_rez);
    rez_combo->setObjectName(QStringLiteral("rez_combo"));
    rez_combo->setEditable(false);
    rez_combo->setMaximumWidth(150);
    rez_combo->setMinimumWidth(130);
    BProgress = barButton(pnl_rez, "BProgress", QStringLiteral("Динамика"),
                          QStringLiteral("Как менялись оценки блоков от собеседования к собеседованию"));
    // Pressed in while the page shows the teacher's progress instead of the plan.
    BProgress->setCheckable(true);
    BOk = barButton(pnl_rez, "BOk", QStringLiteral("Сохранить"));
    BOk->setEnabled(false);
    BRez_report = barButton(pnl_rez, "BRez_report", QStringLiteral("Отчёт…"),
                            QStringLiteral("Отчёт педагога в формате Word (.docx) или PDF"));
    BPrint = barButton(pnl_rez, "BPrint", QStringLiteral("Печать"), QStringLiteral("Печать документа в шаблон"));
    BCancel = barButton(pnl_rez, "BCancel", QStringLiteral("Закрыть"));
    auto* rl = static_cast<QHBoxLayout*>(pnl_rez->layout());
    rl->addWidget(BBack);
    rl->addWidget(BCopy);
    rl->addWidget(rez_combo, 1);
    rl->addWidget(BProgress);
    rl->addStretch(1);
    rl->addWidget(BOk);
    rl->addWidget(BRez_report);
    rl->addWidget(BPrint);
    rl->addWidget(BCancel);

    pnl_analiz = bar(central, "pnl_analiz");
    BBack1 = barButton(pnl_analiz, "BBack1", QStringLiteral("В начало"), QStringLiteral("На первую страницу"));
    rb_personal = new QRadioButton(QStringLiteral("Личная"), pnl_analiz);
    rb_personal->setObjectName(QStringLiteral("rb_personal"));
    rb_common = new QRadioButton(QStringLiteral("Общая"), pnl_analiz);
    rb_common->setObjectName(QStringLiteral("rb_common"));
    BExport = barButton(pnl_analiz, "BExport", QStringLiteral("Экспорт"), QStringLiteral("Экспорт данных"));
    BExport->hide();
    BCancel3 = barButton(pnl_analiz, "BCancel3", QStringLiteral("Закрыть"));
    auto* al = static_cast<QHBoxLayout*>(pnl_analiz->layout());
    al->addWidget(BBack1);
    al->addSpacing(12);
    al->addWidget(rb_personal);
    al->addWidget(rb_common);
    al->addStretch(1);
    al->addWidget(BExport);
    al->addWidget(BCancel3);

    layout->addWidget(pnl_ques);
    layout->addWidget(pnl_rez);
    layout->addWidget(pnl_analiz);
}

QWidget* TMainForm::workArea(Page page)
{
    buildPageFrame(int(page));
    return m_work[int(page)];
}

Page TMainForm::currentPage() const { return Page(pc->currentIndex()); }

void TMainForm::switchPage(Page page, PageOrigin origin)
{
    // A page is shown with its controls.
    switch (page) {
    case Page::Info: break;
    case Page::Questions: interview(); break;
    case Page::Results: results(); break;
    case Page::Analiz: statistics(); break;
    }
    const BarState before{pnl_ques->isVisibleTo(this), pnl_rez->isVisibleTo(this), pnl_analiz->isVisibleTo(this)};
    const BarState after = switchBars(before, page, origin);
    pnl_ques->setVisible(after.ques);
    pnl_rez->setVisible(after.rez);
    pnl_analiz->setVisible(after.analiz);
    pc->setCurrentIndex(int(page));
    focusFirstField(page);
}

void TMainForm::focusFirstField(Page page)
{
    switch (page) {
    case Page::Info: m_info->focusFirstField(); break;
    case Page::Questions: m_interview->focusFirstField(); break;
    case Page::Results: m_results->focusFirstField(); break;
    case Page::Analiz: break; // the statistics page places its own focus
    }
}

void TMainForm::setHelpFolded(bool folded)
{
    if (m_layout.helpFolded == folded)
        return;
    m_layout.helpFolded = folded;
    for (int i = 0; i < 4; ++i)
        if (m_frameBuilt[i])
            showHelpState(i);
    FormResize();
}

void TMainForm::showHelpState(int index)
{
    const bool folded = m_layout.helpFolded;
    PictureBox* const logos[] = {img_back_1, img_back_2, img_back_3, img_back_4};
    QTextEdit* const texts[] = {re_instr_1, re_instr_2, re_instr_3, re_instr_4};
    logos[index]->setVisible(!folded);
    texts[index]->setVisible(!folded);
    QToolButton* fold = m_helpButtons[index];
    fold->setIcon(chevronIcon(!folded));
    fold->setText(folded ? QStringLiteral("Инструкция") : QStringLiteral("Скрыть"));
    fold->setToolTip((folded ? QStringLiteral("Показать инструкцию (%1)") : QStringLiteral("Свернуть инструкцию (%1)"))
                         .arg(helpKeyText()));
    // Pages 1 to 3 start their work area 146 pixels down under the shown
    // instructions, and just under the strip when they are folded.
    if (auto* pageLayout = static_cast<QVBoxLayout*>(fold->parentWidget()->layout()); pageLayout && index > 0)
        pageLayout->setSpacing(folded ? 4 : 146 - 140);
}

int TMainForm::infoBoxTop() const
{
    if (!m_layout.helpFolded || !m_helpButtons[0])
        return InfoBoxTop;
    return m_helpButtons[0]->sizeHint().height() + InfoBoxGapFolded;
}

void TMainForm::FormCreate(StartupFiles files)
{
    if (!files.backText1.isNull())
        setTiledBackground(re_instr_1, QPixmap::fromImage(files.backText1));
    // Pages 1 to 3 take theirs when they are built (buildPageFrame).
    if (!files.backText2.isNull())
        m_later.background = QPixmap::fromImage(files.backText2);
    // Every page's instructions wait for their box: the first page's until the
    // window is shown and the box has its final width.
    for (int i = 0; i < 4; ++i)
        m_later.instructions[i] = std::move(files.instructions[i]);
    if (!files.logo.isNull()) {
        m_later.logo = QPixmap::fromImage(files.logo);
        img_back_1->setPicture(m_later.logo);
    }
    if (!files.devLogo.isNull())
        img_dev->setPicture(QPixmap::fromImage(files.devLogo));

    m_info->setReferenceLists(files.subjects, files.districts);
    m_later.schools = files.schools;
    m_later.school = files.school;
    if (files.hasSiteConfig)
        m_info->setDistrictText(files.district);

    setWindowTitle(applicationTitle());

    // Reported once the window exists; each names its file.
    for (const QString& error : files.errors)
        reportError(error);
    // A file read with a garbled line is warned about once, before anything
    // read from it is saved into a teacher file.
    if (!files.warnings.isEmpty())
        showMessage(files.warnings.join(QStringLiteral("\r\n\r\n")), MsgKind::Warning);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        guarded([this] { FormShow(); });
    }
}

void TMainForm::FormShow()
{
    // Laid out once, at the width the window opens with, and shown whatever
    // happens on the way there.
    const auto instructions = qScopeGuard([this] {
        if (std::unique_ptr<QTextDocument>& doc = m_later.instructions[0])
            showDocument(re_instr_1, doc.release());
    });
    m_info->BNewClick();
    switchPage(Page::Info);
    FormResize();
    applyStoredGeometry();
}

void TMainForm::applyStoredGeometry()
{
    const StoredGeometry g = readStoredGeometry();
    switch (g.mode) {
    case StoredGeometry::Mode::SystemChosen:
        fitIntoScreen();
        break;
    case StoredGeometry::Mode::Maximized:
        setWindowState(windowState() | Qt::WindowMaximized);
        break;
    case StoredGeometry::Mode::Applied:
        resize(qMax(g.width, MinWindowWidth), height());
        move(x(), g.top);
        move(g.left, y());
        resize(width(), qMax(g.height, MinWindowHeight));
        // A window stored on a larger screen, or at its edge, comes back whole.
        fitIntoScreen();
        break;
    }
}

QMargins TMainForm::windowFrame() const
{
    // Known once the window system has framed the window; until then about
    // a title bar and thin borders.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
    if (known.top() > 0)
        return known;
    const int border = qMax(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    const int title = qMax(30, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return {border, title + border, border, border};
}

void TMainForm::fitIntoScreen()
{
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    // The screen the window's middle stands on, else the primary one.
    const QPoint middle = QRect(pos(), size()).center();
    if (const QScreen* at = QGuiApplication::screenAt(middle))
        shown = at;
    const QMargins m = windowFrame();
    const QRect frame(pos(), size().grownBy(m));
    const QRect fitted = fitFrame(frame, shown->availableGeometry(), QSize(MinWindowWidth, MinWindowHeight).grownBy(m));
    if (fitted == frame)
        return;
    move(fitted.topLeft());
    resize(fitted.size().shrunkBy(m));
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize()
{
    if (currentPage() != Page::Info)
        return;
    gb_info->move(centredLeft(tab_0_info->width(), gb_info->width()), infoBoxTop());
}

void TMainForm::SaveClose()
{
    storeGeometry(isMaximized(), QRect(pos(), size()));
    // The splitters of pages never built this run keep their stored sizes.
    if (m_results)
        m_layout.rezLeftWidth = m_results->leftPanelWidth();
    if (m_interview)
        m_layout.quesTopicHeight = m_interview->topicAreaHeight();
    if (m_statistics)
        m_layout.analizListWidth = m_statistics->listWidth();
    storeLayout(m_layout);
}

bool TMainForm::FormCloseQuery()
{
    SaveClose();
    // The block on display is kept, as leaving it would keep it. When it
    // cannot be, closing would lose its edits: only the user may decide that,
    // and "Да" always lets a save that can never succeed end the program.
    if (currentPage() == Page::Questions) {
        bool kept = false;
        guarded([&] { kept = m_interview->saveOnClose(); });
        if (!kept && showMessage(closeWithoutSavingQuestion(), MsgKind::Confirmation, Buttons::YesNo, Answer::No)
                         != Answer::Yes)
            return false;
    }
    bool close = true;
    guarded([&] {
        switch (decideClose(resultsUnsaved())) {
        case CloseOutcome::Close:
            break;
        case CloseOutcome::SaveThenClose:
            // A plan that could not be saved keeps the window open: closing
            // would lose the edits the user just asked to keep.
            close = false;
            if (!results()->BOkClick())
                break;
            close = true;
            m_info->saveOnClose();
            break;
        case CloseOutcome::Stay:
            close = false;
            break;
        }
    });
    return close;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TMainForm::BCancelClick() { close(); }

void TMainForm::BBackClick(QObject* sender)
{
    // Pending plan edits are saved first; when that fails the user stays on
    // the results page with them.
    const bool back = sender == BBack;
    if (back && resultsUnsaved() && !results()->BOkClick())
        return;
    // Both buttons return to the teacher card as it was left: after the
    // detailed view of a registered teacher the card's own teacher file is
    // the current one again, so that nothing of the card goes into the copy.
    if (back && m_statistics)
        m_statistics->leaveDetail();
    switchPage(Page::Info);
    gb_info->move(centredLeft(tab_0_info->width(), gb_info->width()), infoBoxTop());
}

void TMainForm::img_devClick() { shellOpen(QUrl(developerSite())); }

} // namespace limentor
