/*
 * Tests the teacher list of the statistics page against a register built in a temporary folder.
 * The fixture writes a template, three registered copies numbered 3, 5 and 6, and a register whose
 * highest id text is "6", so the next add is expected to get 7. Each test fills a SelectionList
 * through refreshSelection, addToRegister or deleteFocused, then checks the entries, their checks
 * and focus, the messages recorded by ScriptedMessages, and the files on disk. In these tests the
 * register lives in Files/AnalysisData.xml and each teacher's copy in Files/results/<id>.xml. The
 * replies to the questions these calls ask are scripted in advance through the messages' answer.
 */
#include "fixtures/StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "data/DataError.h"
#include "data/TeacherRegister.h"
#include "statistics/RegisterList.h"
#include "statistics/SelectionList.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace limentor {
namespace {

using test::RegisteredSpec;
using test::TeacherSpec;

// The default is one finished interview, the least a teacher needs to be added to the register.
// The other name fields keep the spec's defaults, which every label below shows as "Анна
// Павловна".
TeacherSpec teacher(const QString& last, const QString& school, QList<test::InterviewSpec> interviews = {{1, QStringLiteral("01.02.2024"), true, {}}})
{
    TeacherSpec t;
    t.lastname = last;
    t.school = school;
    t.interviews = interviews;
    return t;
}

// Collects each entry's text in list order. It is compared as a whole list, so both the order and
// the count are checked.
QStringList texts(const SelectionList& list)
{
    QStringList out;
    for (const SelectionEntry& e : list.entries())
        out.append(e.text);
    return out;
}

// The number of each entry in list order: the register id in common mode, the interview number in
// personal mode.
QList<int> numbers(const SelectionList& list)
{
    QList<int> out;
    for (const SelectionEntry& e : list.entries())
        out.append(e.number);
    return out;
}

// first and father are UTF-8 literals; withSchool asks for the school number in brackets after the
// name.
struct LabelCase {
    const char* first;
    const char* father;
    bool withSchool;
    const char* label;
};

// The list names teachers in full, so that namesakes with the same initials stay apart.
TEST(TeacherLabel, FullNameAndSchoolSuffix)
{
    // An empty first name leaves no double blank, a first name padded with blanks is trimmed, and
    // an empty patronymic is dropped.
    const LabelCase cases[] = {
        {"Анна", "Павловна", true, "Смирнова Анна Павловна (12)"},
        {"Анна", "Павловна", false, "Смирнова Анна Павловна"},
        {"", "Павловна", false, "Смирнова Павловна"},
        {" Анна ", "", true, "Смирнова Анна (12)"},
    };
    for (const LabelCase& c : cases) {
        RegisterEntry e;
        e.lastname = QStringLiteral("Смирнова");
        e.firstname = QString::fromUtf8(c.first);
        e.fathername = QString::fromUtf8(c.father);
        e.numberSchool = QStringLiteral("12");
        EXPECT_EQ(teacherLabel(e, c.withSchool), QString::fromUtf8(c.label)) << c.label;
    }
}

// Each test starts from the same register of three teachers: Смирнова and Петров of school 12 and
// Иванов of school 7.
class RegisterListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::writeTemplate(folder, test::sampleBlocks());
        // The ids are not contiguous (3, 5, 6), so a check against numbers() shows that entries
        // carry register ids rather than row positions.
        registered = {
            test::writeCopy(folder, test::sampleBlocks(), 3, teacher(QStringLiteral("Смирнова"), QStringLiteral("12"))),
            test::writeCopy(folder, test::sampleBlocks(), 5, teacher(QStringLiteral("Иванов"), QStringLiteral("7"))),
            test::writeCopy(folder, test::sampleBlocks(), 6, teacher(QStringLiteral("Петров"), QStringLiteral("12"))),
        };
        // The highest id is written as text "6". Adds in the tests below get 7, then 8, from this
        // value.
        test::writeRegister(folder, registered, QStringLiteral("6"));
    }

    // A teacher file outside the register, as the open-file dialog picks it.
    QString teacherFile(const QString& name, const TeacherSpec& t)
    {
        // The file is written at the folder's root, not under Files/results, so it stays outside
        // the register until addToRegister copies it in.
        folder.write(name, test::teacherXml(test::sampleBlocks(), t));
        return folder.file(name);
    }

    test::TempFolder folder;
    QList<RegisteredSpec> registered;
    SelectionList list;
    // Records every message the calls under test show, together with its kind, buttons and default
    // button.
    test::ScriptedMessages messages;
};

