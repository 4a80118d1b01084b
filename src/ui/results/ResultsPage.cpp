#include "ResultsPage.h"

#include "PlanDelegate.h"
#include "ProgressView.h"
#include "formats/docx/DocxTemplate.h"
#include "formats/rtf/RichTextWriter.h"
#include "results/PlanTable.h"
#include "results/ResultsSession.h"
#include "results/TeacherProgress.h"
#include "shell/Messages.h"
#include "ui/reports/ReportSaving.h"
#include "ui/widgets/Busy.h"
#include "ui/widgets/PageHost.h"
#include "ui/widgets/Platform.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStandardPaths>
#include <QTableView>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>

namespace limentor {

namespace {

constexpr int LeftPanelWidth = 321;
constexpr int RightPanelMargins = 2 + 4;

// Minimum widths of the plan columns where the grid has room for them all;
// the topic column takes whatever is wider.
constexpr int ColumnMinWidth[PlanTable::ColumnCount] = {0, 300, 80, 200, 200, 80, 300};
// Below that every column gives way in proportion, but never below the
// width of its heading, nor below what its editor needs (a year with the
// spin arrows, a form list's "Не выбрано").
constexpr int ColumnFloor[PlanTable::ColumnCount] = {0, 120, 56, 96, 96, 64, 110};

QFont pageFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    return font;
}

QString comparablePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool sameFile(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return comparablePath(a).compare(comparablePath(b), cs) == 0;
}

QStringList labelsOf(const QList<TeacherFile::FormEntry>& entries)
{
    QStringList labels;
    for (const TeacherFile::FormEntry& e : entries)
        labels.append(e.label);
    return labels;
}

} // namespace

ResultsPage::ResultsPage(PageHost& form) : QObject(form.hostWidget()), m_form(form)
{
    buildPage();
    m_session = std::make_unique<results::ResultsSession>(*m_text, *dt_rez);

    connect(m_form.rez_combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { guarded([&] { rez_comboPropertiesChange(index); }); });
    connect(m_form.BOk, &QPushButton::clicked, this, [this] { guarded([this] { BOkClick(); }); });
    connect(m_form.BCopy, &QPushButton::clicked, this, [this] { guarded([this] { BCopyClick(); }); });
    connect(m_form.BPrint, &QPushButton::clicked, this, [this] { guarded([this] { BPrintClick(); }); });
    connect(m_form.BRez_report, &QPushButton::clicked, this, [this] { guarded([this] { BRez_reportClick(); }); });
    connect(m_form.BProgress, &QPushButton::clicked, this, [this] { guarded([this] { BProgressClick(); }); });
    connect(m_delegate, &PlanDelegate::editingStarted, this, [this] { DBTable_rezEditing(); });
    connect(BBackAnaliz, &QPushButton::clicked, this,
            [this] { guarded([this] { m_form.returnToStatistics(); }); });
}

ResultsPage::~ResultsPage() = default;

