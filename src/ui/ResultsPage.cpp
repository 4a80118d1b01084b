#include "ResultsPage.h"

#include "InfoPage.h"
#include "MainForm.h"
#include "PlanDelegate.h"
#include "Platform.h"
#include "StatisticsPage.h"
#include "formats/DocxTemplate.h"
#include "formats/RichTextWriter.h"
#include "results/PlanTable.h"
#include "results/ResultsData.h"
#include "shell/Messages.h"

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
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStandardPaths>
#include <QTableView>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace limentor {

namespace {

constexpr int LeftPanelWidth = 321;
constexpr int RightPanelMargins = 2 + 4;

// Minimum widths of the plan columns; the topic column takes whatever is wider.
constexpr int ColumnMinWidth[PlanTable::ColumnCount] = {0, 300, 80, 200, 200, 80, 300};

QFont pageFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    return font;
}

// The busy cursor for the length of a scope, whatever way it is left.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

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

ResultsPage::ResultsPage(TMainForm& form) : QObject(&form), m_form(form)
{
    buildPage();
    m_session = std::make_unique<results::ResultsSession>(*m_text, *dt_rez);

    connect(m_form.rez_combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { guarded([&] { rez_comboPropertiesChange(index); }); });
    connect(m_form.BOk, &QPushButton::clicked, this, [this] { guarded([this] { BOkClick(); }); });
    connect(m_form.BCopy, &QPushButton::clicked, this, [this] { guarded([this] { BCopyClick(); }); });
    connect(m_form.BPrint, &QPushButton::clicked, this, [this] { guarded([this] { BPrintClick(); }); });
    connect(m_delegate, &PlanDelegate::editingStarted, this, [this] { DBTable_rezEditing(); });
    connect(BBackAnaliz, &QPushButton::clicked, this,
            [this] { guarded([this] { m_form.statistics()->returnFromDetail(); }); });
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
    BBackAnaliz = new QPushButton(QStringLiteral("К статистике"), m_form.pnl_rez);
    BBackAnaliz->setObjectName(QStringLiteral("BBackAnaliz"));
    BBackAnaliz->setToolTip(QStringLiteral("Вернуться к подсчитанной статистике"));
    BBackAnaliz->setFixedSize(m_form.BBack->size());
    BBackAnaliz->hide();
    auto* bar = static_cast<QHBoxLayout*>(m_form.pnl_rez->layout());
    bar->insertWidget(bar->indexOf(m_form.BBack) + 1, BBackAnaliz);

    spl_rez = new QSplitter(Qt::Horizontal, area);
    spl_rez->setObjectName(QStringLiteral("spl_rez"));
    spl_rez->setChildrenCollapsible(false);
    areaLayout->addWidget(spl_rez, 1);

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
    spl_rez->setSizes({LeftPanelWidth, 10000});
    pnl_rez_left->resize(LeftPanelWidth, pnl_rez_left->height());

    // Columns fill the grid's width; row heights follow the texts (at most
    // three lines each).
    m_gridViewport = DBTable_rez->viewport();
    m_gridViewport->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this] { DBTable_rez->resizeRowsToContents(); });
    connect(dt_rez, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row)
            DBTable_rez->resizeRowToContents(row);
    });
    connect(dt_rez, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            DBTable_rez->resizeRowToContents(row);
    });
    fitColumns();
}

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

void ResultsPage::fitColumns()
{
    // Every column at its minimum; the topic, the longest text, takes
    // whatever room is left. A narrower grid scrolls sideways rather than
    // squeezing a column below its minimum.
    int minimum = 0;
    for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c)
        minimum += ColumnMinWidth[c];
    const int spare = qMax(0, DBTable_rez->viewport()->width() - minimum);
    for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c)
        DBTable_rez->setColumnWidth(c, ColumnMinWidth[c] + (c == PlanTable::ColName ? spare : 0));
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
    m_form.state().currentResultId = id;
    m_session->setWindowText(re_rez->palette().color(QPalette::WindowText));
    m_session->LoadInfo3(m_form.state().currentTeacherFile, id);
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
    if (index < 0) {
        m_form.state().currentResultId = 0;
        return;
    }
    showInterview(index);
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
    if (sameFile(state.currentTeacherFile, m_form.info()->loadedFile())) {
        const InfoPage::PrintTexts t = m_form.info()->printTexts();
        source.texts = {t.fio, t.discipline, t.dtNow, t.dtNext};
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
    const QString templatePath = m_form.state().filesPath(source.templateName);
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