TEST_F(RegisterListTest, CommonRefreshAppliesTheSchoolFilter)
{
    // With the "all schools" flag set, every teacher is listed in register order and each label
    // gets its school suffix. A single-school filter drops the suffix, because the school is then
    // the same for every entry.
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {true, QStringLiteral("Все")});
    EXPECT_EQ(texts(list), (QStringList{QStringLiteral("Смирнова Анна Павловна (12)"), QStringLiteral("Иванов Анна Павловна (7)"),
                                        QStringLiteral("Петров Анна Павловна (12)")}));
    EXPECT_EQ(numbers(list), (QList<int>{3, 5, 6}));

    refreshSelection(list, StatsMode::Common, folder.path(), {}, {false, QStringLiteral("12")});
    EXPECT_EQ(texts(list), (QStringList{QStringLiteral("Смирнова Анна Павловна"), QStringLiteral("Петров Анна Павловна")}));
    EXPECT_EQ(numbers(list), (QList<int>{3, 6}));

    // No entry selected at all: the empty text is the filter.
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {false, QString()});
    // The empty school text matches no school at all. That gives an empty list, not an error, so
    // no message is shown.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(messages.count(), 0);
}

// The subject filter beside the school lists only the teachers of one
// subject; the refresh also names every subject the register has.
TEST_F(RegisterListTest, SubjectFilterAndTheSubjectsOfTheRegister)
{
    // The three fixture teachers share the spec's default subject, Физика; these two add a third
    // and a fourth subject.
    TeacherSpec chemist = teacher(QStringLiteral("Орлова"), QStringLiteral("12"));
    chemist.subject = QStringLiteral("Химия");
    TeacherSpec historian = teacher(QStringLiteral("Белов"), QStringLiteral("7"));
    historian.subject = QStringLiteral("История");
    registered.append(test::writeCopy(folder, test::sampleBlocks(), 7, chemist));
    registered.append(test::writeCopy(folder, test::sampleBlocks(), 8, historian));
    test::writeRegister(folder, registered, QStringLiteral("8"));

    ListInfo info = refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
    // The subjects come out sorted and each appears once, though Физика belongs to three teachers.
    EXPECT_EQ(info.subjects, (QStringList{"История", "Физика", "Химия"}));
    EXPECT_EQ(numbers(list), (QList<int>{3, 5, 6, 7, 8}));
    EXPECT_EQ(list.at(3).subject, QStringLiteral("Химия"));
    EXPECT_EQ(list.at(3).school, QStringLiteral("12"));

    // The filter's fields read as: all schools, school text, all subjects, subject. The last case
    // lists Иванов (5) and Белов (8) of school 7 in any subject. A default-constructed filter, as
    // above, lists everyone.
    struct Case {
        SchoolFilter filter;
        QList<int> listed;
    } cases[] = {
        {{true, QStringLiteral("Все"), false, QStringLiteral("Химия")}, {7}},
        {{false, QStringLiteral("12"), false, QStringLiteral("Физика")}, {3, 6}},
        {{false, QStringLiteral("7"), false, QStringLiteral("Химия")}, {}},
        {{false, QStringLiteral("7"), true, QStringLiteral("Все")}, {5, 8}},
    };
    for (const Case& c : cases) {
        info = refreshSelection(list, StatsMode::Common, folder.path(), {}, c.filter);
        EXPECT_EQ(numbers(list), c.listed) << c.filter.text.toStdString() << " " << c.filter.subject.toStdString();
        // The subject list comes from the whole register, so narrowing the filter never shrinks
        // the choices offered.
        EXPECT_EQ(info.subjects.size(), 3) << "every subject of the register, whatever the filter";
    }
}