void ResultsPage::buildPage()
{
    QWidget* area = m_form.workArea(Page::Results);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(2);

    lab_3_teacher = new QLabel(area);
    lab_3_teacher->setObjectName(QStringLiteral("lab_3_teacher"));
    lab_3_teacher->setContentsMargins(4, 0, 4, 0);
    lab_3_teacher->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lab_3_teacher->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    areaLayout->addWidget(lab_3_teacher);

    // From the detailed view of a registered teacher the way leads back to
    // the statistics, in the place of "В начало".
    BBackAnaliz = PageHost::barButton(m_form.pnl_rez, "BBackAnaliz", QStringLiteral("К статистике"),
                                       QStringLiteral("Вернуться к подсчитанной статистике"));
    BBackAnaliz->hide();
    auto* bar = static_cast<QHBoxLayout*>(m_form.pnl_rez->layout());
    bar->insertWidget(bar->indexOf(m_form.BBack) + 1, BBackAnaliz);

    pnl_rez_views = new QStackedWidget(area);
    pnl_rez_views->setObjectName(QStringLiteral("pnl_rez_views"));
    areaLayout->addWidget(pnl_rez_views, 1);
    spl_rez = new QSplitter(Qt::Horizontal, pnl_rez_views);
    spl_rez->setObjectName(QStringLiteral("spl_rez"));
    spl_rez->setChildrenCollapsible(false);
    pnl_rez_views->addWidget(spl_rez);
    pnl_progress = new ProgressView(pnl_rez_views);
    pnl_rez_views->addWidget(pnl_progress);
    pnl_rez_views->setCurrentWidget(spl_rez);

    pnl_rez_left = new QWidget(spl_rez);
    pnl_rez_left->setObjectName(QStringLiteral("pnl_rez_left"));
    auto* left = new QVBoxLayout(pnl_rez_left);
    left->setContentsMargins(4, 0, 2, 4);
    lab_3_1 = new QLabel(QStringLiteral("Отмеченные показатели:"), pnl_rez_left);
    lab_3_1->setObjectName(QStringLiteral("lab_3_1"));
    re_rez = new QTextEdit(pnl_rez_left);
    re_rez->setObjectName(QStringLiteral("re_rez"));
    re_rez->setReadOnly(true);
    re_rez->setFrameShape(QFrame::NoFrame);
    re_rez->setFont(pageFont());
    re_rez->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    re_rez->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    re_rez->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text = new QTextDocument(re_rez);
    m_text->setDefaultFont(pageFont());
    re_rez->setDocument(m_text);
    left->addWidget(lab_3_1);
    left->addWidget(re_rez, 1);

    pnl_rez_right = new QWidget(spl_rez);
    pnl_rez_right->setObjectName(QStringLiteral("pnl_rez_right"));
    auto* right = new QVBoxLayout(pnl_rez_right);
    right->setContentsMargins(2, 0, RightPanelMargins - 2, 4);
    lab_3_2 = new QLabel(QStringLiteral("Выбранные темы:"), pnl_rez_right);
    lab_3_2->setObjectName(QStringLiteral("lab_3_2"));
    grid_rez = new QFrame(pnl_rez_right);
    grid_rez->setObjectName(QStringLiteral("grid_rez"));
    auto* gridLayout = new QVBoxLayout(grid_rez);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    right->addWidget(lab_3_2);
    right->addWidget(grid_rez, 1);

    dt_rez = new PlanTable(this);
    dt_rez->setObjectName(QStringLiteral("dt_rez"));
    DBTable_rez = new QTableView(grid_rez);
    DBTable_rez->setObjectName(QStringLiteral("DBTable_rez"));
    DBTable_rez->setModel(dt_rez);
    m_delegate = new PlanDelegate(DBTable_rez);
    DBTable_rez->setItemDelegate(m_delegate);
    DBTable_rez->setColumnHidden(PlanTable::ColId, true);
    DBTable_rez->setSortingEnabled(false);
    DBTable_rez->setWordWrap(true);
    DBTable_rez->setTextElideMode(Qt::ElideRight);
    DBTable_rez->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBTable_rez->setSelectionMode(QAbstractItemView::SingleSelection);
    DBTable_rez->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    DBTable_rez->verticalHeader()->hide();
    QHeaderView* header = DBTable_rez->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(40);
    gridLayout->addWidget(DBTable_rez);

    spl_rez->addWidget(pnl_rez_left);
    spl_rez->addWidget(pnl_rez_right);
    spl_rez->setStretchFactor(0, 0);
    spl_rez->setStretchFactor(1, 1);
    const int stored = m_form.storedLayout().rezLeftWidth;
    const int leftWidth = stored > 0 ? stored : LeftPanelWidth;
    spl_rez->setSizes({leftWidth, 10000});
    pnl_rez_left->resize(leftWidth, pnl_rez_left->height());

    // Columns fill the grid's width; row heights follow the texts (at most
    // three lines each).
    m_gridViewport = DBTable_rez->viewport();
    m_gridViewport->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this] { DBTable_rez->resizeRowsToContents(); });
    connect(dt_rez, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        fitColumns(); // a longer word may need more room
        for (int row = from.row(); row <= to.row(); ++row)
            DBTable_rez->resizeRowToContents(row);
    });
    connect(dt_rez, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            DBTable_rez->resizeRowToContents(row);
    });
    fitColumns();

    // The reading order: the text, the plan, then the bar from left to right.
    QWidget* const order[] = {re_rez,           DBTable_rez,        m_form.BBack,
                              m_form.BCopy,     m_form.rez_combo,   m_form.BProgress,
                              m_form.BOk,       m_form.BRez_report, m_form.BPrint,
                              m_form.BCancel};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void ResultsPage::focusFirstField()
{
    if (!DBTable_rez->currentIndex().isValid() && dt_rez->rowCount() > 0)
        DBTable_rez->setCurrentIndex(dt_rez->index(0, PlanTable::ColName));
    DBTable_rez->setFocus(Qt::OtherFocusReason);
}

