/*
 * Builds and runs the information page inside the host window's gb_info group box: the teacher's
 * name, subject, dates, institution, district, contacts, consent and a column of buttons. Every
 * editor writes its value straight into the session's TeacherCard as it changes and then
 * recomputes whether BNext is enabled; showCard goes the other way, putting the card into the
 * editors under m_showingCard so that the date handler can tell stored values from the user's
 * choices. The constructor's order matters: controls must exist before the layout places them, and
 * the connections must exist before showCard, which relies on them to hand values back to the
 * card. The buttons reach the other pages only through the PageHost (enterInterview, enterResults,
 * enterStatistics, switchPage), and each handler runs wrapped in guarded.
 */
#include "InfoPage.h"

#include "shell/Messages.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/DateEdit.h"
#include "ui/widgets/PageHost.h"
#include "ui/widgets/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace limentor {

namespace {

// Sizes in pixels; ColumnWidth is the three name editors plus the two 6-pixel gaps of a column
// row: 3 × 150 + 2 × 6 = 462.
constexpr int NameWidth = 150;    // each of surname, first name, patronymic
constexpr int ColumnWidth = 462;  // the editors' column: three names side by side
constexpr int ButtonWidth = 150;
constexpr int ButtonHeight = 32;
constexpr int EditorHeight = 26;
constexpr int DateWidth = 116;

// The arrow to the right of "НАЧАЛО".
QIcon startIcon()
{
    // A 20 × 20 transparent pixmap with a filled arrow: the shaft runs from x 2 to 10 between y 7
    // and 13, and the head runs from x 10 to its tip at (18, 10).
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 110, 40), 1.2));
    p.setBrush(QColor(60, 160, 70));
    QPainterPath arrow;
    arrow.moveTo(2, 7);
    arrow.lineTo(10, 7);
    arrow.lineTo(10, 2.5);
    arrow.lineTo(18, 10);
    arrow.lineTo(10, 17.5);
    arrow.lineTo(10, 13);
    arrow.lineTo(2, 13);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return QIcon(pixmap);
}

// A calendar leaf: today's date button.
QIcon calendarIcon()
{
    // A white rounded leaf with a red strip across its top, a grid of 3 rows by 4 small dark
    // squares, and two rings standing above the strip.
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF leaf(1.5, 2.5, 15, 14);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(leaf, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 50, 40));
    p.drawRect(QRectF(2, 3, 14, 4));
    p.setBrush(QColor(70, 70, 70));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(3.5 + col * 3.2, 8.5 + row * 2.6, 1.8, 1.6));
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(4.5, 1, 1.5, 3.5));
    p.drawRect(QRectF(12, 1, 1.5, 3.5));
    return QIcon(pixmap);
}

// maxLength limits typed text, and QLineEdit also truncates text set by setText, so a longer
// stored value is cut to the card limit when shown.
QLineEdit* textEditor(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setFixedHeight(EditorHeight);
    return e;
}