// A filter changed: the teachers that stay listed keep their checks and the
// focus; those that come in start unchecked.
TEST_F(RegisterListTest, RefreshForAnotherFilterKeepsTheChecksOfWhoStays)
{
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
    list.setChecked(0, true); // Смирнова, 12
    list.setChecked(1, true); // Иванов, 7
    list.setFocused(2);       // Петров, 12

    // keepChecks is the last argument. Checks and focus follow the teacher, not the row: Петров
    // moves from row 2 to row 1 and keeps the focus there.
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {false, QStringLiteral("12")}, true);
    EXPECT_EQ(numbers(list), (QList<int>{3, 6}));
    EXPECT_TRUE(list.at(0).checked);
    EXPECT_FALSE(list.at(1).checked);
    EXPECT_EQ(list.focused(), 1);

    refreshSelection(list, StatsMode::Common, folder.path(), {}, {}, true);
    EXPECT_EQ(numbers(list), (QList<int>{3, 5, 6}));
    // Only Смирнова stayed listed through both refreshes, so she is the one check left.
    EXPECT_EQ(list.checkedCount(), 1) << "Иванов left the list and comes back unchecked";
    EXPECT_TRUE(list.at(0).checked);

    // Without keepChecks, as the refresh button and a mode change do: all unchecked.
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
    // A refresh without keepChecks also clears the focus, to -1.
    EXPECT_FALSE(list.hasChecked());
    EXPECT_EQ(list.focused(), -1);
}

// The search and the order change what the list shows, never the entries.
TEST_F(RegisterListTest, SearchAndOrderOnlyChangeTheShowing)
{
    // A fourth teacher whose name starts with Ё and whose school number sorts differently as text
    // than as a number (105 against 7 and 12).
    TeacherSpec a = teacher(QStringLiteral("Ёлкина"), QStringLiteral("105"));
    a.subject = QStringLiteral("Химия");
    registered.append(test::writeCopy(folder, test::sampleBlocks(), 7, a));
    test::writeRegister(folder, registered, QStringLiteral("7"));
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
    list.setAllChecked(true);
    SelectionFilter shown;
    shown.setSourceModel(&list);
    // shownRows maps the shown rows back to rows of the list model; before any search or order it
    // is the identity.
    EXPECT_EQ(shown.shownRows(), (QList<int>{0, 1, 2, 3}));

    struct Case {
        QString search;
        SelectionFilter::Order order;
        QList<int> rows;
    } cases[] = {
        {QString(), SelectionFilter::Order::Name, {3, 1, 2, 0}},   // Ёлкина, Иванов, Петров, Смирнова
        {QString(), SelectionFilter::Order::School, {1, 2, 0, 3}}, // 7, 12 (Петров, Смирнова), 105
        {QStringLiteral("ЕЛК"), SelectionFilter::Order::Register, {3}}, // "е" finds "ё", any case
        {QStringLiteral("анна 12"), SelectionFilter::Order::Register, {0, 2}}, // every word, the school too
        {QStringLiteral("химия"), SelectionFilter::Order::Register, {3}},      // and the subject
        {QStringLiteral("Сидоров"), SelectionFilter::Order::Register, {}},
    };
    for (const Case& c : cases) {
        shown.setSearch(c.search);
        shown.setOrder(c.order);
        EXPECT_EQ(shown.shownRows(), c.rows) << c.search.toStdString() << " " << int(c.order);
        EXPECT_EQ(list.count(), 4);
        // The list model keeps all four entries and all four checks however the filter hides or
        // reorders them.
        EXPECT_EQ(list.checkedCount(), 4);
    }
}

TEST_F(RegisterListTest, PersonalRefreshListsFinishedInterviews)
{
    // Interview 2 is unfinished and must not appear in the list.
    const QString file = teacherFile(QStringLiteral("Смирнова.xml"),
                                     teacher(QStringLiteral("Смирнова"), QStringLiteral("12"),
                                             {{1, QStringLiteral("01.02.2024"), true, {}},
                                              {2, QStringLiteral("05.03.2024"), false, {}},
                                              {3, QStringLiteral("07.04.2024"), true, {}}}));
    // Personal mode reads the one teacher file given, not the register. Its name comes back
    // without the school suffix.
    const ListInfo info = refreshSelection(list, StatsMode::Personal, folder.path(), file, {});
    EXPECT_EQ(info.teacherName, QStringLiteral("Смирнова Анна Павловна"));
    // Entries are the dates of the finished interviews, numbered by interview, and they start
    // unchecked.
    EXPECT_EQ(texts(list), (QStringList{QStringLiteral("01.02.2024"), QStringLiteral("07.04.2024")}));
    EXPECT_EQ(numbers(list), (QList<int>{1, 3}));
    for (const SelectionEntry& e : list.entries())
        EXPECT_FALSE(e.checked);
}