int ResultsPage::leftPanelWidth() const { return spl_rez->sizes().value(0); }

void ResultsPage::setLeftPanelWidth(int width) { spl_rez->setSizes({width, qMax(1, spl_rez->width() - width)}); }

bool ResultsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the stored viewport: the view may be half destroyed when
    // its last events arrive.
    if (event->type() == QEvent::Resize && watched == m_gridViewport)
        fitColumns();
    return QObject::eventFilter(watched, event);
}

int ResultsPage::wholePlanWidth()
{
    const QStyle* style = QApplication::style();
    int width = LeftPanelWidth + style->pixelMetric(QStyle::PM_SplitterWidth) + RightPanelMargins
                + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth)
                + style->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c)
        width += ColumnMinWidth[c];
    return width;
}

int ResultsPage::longestWord(int column) const
{
    // As the cells draw it: four pixels of margin on each side.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QFontMetrics metrics(DBTable_rez->font());
    int widest = 0;
    for (int row = 0; row < dt_rez->rowCount(); ++row) {
        const QString text = dt_rez->index(row, column).data(Qt::DisplayRole).toString();
        for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
            widest = qMax(widest, metrics.horizontalAdvance(word));
    }
    return widest + 2 * 4 + 2;
}

void ResultsPage::fitColumns()
{
    // The columns share the grid's width. With room for every column's
    // minimum, the topic, the longest text, takes what is left. With less,
    // each column gives up part of its room, all in the same proportion,
    // and texts wrap over more lines: first down to the longest word of the
    // column, so that no word is broken, then down to the floor (its heading
    // and its editor). Only a grid narrower than the floors together, which
    // the window's smallest size does not give, scrolls sideways.
    const int width = DBTable_rez->viewport()->width();
    QHeaderView* header = DBTable_rez->horizontalHeader();
    int top[PlanTable::ColumnCount] = {}, words[PlanTable::ColumnCount] = {}, floors[PlanTable::ColumnCount] = {};
    for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c) {
        top[c] = ColumnMinWidth[c];
        floors[c] = qMin(top[c], qMax(ColumnFloor[c], header->sectionSizeHint(c)));
        words[c] = qBound(floors[c], longestWord(c), top[c]);
    }
    // Spreads the width between two sets of widths, in proportion to the
    // room each column has between them.
    auto spread = [&](const int* low, const int* high) {
        int lowSum = 0, highSum = 0;
        for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c) {
            lowSum += low[c];
            highSum += high[c];
        }
        const int room = qMax(0, width - lowSum);
        int given = 0;
        for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c) {
            const int w = low[c] + int(qint64(room) * (high[c] - low[c]) / qMax(1, highSum - lowSum));
            DBTable_rez->setColumnWidth(c, w);
            given += w;
        }
        // What the rounding leaves over goes to the topic.
        if (room > 0)
            DBTable_rez->setColumnWidth(PlanTable::ColName, DBTable_rez->columnWidth(PlanTable::ColName) + width - given);
    };
    int topSum = 0, wordSum = 0;
    for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c) {
        topSum += top[c];
        wordSum += words[c];
    }
    if (width >= topSum) {
        for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c)
            DBTable_rez->setColumnWidth(c, top[c] + (c == PlanTable::ColName ? width - topSum : 0));
    } else if (width >= wordSum) {
        spread(words, top);
    } else {
        spread(floors, words);
    }
}

QString ResultsPage::copiedText() { return QStringLiteral("Информация скопирована!"); }

int ResultsPage::shownResultId() const { return m_session->shownId(); }
QString ResultsPage::shownFile() const { return m_session->shownFile(); }

bool ResultsPage::hasUnsavedEdits() const { return m_form.BOk->isEnabled(); }

void ResultsPage::setFormLists(const QList<TeacherFile::FormEntry>& education,
                               const QList<TeacherFile::FormEntry>& result)
{
    dt_rez->setFormLists(labelsOf(education), labelsOf(result));
}

