#include "CardSession.h"

#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/Xml.h"
#include "shell/Messages.h"

#include <QFileInfo>

namespace limentor {

namespace {

bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// Whether an interview of the file carries this date.
bool isInterviewDate(const TeacherFile& file, const QString& date)
{
    if (date.isEmpty())
        return false;
    for (const InterviewRecord& r : file.interviews(Children::All))
        if (displayDate(r.date()) == date)
            return true;
    return false;
}

bool sameFile(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a) == QFileInfo(b);
}

} // namespace

CardSession::CardSession(AppState& state) : m_state(state), m_today([] { return QDate::currentDate(); }) {}

void CardSession::clear()
{
    next = NextState::start();
    m_state.currentBlockId = 1;
    m_state.currentResultId = 0;
    m_state.currentTeacherFile.clear();
    TeacherCard empty;
    empty.areaname = card.areaname;
    card = empty;
    m_loadedFile.clear();
    m_dateChosen = false;
}

bool CardSession::LoadInfo1(const QString& path)
{
    if (!isFile(path)) {
        showMessage(CardText::FileMissing, MsgKind::Error);
        return false;
    }
    const TeacherFile file = TeacherFile::load(path);

    // The editors hold no more than their limits, so neither does the card.
    card.lastname = file.personalValue(Personal::Lastname).left(CardLimits::Lastname);
    card.firstname = file.personalValue(Personal::Firstname).left(CardLimits::Firstname);
    card.fathername = file.personalValue(Personal::Fathername).left(CardLimits::Fathername);
    card.discipline = file.personalValue(Personal::Discipline);
    card.dtNow = displayDate(file.personalValue(Personal::DateNow));
    card.dtNext = displayDate(file.personalValue(Personal::DateNext));
    card.numberSchool = file.personalValue(Personal::NumberSchool).left(CardLimits::NumberSchool);
    card.areaname = file.personalValue(Personal::Areaname);
    card.telephone = file.personalValue(Personal::Telephone).left(CardLimits::Telephone);
    card.email = file.personalValue(Personal::Email).left(CardLimits::Email);
    card.personalData = file.personalValue(Personal::PersonalData) == QLatin1String("1");
    m_loadedFile = path;
    m_dateChosen = false;

    m_state.printTemplateName = file.printTemplateName();
    if (m_formLists)
        m_formLists(file.formList(FormList::Education), file.formList(FormList::Result));

    next = NextState::start();
    const InterviewRecord last = file.latestInterview();
    if (!last) {
        // A file without an interview yet: its first one is started by BNext.
        m_state.currentResultId = 0;
        return true;
    }
    m_state.currentResultId = xml::strictInt(last.idText(), QStringLiteral("атрибут id последнего собеседования"));
    if (last.endIsText() == QLatin1String("0"))
        next = NextState::resume(last.recordCount());
    return true;
}

CardSession::SaveResult CardSession::SaveInfo1(const QString& path) { return save(path, true); }

CardSession::SaveResult CardSession::saveOnClose()
{
    if (!sameFile(m_state.currentTeacherFile, m_loadedFile))
        return SaveResult::Skipped;
    return save(m_state.currentTeacherFile, false);
}

CardSession::SaveResult CardSession::save(const QString& path, bool mayAppend)
{
    if (!isFile(path)) {
        showMessage(CardText::FileMissing, MsgKind::Error);
        return SaveResult::Missing;
    }
    TeacherFile file = TeacherFile::load(path);

    const bool append = mayAppend && next.isStart();
    // A date left from an earlier interview would give two interviews one
    // date on the results page, in the register and in the statistics.
    if (append && !m_dateChosen && isInterviewDate(file, card.dtNow))
        card.dtNow = m_today().toString(QStringLiteral("dd.MM.yyyy"));

    const auto text = [](const QString& value) { return trimmedText(storableText(value)); };
    file.setPersonalValue(Personal::Lastname, text(card.lastname));
    file.setPersonalValue(Personal::Firstname, text(card.firstname));
    file.setPersonalValue(Personal::Fathername, text(card.fathername));
    file.setPersonalValue(Personal::Discipline, text(card.discipline));
    file.setPersonalValue(Personal::DateNow, card.dtNow);
    file.setPersonalValue(Personal::DateNext, card.dtNext);
    file.setPersonalValue(Personal::NumberSchool, text(card.numberSchool));
    file.setPersonalValue(Personal::Areaname, text(card.areaname));
    file.setPersonalValue(Personal::Telephone, text(card.telephone));
    file.setPersonalValue(Personal::Email, text(card.email));
    file.setPersonalValue(Personal::PersonalData, card.personalData ? QStringLiteral("1") : QStringLiteral("0"));

    if (append)
        m_state.currentResultId = file.appendInterview(card.dtNow);

    const QString error = file.save(path);
    if (!error.isEmpty()) {
        showMessage(CardText::SaveFailed + error, MsgKind::Warning);
        return SaveResult::WriteFailed;
    }
    m_loadedFile = path;
    // The new interview is now the unfinished last one: continue it rather
    // than append another, empty one on the next save.
    if (append)
        next = NextState::resume(0);
    return SaveResult::Saved;
}

bool CardSession::createFromTemplate(const QString& path)
{
    const QString templatePath = m_state.templatePath();
    if (!isFile(templatePath)) {
        showMessage(CardText::TemplateMissing, MsgKind::Error);
        return false;
    }
    // A broken or hostile template is reported as the template's fault, before
    // a teacher file is made from it.
    WriteOptions options;
    try {
        options = xml::Document::load(templatePath).writeOptions();
    } catch (const DataError& e) {
        reportError(e.message());
        return false;
    }
    const QString error = copyFileAtomically(templatePath, path, options);
    if (!error.isEmpty()) {
        showMessage(CardText::CreateFailed + error + QStringLiteral("\r\n(") + path + QLatin1Char(')'), MsgKind::Error);
        return false;
    }
    return true;
}

std::optional<int> CardSession::BNextClick()
{
    if (m_state.currentTeacherFile.isEmpty()) {
        const QString path = teacherFilePath(m_state.programFolder, card);
        // A name that the file system cannot take is refused before anything is made.
        if (const QString problem = fileNameProblem(path); !problem.isEmpty()) {
            showMessage(CardText::CreateFailed + problem + QStringLiteral(".\r\n") + CardText::ShortenName, MsgKind::Error);
            return std::nullopt;
        }
        m_state.currentTeacherFile = path;
        if (isFile(path)) {
            if (showMessage(CardText::AskOpen, MsgKind::Confirmation, Buttons::YesNo) == Answer::Yes) {
                LoadInfo1(path);
                return std::nullopt;
            }
            if (showMessage(CardText::AskOverwrite, MsgKind::Warning, Buttons::YesNo) != Answer::Yes) {
                // Not this file after all: the next press asks again rather
                // than write this teacher's data into it.
                m_state.currentTeacherFile.clear();
                return std::nullopt;
            }
        }
        if (!createFromTemplate(path)) {
            m_state.currentTeacherFile.clear();
            return std::nullopt;
        }
    }

    const QString path = m_state.currentTeacherFile;
    if (SaveInfo1(path) != SaveResult::Saved)
        return std::nullopt;
    if (m_state.printTemplateName.isEmpty())
        LoadInfo1(path);
    return next.firstBlockId();
}

} // namespace limentor