TEST_F(RegisterListTest, MissingFilesLeaveTheListEmpty)
{
    struct Case {
        StatsMode mode;
        bool removeRegister;
        QString message;
    } cases[] = {
        {StatsMode::Personal, false, QStringLiteral("Не удалось найти файл педагога!")},
        {StatsMode::Common, true, QStringLiteral("Не удалось найти файл банка данных педагогов!")},
    };
    // Each case first fills three entries, so an empty list afterwards shows that the failed
    // refresh also cleared what was there.
    for (const Case& c : cases) {
        refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
        ASSERT_EQ(list.count(), 3);
        if (c.removeRegister)
            QFile::remove(folder.file(QStringLiteral("Files/AnalysisData.xml")));
        messages.clear();
        refreshSelection(list, c.mode, folder.path(), folder.file(QStringLiteral("nobody.xml")), {});
        EXPECT_TRUE(list.isEmpty());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.shown().at(0).text, c.message);
        EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Error);
    }
}

// A teacher added is listed as the filters say, ticked like the others.
TEST_F(RegisterListTest, AddObeysTheFiltersTicksAndCopiesTheFile)
{
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {false, QStringLiteral("12")});
    ASSERT_EQ(list.count(), 2);
    list.setAllChecked(true);
    const QString file = teacherFile(QStringLiteral("Кузнецова.xml"), teacher(QStringLiteral("Кузнецова"), QStringLiteral("7")));

    // School 7 under the filter of school 12: registered, not listed.
    ASSERT_TRUE(addToRegister(list, folder.path(), {false, QStringLiteral("12")}, [&] { return file; }));
    EXPECT_EQ(list.count(), 2);
    EXPECT_FALSE(texts(list).contains(QStringLiteral("Кузнецова Анна Павловна")));
    EXPECT_EQ(folder.read(QStringLiteral("Files/results/7.xml")), folder.read(QStringLiteral("Кузнецова.xml")));
    EXPECT_EQ(TeacherRegister(folder.path()).entries().last().idText, QStringLiteral("7"));

    // With "Все": listed, ticked, the label with the school.
    ASSERT_TRUE(addToRegister(list, folder.path(), {true, QStringLiteral("Все")}, [&] { return file; }));
    EXPECT_EQ(texts(list).last(), QStringLiteral("Кузнецова Анна Павловна (7)"));
    EXPECT_EQ(list.entries().last().number, 8);
    EXPECT_TRUE(list.entries().last().checked);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(RegisterListTest, AddingTheSameFileTwiceMakesTwoEntries)
{
    const QString file = teacherFile(QStringLiteral("Кузнецова.xml"), teacher(QStringLiteral("Кузнецова"), QStringLiteral("7")));
    // Nothing detects a file already in the register: every add takes a new id and writes a new
    // copy.
    ASSERT_TRUE(addToRegister(list, folder.path(), {}, [&] { return file; }));
    ASSERT_TRUE(addToRegister(list, folder.path(), {}, [&] { return file; }));
    // The list shows the register as written, the two new entries last.
    EXPECT_EQ(numbers(list), (QList<int>{3, 5, 6, 7, 8}));
    const QList<RegisterEntry> entries = TeacherRegister(folder.path()).entries();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries.at(3).idText, QStringLiteral("7"));
    EXPECT_EQ(entries.at(4).idText, QStringLiteral("8"));
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/7.xml")));
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/8.xml")));
}