void ResultsPage::setComboIndexQuietly(int index)
{
    const QSignalBlocker block(m_form.rez_combo);
    m_form.rez_combo->setCurrentIndex(index);
}

void ResultsPage::enterResults(PageOrigin origin)
{
    // Edits still pending belong to the interview on show: keep them there
    // before another file or interview replaces the plan.
    if (hasUnsavedEdits())
        BOkClick();

    // Each entry opens on the text and the plan.
    showPlan();
    const QString path = m_form.state().currentTeacherFile;
    const std::optional<results::InterviewListing> listing = results::LoadRezList(path);
    {
        const QSignalBlocker block(m_form.rez_combo);
        m_form.rez_combo->clear();
        if (listing)
            m_form.rez_combo->addItems(listing->dates);
    }
    m_comboIndex = -1;
    if (listing)
        dt_rez->setFormLists(listing->educationForms, listing->resultForms);
    QString teacher;
    if (listing) {
        teacher = QStringLiteral("Педагог: ") + listing->teacherName;
        QStringList details;
        if (!listing->school.isEmpty())
            details.append(QStringLiteral("школа ") + listing->school);
        if (!listing->subject.isEmpty())
            details.append(listing->subject);
        if (!details.isEmpty())
            teacher += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + u')';
        if (origin == PageOrigin::Statistics)
            teacher += QStringLiteral(" — из банка данных педагогов");
    }
    lab_3_teacher->setText(teacher);
    const bool fromStatistics = origin == PageOrigin::Statistics;
    m_form.BBack->setVisible(!fromStatistics);
    BBackAnaliz->setVisible(fromStatistics);

    if (listing && !listing->dates.isEmpty()) {
        const int last = int(listing->dates.size()) - 1;
        setComboIndexQuietly(last);
        m_comboIndex = last;
        showInterview(last);
    } else {
        // Nothing of an earlier teacher stays on the page.
        m_session->clear();
    }
    m_form.switchPage(Page::Results, origin);
}

void ResultsPage::showInterview(int index)
{
    const int id = index + 1;
    // A typed plan year is checked against the year of the interview on show.
    m_delegate->setPlanYears(PlanTable::plausibleYears(m_form.rez_combo->itemText(index), QDate::currentDate()));
    m_form.state().currentResultId = id;
    m_session->setWindowText(re_rez->palette().color(QPalette::WindowText));
    m_session->LoadInfo3(m_form.state().currentTeacherFile, id);
    fitColumns();
    DBTable_rez->resizeRowsToContents();
    // The text opens at its beginning, also once the page is laid out.
    re_rez->moveCursor(QTextCursor::Start);
    re_rez->verticalScrollBar()->setValue(0);
}

void ResultsPage::rez_comboPropertiesChange(int index)
{
    if (index == m_comboIndex)
        return;
    if (hasUnsavedEdits()) {
        const Answer answer = showMessage(LoadLangString(35, 1049), MsgKind::Confirmation, Buttons::YesNoCancel);
        if (answer == Answer::Yes) {
            // A save that fails keeps the edits and the interview they belong to.
            if (!saveShown()) {
                setComboIndexQuietly(m_comboIndex);
                return;
            }
        } else if (answer != Answer::No) {
            setComboIndexQuietly(m_comboIndex);
            return;
        }
        m_form.BOk->setEnabled(false);
    }
    m_comboIndex = index;
    // The interview chosen is shown, whichever view was on show.
    showPlan();
    if (index < 0) {
        m_form.state().currentResultId = 0;
        return;
    }
    showInterview(index);
}

bool ResultsPage::showsProgress() const { return pnl_rez_views->currentWidget() == pnl_progress; }

void ResultsPage::showPlan()
{
    m_form.BProgress->setChecked(false);
    pnl_rez_views->setCurrentWidget(spl_rez);
}

void ResultsPage::BProgressClick()
{
    if (!m_form.BProgress->isChecked()) {
        showPlan();
        return;
    }
    // The button stays pressed in only once the progress is on show.
    m_form.BProgress->setChecked(false);
    const QString path = m_form.state().currentTeacherFile;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(results::missingTeacherFileText(), MsgKind::Error);
        return;
    }
    const results::TeacherProgress progress = results::readTeacherProgress(TeacherFile::load(path));
    pnl_progress->showProgress(progress);
    m_form.BProgress->setChecked(true);
    pnl_rez_views->setCurrentWidget(pnl_progress);
    pnl_progress->grid_progress->setFocus(Qt::OtherFocusReason);
}