// Not editable, so its text can only be one of its items; showListText adds a stored text that is
// missing.
QComboBox* listEditor(QWidget* parent, const char* name)
{
    auto* c = new ComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    c->setFixedHeight(EditorHeight);
    c->setMaxVisibleItems(20);
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(ButtonWidth, ButtonHeight);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

// Shows a text in a drop-down whose text must be one of its items. A stored
// text the list does not hold is added to it, so that opening a teacher file
// made elsewhere never loses its subject or district on the next save.
void showListText(QComboBox* box, const QString& text)
{
    // An empty text selects nothing (index -1) instead of adding an empty item.
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    // The match is exact and case-sensitive, so with "Математика" in the list a stored
    // "математика" is appended as a new item of its own.
    int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) {
        box->addItem(text);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// A row of the editors' column, as wide as the three name editors.
QHBoxLayout* columnRow(QGridLayout* grid, int row, QLabel* caption)
{
    // The caption takes column 0, and the fixed-width holder takes column 1, so every row's
    // editors start and end in line with the name editors.
    grid->addWidget(caption, row, 0, Qt::AlignVCenter | Qt::AlignLeft);
    auto* holder = new QWidget(grid->parentWidget());
    holder->setFixedWidth(ColumnWidth);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    grid->addWidget(holder, row, 1, Qt::AlignVCenter | Qt::AlignLeft);
    return line;
}

} // namespace

// The host widget is the QObject parent, so the page is deleted with the window; m_session works
// on the host's AppState.
InfoPage::InfoPage(PageHost& form) : QObject(form.hostWidget()), m_form(form), m_session(form.state())
{
    buildControls();
    buildLayout();
    connectControls();
    // The session passes the teacher file's form lists on to the results page through the host.
    m_session.setFormListsHandler(
        [this](const QList<TeacherFile::FormEntry>& education, const QList<TeacherFile::FormEntry>& result) {
            m_form.setResultsFormLists(education, result);
        });
    showCard();
}

void InfoPage::buildControls()
{
    QWidget* box = m_form.gb_info;
    lastname = textEditor(box, "lastname", CardLimits::Lastname);
    firstname = textEditor(box, "firstname", CardLimits::Firstname);
    fathername = textEditor(box, "fathername", CardLimits::Fathername);
    for (QLineEdit* e : {lastname, firstname, fathername})
        e->setFixedWidth(NameWidth);
    lastname->setPlaceholderText(QStringLiteral("Фамилия"));
    firstname->setPlaceholderText(QStringLiteral("Имя"));
    fathername->setPlaceholderText(QStringLiteral("Отчество"));

    discipline = listEditor(box, "discipline");
    discipline->setFixedWidth(ColumnWidth);

    dt_now = new DateEdit(box);
    dt_now->setObjectName(QStringLiteral("dt_now"));
    BNow_dt_now = new QPushButton(box);
    BNow_dt_now->setObjectName(QStringLiteral("BNow_dt_now"));
    BNow_dt_now->setFixedSize(26, 26);
    BNow_dt_now->setIcon(calendarIcon());
    BNow_dt_now->setIconSize(QSize(18, 18));
    BNow_dt_now->setToolTip(QStringLiteral("Сегодня"));
    dt_next = new DateEdit(box);
    dt_next->setObjectName(QStringLiteral("dt_next"));
    for (DateEdit* d : {dt_now, dt_next})
        d->setFixedSize(DateWidth, EditorHeight);

    number_school = textEditor(box, "number_school", CardLimits::NumberSchool);
    // Only digits pass the validator, and the empty string matches "[0-9]*" too, so the
    // institution number can be left blank.
    number_school->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number_school));
    number_school->setFixedWidth(DateWidth);
    areaname = listEditor(box, "areaname");

    telephone = textEditor(box, "telephone", CardLimits::Telephone);
    // The telephone editor is 32 pixels wider than a date editor: 148 pixels.
    telephone->setFixedWidth(DateWidth + 32);
    email = textEditor(box, "email", CardLimits::Email);

    personal_data = new QCheckBox(QStringLiteral("Я согласен (-на) на обработку моих персональных данных"), box);
    personal_data->setObjectName(QStringLiteral("personal_data"));

    BOpen = button(box, "BOpen", QStringLiteral("Открыть"));
    BAnaliz = button(box, "BAnaliz", QStringLiteral("Анализ"));
    BResults = button(box, "BResults", QStringLiteral("Результаты"));
    BNext = button(box, "BNext", StartCaption);
    BNext->setIcon(startIcon());
    BNext->setIconSize(QSize(20, 20));
    // The picture stands to the right of the caption.
    BNext->setLayoutDirection(Qt::RightToLeft);
    // Hidden until a teacher file has been opened successfully; resultsShown reports this state.
    BResults->hide();
    // Stays disabled until nomerPropertiesChange finds that the card allows it.
    BNext->setEnabled(false);
    // BResults keeps its place while hidden, so BNext never moves.
    QSizePolicy keep = BResults->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    BResults->setSizePolicy(keep);
}