TEST_F(RegisterListTest, AddThatChangesNothing)
{
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    const QString unfinished = teacherFile(QStringLiteral("Новикова.xml"),
                                           teacher(QStringLiteral("Новикова"), QStringLiteral("7"),
                                                   {{1, QStringLiteral("01.02.2024"), false, {}}}));
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {});

    // No finished interview: the warning.
    EXPECT_FALSE(addToRegister(list, folder.path(), {}, [&] { return unfinished; }));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Выбранный педагог не завершил ниодного собеседования!")});
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Warning);

    // The dialog cancelled.
    messages.clear();
    // An empty path from the dialog counts as cancelled: false, with no message shown.
    EXPECT_FALSE(addToRegister(list, folder.path(), {}, [] { return QString(); }));
    EXPECT_EQ(messages.count(), 0);

    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/7.xml")));

    // No register: the error, and the dialog is never shown.
    QFile::remove(folder.file(QStringLiteral("Files/AnalysisData.xml")));
    // The earlier clear leaves the register error as the only message text expected below.
    bool asked = false;
    EXPECT_FALSE(addToRegister(list, folder.path(), {}, [&] {
        asked = true;
        return unfinished;
    }));
    // The register is checked before the open-file dialog is called, so a missing register never
    // asks for a file.
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Не удалось найти файл банка данных педагогов!")});
}

TEST_F(RegisterListTest, AddWithABrokenMaxIdIsReportedAndWritesNothing)
{
    // A highest id that is no number makes addToRegister throw DataError rather than return false.
    test::writeRegister(folder, registered, QStringLiteral("шесть"));
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    const QString file = teacherFile(QStringLiteral("Кузнецова.xml"), teacher(QStringLiteral("Кузнецова"), QStringLiteral("7")));
    EXPECT_THROW(addToRegister(list, folder.path(), {}, [&] { return file; }), DataError);
    // The list was never filled in this test, so it stays empty. The register bytes and the
    // missing copy 7.xml show that the throw came before any write.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/7.xml")));
}

TEST_F(RegisterListTest, DeleteActsOnTheFocusedEntryOnly)
{
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
    list.setAllChecked(true);
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));

    // Nothing focused: the question could name no one, so the user is
    // asked to choose a teacher, and nothing happens.
    messages.answer(Answer::Yes);
    // Answer::Yes is scripted but never used: with no focus, no question is asked, only the
    // warning shown.
    EXPECT_FALSE(deleteFocused(list, folder.path(), {}));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Выберите результат педагога в списке!")});
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Warning);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);

    // The question names the focused teacher and Enter answers it "Нет".
    list.setFocused(1);
    messages.clear();
    messages.answer(Answer::No);
    EXPECT_FALSE(deleteFocused(list, folder.path(), {}));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.shown().at(0).text,
              QStringLiteral("Вы уверены, что хотите удалить файл собеседований выбранного педагога?\r\n\r\n"
                             "Иванов Анна Павловна (7)"));
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Confirmation);
    EXPECT_EQ(messages.shown().at(0).buttons, Buttons::YesNo);
    // No is the default button, so Enter on this question keeps the teacher.
    EXPECT_EQ(messages.shown().at(0).defaultButton, std::optional<Answer>(Answer::No));
    EXPECT_EQ(defaultAnswer(messages.shown().at(0)), Answer::No);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);

    // Yes: the entry, the register entry and the copy go; nothing stays focused.
    messages.answer(Answer::Yes);
    // After a confirmed delete the list is rebuilt and the focus is cleared, even though other
    // entries remain.
    EXPECT_TRUE(deleteFocused(list, folder.path(), {}));
    EXPECT_EQ(numbers(list), (QList<int>{3, 6}));
    EXPECT_EQ(list.focused(), -1);
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/5.xml")));
    QStringList ids;
    for (const RegisterEntry& e : TeacherRegister(folder.path()).entries())
        ids.append(e.idText);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("3"), QStringLiteral("6")}));
}