void ResultsPage::DBTable_rezEditing() { m_form.BOk->setEnabled(true); }

bool ResultsPage::saveShown()
{
    // A cell still being edited belongs to the plan that is saved.
    m_delegate->commitOpenEditor();
    return m_session->SaveInfo3();
}

bool ResultsPage::BOkClick()
{
    if (m_session->showsInterview() && !saveShown())
        return false;
    m_form.BOk->setEnabled(false);
    return true;
}

void ResultsPage::BCopyClick()
{
    std::unique_ptr<QMimeData> data = rtf::richTextMimeData(*m_text);
    QGuiApplication::clipboard()->setMimeData(data.release());
    showMessage(copiedText(), MsgKind::Information);
}

QString ResultsPage::printFolder() const
{
    const QFileInfo program(m_form.state().programFolder);
    if (program.isDir() && program.isWritable())
        return program.absoluteFilePath();
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

std::optional<ResultsPage::PrintSource> ResultsPage::printSource() const
{
    const AppState& state = m_form.state();
    PrintSource source;
    if (sameFile(state.currentTeacherFile, m_form.cardFile())) {
        source.texts = m_form.cardPrintTexts();
        source.templateName = state.printTemplateName;
        return source;
    }
    // The page shows a teacher the information page does not hold (the
    // detailed view of a registered teacher): print that teacher.
    if (!QFileInfo(state.currentTeacherFile).isFile())
        return std::nullopt;
    const TeacherFile file = TeacherFile::load(state.currentTeacherFile);
    source.texts = results::printTextsOf(file);
    source.templateName = file.printTemplateName();
    if (source.templateName.isEmpty())
        source.templateName = state.printTemplateName;
    return source;
}

void ResultsPage::BRez_reportClick()
{
    m_delegate->commitOpenEditor();
    const QString path = m_form.state().currentTeacherFile;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(results::missingTeacherFileText(), MsgKind::Error);
        return;
    }
    // The report reads the file: edits on show would be missing from it.
    if (hasUnsavedEdits()) {
        const Answer answer = showMessage(unsavedBeforeReportText(), MsgKind::Confirmation, Buttons::YesNoCancel);
        if (answer == Answer::Cancel || (answer == Answer::Yes && !BOkClick()))
            return;
    }
    const QString folder = m_form.state().programFolder;
    const QDate today = QDate::currentDate();
    saveReportAs(m_form.hostWidget(), folder, teacherReportFileName(path, today),
                 [&] { return makeTeacherReport(folder, path, today); });
}

QString ResultsPage::unsavedBeforeReportText()
{
    return QStringLiteral("План изменён и не сохранён, а в отчёт войдёт план из файла педагога. "
                          "Сохранить изменения перед отчётом?");
}

void ResultsPage::BPrintClick()
{
    // The plan is printed as it stands, an edit still open included.
    m_delegate->commitOpenEditor();
    const std::optional<PrintSource> found = printSource();
    if (!found) {
        showMessage(results::missingTeacherFileText(), MsgKind::Error);
        return;
    }
    const PrintSource& source = *found;
    if (!results::isSafeTemplateName(source.templateName)) {
        showMessage(results::templateNameRefusedText(source.templateName), MsgKind::Error);
        return;
    }
    const QString templatePath = m_form.state().filesPath(results::templateRelativePath(source.templateName));
    if (source.templateName.isEmpty() || !QFileInfo(templatePath).isFile()) {
        showMessage(results::templateMissingText(templatePath), MsgKind::Error);
        return;
    }

    const QString output = results::freePrintPath(
        printFolder(), results::printFileName(source.texts.fio, QDateTime::currentDateTime()));
    const docx::FillRequest request = results::buildPrintRequest(templatePath, output, source.texts, *dt_rez);
    QString error;
    {
        const BusyCursor busy;
        error = docx::fillTemplate(request);
    }
    if (!error.isEmpty()) {
        showMessage(results::fillFailedText(error), MsgKind::Plain);
        return;
    }
    if (!shellOpen(QUrl::fromLocalFile(output)))
        showMessage(results::noViewerText(output), MsgKind::Warning);
}

} // namespace limentor