void InfoPage::buildLayout()
{
    QGroupBox* box = m_form.gb_info;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(10, 2, 10, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);

    QHBoxLayout* row = columnRow(grid, 0, label(box, "lab_fio", QStringLiteral("ФИО:"), lastname));
    row->addWidget(lastname);
    row->addWidget(firstname);
    row->addWidget(fathername);

    row = columnRow(grid, 1, label(box, "lab_discipline", QStringLiteral("Предмет:"), discipline));
    row->addWidget(discipline);

    row = columnRow(grid, 2, label(box, "lab_dt_now", QStringLiteral("Дата заполнения:"), dt_now));
    row->addWidget(dt_now);
    row->addWidget(BNow_dt_now);
    row->addStretch(1);
    row->addWidget(label(box, "lab_dt_next", QStringLiteral("Дата следующей аттест.:"), dt_next));
    row->addWidget(dt_next);

    row = columnRow(grid, 3, label(box, "lab_number_school", QStringLiteral("Учреждение:"), number_school));
    row->addWidget(number_school);
    row->addSpacing(8);
    row->addWidget(label(box, "lab_areaname", QStringLiteral("Район:"), areaname));
    row->addWidget(areaname, 1);

    row = columnRow(grid, 4, label(box, "lab_telephone", QStringLiteral("Контактный тел.:"), telephone));
    row->addWidget(telephone);
    row->addSpacing(8);
    row->addWidget(label(box, "lab_email", QStringLiteral("EMail:"), email));
    row->addWidget(email, 1);

    // The consent box spans columns 0 and 1, under the captions and the editors.
    grid->addWidget(personal_data, 5, 0, 1, 2, Qt::AlignVCenter | Qt::AlignLeft);

    // The stretching empty column 2 pushes the button column to the right edge of the box.
    grid->setColumnStretch(2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    for (QPushButton* b : {BOpen, BAnaliz, BResults, BNext})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The button column spans all six rows in column 3 and is aligned to the top.
    grid->addLayout(buttons, 0, 3, 6, 1, Qt::AlignTop | Qt::AlignRight);

    // An explicit tab order follows the reading order of the rows; the order in which the widgets
    // were created would not give it.
    QWidget::setTabOrder(lastname, firstname);
    QWidget::setTabOrder(firstname, fathername);
    QWidget::setTabOrder(fathername, discipline);
    QWidget::setTabOrder(discipline, dt_now);
    QWidget::setTabOrder(dt_now, BNow_dt_now);
    QWidget::setTabOrder(BNow_dt_now, dt_next);
    QWidget::setTabOrder(dt_next, number_school);
    QWidget::setTabOrder(number_school, areaname);
    QWidget::setTabOrder(areaname, telephone);
    QWidget::setTabOrder(telephone, email);
    QWidget::setTabOrder(email, personal_data);
    // The consent is the last thing to fill in, and "НАЧАЛО" what it leads
    // to; then the other buttons of the column, top to bottom, and the row
    // at the foot of the page.
    QWidget::setTabOrder(personal_data, BNext);
    QWidget::setTabOrder(BNext, BOpen);
    QWidget::setTabOrder(BOpen, BAnaliz);
    QWidget::setTabOrder(BAnaliz, BResults);
    QWidget::setTabOrder(BResults, m_form.BNew);
    QWidget::setTabOrder(m_form.BNew, m_form.BCancel2);
}

void InfoPage::focusFirstField() { lastname->setFocus(Qt::OtherFocusReason); }

void InfoPage::connectControls()
{
    TeacherCard& card = m_session.card;
    // Each editor is paired with the card field it writes; the pointers lead into m_session.card,
    // which the lambdas below change in place.
    const std::pair<QLineEdit*, QString*> texts[] = {
        {lastname, &card.lastname},         {firstname, &card.firstname}, {fathername, &card.fathername},
        {number_school, &card.numberSchool}, {telephone, &card.telephone}, {email, &card.email},
    };
    for (const auto& [editor, value] : texts)
        connect(editor, &QLineEdit::textChanged, this, [this, value](const QString& text) {
            *value = text;
            nomerPropertiesChange();
        });
    for (const auto& [list, value] : {std::pair{discipline, &card.discipline}, std::pair{areaname, &card.areaname}})
        connect(list, &QComboBox::currentTextChanged, this, [this, value](const QString& text) {
            *value = text;
            nomerPropertiesChange();
        });
    connect(dt_now, &DateEdit::dateTextChanged, this, [this](const QString& text) {
        m_session.card.dtNow = text;
        // While showCard puts a stored date on display, dateChosen is not called, so only a date
        // the user picks (typed or set by the today button) reaches the session.
        if (!m_showingCard)
            m_session.dateChosen();
        nomerPropertiesChange();
    });
    // The next attestation is not required, so it leaves BNext alone.
    connect(dt_next, &DateEdit::dateTextChanged, this, [this](const QString& text) { m_session.card.dtNext = text; });
    connect(personal_data, &QCheckBox::toggled, this, [this](bool ticked) {
        m_session.card.personalData = ticked;
        nomerPropertiesChange();
    });

    const std::pair<QPushButton*, void (InfoPage::*)()> handlers[] = {
        {BOpen, &InfoPage::BOpenClick},       {BAnaliz, &InfoPage::BAnalizClick},
        {BResults, &InfoPage::BResultsClick}, {BNext, &InfoPage::BNextClick},
        {BNow_dt_now, &InfoPage::BNow_dt_nowClick},
    };
    for (const auto& [b, handler] : handlers)
        connect(b, &QPushButton::clicked, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

void InfoPage::showCard()
{
    // Each editor hands its value back to the card, and the rule for BNext runs
    // after every one of them, as after typing.
    const TeacherCard card = m_session.card;
    m_showingCard = true;
    // The guard clears the flag when the function leaves, by any path.
    const auto shown = qScopeGuard([this] { m_showingCard = false; });
    lastname->setText(card.lastname);
    firstname->setText(card.firstname);
    fathername->setText(card.fathername);
    showListText(discipline, card.discipline);
    dt_now->setDateText(card.dtNow);
    dt_next->setDateText(card.dtNext);
    number_school->setText(card.numberSchool);
    showListText(areaname, card.areaname);
    telephone->setText(card.telephone);
    email->setText(card.email);
    personal_data->setChecked(card.personalData);
    // The caption and the "Tag" property of BNext come from the session's next state.
    showNextState();
    nomerPropertiesChange();
}

void InfoPage::showNextState()
{
    BNext->setText(m_session.next.caption());
    BNext->setProperty("Tag", m_session.next.tag);
}

void InfoPage::setReferenceLists(const QStringList& subjects, const QStringList& districts)
{
    // Both lists are cleared before they are refilled, and afterwards no item is selected,
    // whatever the card holds; a text has to be shown again, for example with setDistrictText.
    discipline->clear();
    areaname->clear();
    discipline->addItems(subjects);
    areaname->addItems(districts);
    discipline->setCurrentIndex(-1);
    areaname->setCurrentIndex(-1);
}

void InfoPage::setDistrictText(const QString& district) { showListText(areaname, district); }

void InfoPage::nomerPropertiesChange() { BNext->setEnabled(nextEnabled(m_session.card)); }

void InfoPage::BNewClick()
{
    // The session is cleared, and BResults is hidden because no teacher file is loaded any more;
    // showCard then shows the cleared card in the editors.
    m_session.clear();
    BNext->setEnabled(false);
    BResults->hide();
    showCard();
}

// setDate goes through dateTextChanged like typing, so the card's dtNow changes, dateChosen runs
// and BNext is recomputed.
void InfoPage::BNow_dt_nowClick() { dt_now->setDate(QDate::currentDate()); }

void InfoPage::BOpenClick()
{
    OpenFileRequest request;
    // The dialog's parent is the window that holds the page's group box.
    request.parent = m_form.gb_info->window();
    request.title = teacherFileDialogTitle();
    request.folder = m_form.state().programFolder;
    request.filter = teacherFileFilter();
    const QString chosen = openFileDialog(request);
    if (chosen.isEmpty())
        return;
    // The file the link stands for, wherever the user keeps it: saves write
    // that file rather than refuse a link that leads out of the program folder.
    const QString canonical = QFileInfo(chosen).canonicalFilePath();
    // canonicalFilePath is empty when the path cannot be resolved, and the chosen path is kept
    // then; a chosen link is replaced by the path of the file it leads to.
    m_form.state().currentTeacherFile = QDir::toNativeSeparators(canonical.isEmpty() ? chosen : canonical);
    // BResults is shown only when loading succeeds; on failure it keeps whatever state it had.
    if (LoadInfo1(m_form.state().currentTeacherFile))
        BResults->show();
}

bool InfoPage::LoadInfo1(const QString& path)
{
    // What was loaded before a failure stays on show.
    const auto show = qScopeGuard([this] { showCard(); });
    return m_session.LoadInfo1(path);
}

void InfoPage::SaveInfo1(const QString& path)
{
    // The guard refreshes BNext's caption and tag after saving, even if SaveInfo1 leaves by an
    // exception.
    const auto show = qScopeGuard([this] { showNextState(); });
    m_session.SaveInfo1(path);
}

void InfoPage::saveOnClose() { m_session.saveOnClose(); }

void InfoPage::BNextClick()
{
    // The inner block makes the guard's showCard run before the page changes, so the card is on
    // display however BNextClick ends.
    std::optional<int> firstBlock;
    {
        const auto show = qScopeGuard([this] { showCard(); });
        firstBlock = m_session.BNextClick();
    }
    // An empty result means the interview does not start and the page stays.
    if (!firstBlock)
        return;
    // The interview page is given its first block before it is shown.
    m_form.enterInterview(*firstBlock);
    m_form.switchPage(Page::Questions);
}

void InfoPage::BResultsClick() { m_form.enterResults(); }

void InfoPage::BAnalizClick() { m_form.enterStatistics(); }

bool InfoPage::resultsShown() const { return !BResults->isHidden(); }

QString InfoPage::loadedFile() const { return m_session.loadedFile(); }

InfoPage::PrintTexts InfoPage::printTexts() const
{
    const TeacherCard& c = m_session.card;
    // The full name joins the three parts with single spaces whether or not they are empty; with
    // no patronymic the text ends in a space, as in "Иванов Иван ".
    return {c.lastname + QLatin1Char(' ') + c.firstname + QLatin1Char(' ') + c.fathername,
            c.discipline,
            c.dtNow,
            c.dtNext,
            c.numberSchool,
            c.areaname};
}

} // namespace limentor