// Another copy of the program may have changed the register since the list
// was filled: after an add or a delete the list shows the register as
// written, so that the id behind every entry is true.
TEST_F(RegisterListTest, AddAndDeleteRebuildTheListFromTheRegisterAsWritten)
{
    // The filter value is reused for every call in this test, so each rebuild lists school 12
    // only.
    const SchoolFilter school12{false, QStringLiteral("12")};
    refreshSelection(list, StatsMode::Common, folder.path(), {}, school12);
    ASSERT_EQ(numbers(list), (QList<int>{3, 6}));
    list.setAllChecked(true);
    list.setFocused(1);

    // The other copy deletes Смирнова and adds Орлова of school 12.
    TeacherRegister other(folder.path());
    ASSERT_TRUE(other.remove(3).removed);
    // The other copy's add takes id 7, so our add below is expected to get 8.
    ASSERT_TRUE(other.add(teacherFile(QStringLiteral("Орлова.xml"), teacher(QStringLiteral("Орлова"), QStringLiteral("12")))).added());

    const QString file = teacherFile(QStringLiteral("Кузнецова.xml"), teacher(QStringLiteral("Кузнецова"), QStringLiteral("12")));
    ASSERT_TRUE(addToRegister(list, folder.path(), school12, [&] { return file; }));
    EXPECT_EQ(texts(list), (QStringList{QStringLiteral("Петров Анна Павловна"), QStringLiteral("Орлова Анна Павловна"),
                                        QStringLiteral("Кузнецова Анна Павловна")}));
    EXPECT_EQ(numbers(list), (QList<int>{6, 7, 8}));
    // Смирнова's removal moves Петров from row 1 to row 0, and the focus follows him.
    EXPECT_EQ(list.focused(), 0) << "the focus stays with its teacher";
    EXPECT_TRUE(list.at(0).checked);
    EXPECT_FALSE(list.at(1).checked) << "the other copy's teacher is not ours to tick";
    EXPECT_TRUE(list.at(2).checked) << "the teacher just added is ticked like the others";
    EXPECT_EQ(folder.read(QStringLiteral("Files/results/8.xml")), folder.read(QStringLiteral("Кузнецова.xml")));

    // Our delete of Петров while the other copy deleted Орлова: Кузнецова
    // stays listed.
    ASSERT_TRUE(other.remove(7).removed);
    messages.answer(Answer::Yes);
    EXPECT_TRUE(deleteFocused(list, folder.path(), school12));
    EXPECT_EQ(numbers(list), QList<int>{8});
    EXPECT_EQ(list.focused(), -1);
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/6.xml")));

    // A teacher the other copy deleted first: the entry leaves the list, no message.
    ASSERT_TRUE(other.remove(8).removed);
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    list.setFocused(0);
    messages.clear();
    messages.answer(Answer::Yes);
    // Deleting an id the register no longer has still returns true and clears the entry. The
    // register file stays byte for byte the same, and no error is shown.
    EXPECT_TRUE(deleteFocused(list, folder.path(), school12));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(messages.count(), 1) << "only the question";
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
}

TEST_F(RegisterListTest, CheckAllAndNone)
{
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
    list.setAllChecked(true);
    list.setAllChecked(false);
    EXPECT_FALSE(list.hasChecked());
    list.setAllChecked(true);
    for (const SelectionEntry& e : list.entries())
        EXPECT_TRUE(e.checked);
    // Refresh leaves new entries unchecked.
    refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
    EXPECT_FALSE(list.hasChecked());
    SelectionList empty;
    // Checking all on an empty list adds nothing and does not fail.
    empty.setAllChecked(true);
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(RegisterListTest, DetailedViewQuestions)
{
    SelectionList empty;
    // An empty list returns an empty path without even the warning, unlike a filled list with no
    // focus below.
    EXPECT_TRUE(detailedViewFile(empty, folder.path()).isEmpty());
    EXPECT_EQ(messages.count(), 0);

    refreshSelection(list, StatsMode::Common, folder.path(), {}, {});
    EXPECT_TRUE(detailedViewFile(list, folder.path()).isEmpty());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Выберите результат педагога в списке!")});

    list.setFocused(2);
    messages.clear();
    // No to the question also gives an empty path, so an empty result cannot tell a refusal from a
    // missing focus.
    messages.answer(Answer::No);
    EXPECT_TRUE(detailedViewFile(list, folder.path()).isEmpty());
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral(
                  "Вы уверены, что хотите перейти к подробному просмотру результатов выбранного педагога?")});

    // The copy's path, also when it is gone: the page reports it after taking it.
    QFile::remove(folder.file(QStringLiteral("Files/results/6.xml")));
    messages.answer(Answer::Yes);
    const QString path = detailedViewFile(list, folder.path());
    // Only the resolved absolute paths are compared, so a relative or absolute form of the same
    // path both pass.
    EXPECT_EQ(QFileInfo(path).absoluteFilePath(), QFileInfo(folder.file(QStringLiteral("Files/results/6.xml"))).absoluteFilePath());
}

} // namespace
} // namespace limentor
