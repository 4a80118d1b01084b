/*
 * Checks PlanTable, the item model over a list of PlanRecord topics. Text columns are cut to their
 * limits both on append and on setData, and PlanTable::cut keeps characters outside the basic
 * plane whole. Numeric columns take numbers or become empty, form columns show the chosen names
 * from the lists given to setFormLists, and only the id column is read-only.
 * PlanTable::plausibleYears turns an interview date into the range of plan years it accepts.
 */
#include "results/PlanTable.h"

#include <gtest/gtest.h>

using namespace limentor;

namespace {

// Every field is filled, so each test changes only the field it checks; eduForm "011" selects the
// second and third of three forms.
PlanRecord sample()
{
    PlanRecord r;
    r.id = 2;
    r.name = QStringLiteral("Проектирование урока");
    r.hours = 18;
    r.eduForm = QStringLiteral("011");
    r.rezForm = QString();
    r.comments = QStringLiteral("Весной");
    r.plan = 2025;
    r.blockId = 1;
    return r;
}

} // namespace

TEST(PlanTable, TextsAreCutAtTheirLimitsWhenLoadedAndWhenEdited)
{
    // field is a pointer to a QString member of PlanRecord, so one loop reads and writes name,
    // eduForm, rezForm or comments through r.*c.field.
    struct Case {
        int column;
        int limit;
        QString PlanRecord::*field;
    };
    const Case cases[] = {
        {PlanTable::ColName, 1000, &PlanRecord::name},
        {PlanTable::ColEduForm, 100, &PlanRecord::eduForm},
        {PlanTable::ColRezForm, 100, &PlanRecord::rezForm},
        {PlanTable::ColComments, 100, &PlanRecord::comments},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        PlanTable table;
        PlanRecord r = sample();
        // Fifty characters over the limit: append must already shorten the text to the limit.
        r.*c.field = QString(c.limit + 50, u'ж');
        table.append(r);
        EXPECT_EQ(table.record(0).*c.field, QString(c.limit, u'ж'));

        // One character over the limit through setData is still accepted, with the value cut
        // rather than refused; exactly limit characters pass through unchanged.
        ASSERT_TRUE(table.setData(table.index(0, c.column), QString(c.limit + 1, u'ы')));
        EXPECT_EQ(table.record(0).*c.field, QString(c.limit, u'ы'));
        ASSERT_TRUE(table.setData(table.index(0, c.column), QString(c.limit, u'ю')));
        EXPECT_EQ(table.record(0).*c.field, QString(c.limit, u'ю'));
    }
}

TEST(PlanTable, CutNeverSplitsACharacterOutsideTheBasicPlane)
{
    // The emoji takes two UTF-16 units, at positions 99 and 100. Cutting at 100 units would keep
    // only its first half, so cut drops the whole character and returns the 99 letters.
    QString text = QString(99, u'a') + QString::fromUtf8("😀") + QStringLiteral("b");
    const QString cut = PlanTable::cut(text, 100);
    EXPECT_EQ(cut, QString(99, u'a'));
    // A text under the limit comes back as it is.
    EXPECT_EQ(PlanTable::cut(QStringLiteral("abc"), 100), QStringLiteral("abc"));
}

TEST(PlanTable, NumericCellsTakeNumbersOrStayEmpty)
{
    PlanTable table;
    table.append(sample());
    const QModelIndex hours = table.index(0, PlanTable::ColHours);

    EXPECT_TRUE(table.setData(hours, 40));
    EXPECT_EQ(table.record(0).hours, 40);
    EXPECT_EQ(hours.data(Qt::DisplayRole).toString(), QStringLiteral("40"));

    // An empty string clears hours: EditRole then gives a null QVariant and DisplayRole an empty
    // text.
    EXPECT_TRUE(table.setData(hours, QString()));
    EXPECT_FALSE(table.record(0).hours.has_value());
    EXPECT_TRUE(hours.data(Qt::EditRole).isNull());
    EXPECT_EQ(hours.data(Qt::DisplayRole).toString(), QString());

    // A non-number is refused with false and leaves the field as it was, which is still empty
    // after the clear above.
    EXPECT_FALSE(table.setData(hours, QStringLiteral("сорок")));
    EXPECT_FALSE(table.record(0).hours.has_value());

    // A null QVariant clears the year in the same way.
    EXPECT_TRUE(table.setData(table.index(0, PlanTable::ColPlan), QVariant()));
    EXPECT_FALSE(table.record(0).plan.has_value());
}

TEST(PlanTable, FormCellsShowTheChosenItemsOrNothingChosen)
{
    const QStringList forms = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    struct Case {
        const char* selection;
        const char* shown;
    };
    // Names are shown only for a selection with exactly as many digits as there are forms, here
    // three. "10", "1010", an empty text and all zeros show "Не выбрано".
    const Case cases[] = {
        {"101", "A; C"}, {"010", "B"}, {"111", "A; B; C"}, {"000", "Не выбрано"},
        {"", "Не выбрано"}, {"10", "Не выбрано"}, {"1010", "Не выбрано"},
    };
    PlanTable table;
    table.setFormLists(forms, forms);
    table.append(sample());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        ASSERT_TRUE(table.setData(table.index(0, PlanTable::ColEduForm), QString::fromUtf8(c.selection)));
        EXPECT_EQ(table.index(0, PlanTable::ColEduForm).data().toString(), QString::fromUtf8(c.shown));
        // The stored value stays the selection text.
        EXPECT_EQ(table.index(0, PlanTable::ColEduForm).data(Qt::EditRole).toString(), QString::fromUtf8(c.selection));
    }
    // FormListRole returns the list a form column chooses from.
    EXPECT_EQ(table.index(0, PlanTable::ColRezForm).data(PlanTable::FormListRole).toStringList(), forms);
}

TEST(PlanTable, EveryColumnButTheHiddenIdIsEditable)
{
    PlanTable table;
    table.append(sample());
    const QStringList captions = {"id", "Тема", "Часы", "Форма", "Результат", "Год", "Комментарии"};
    ASSERT_EQ(table.columnCount(), captions.size());
    for (int c = 0; c < table.columnCount(); ++c) {
        EXPECT_EQ(table.headerData(c, Qt::Horizontal).toString(), captions.at(c));
        // Column 0 is ColId; every other column must carry Qt::ItemIsEditable.
        EXPECT_EQ(bool(table.flags(table.index(0, c)) & Qt::ItemIsEditable), c != PlanTable::ColId) << c;
    }
    // setData on the id column is refused, and the id stays 2.
    EXPECT_FALSE(table.setData(table.index(0, PlanTable::ColId), 99));
    EXPECT_EQ(table.record(0).id, 2);
}

// A typed plan year is plausible from the year before the interview to ten
// years after it; an interview date that does not read counts as today's.
TEST(PlanTable, PlausibleYearsFollowTheInterview)
{
    const QDate today(2026, 12, 13);
    struct Case {
        const char* date;
        int first, last;
    };
    // Worked example: 01.09.2024 gives 2023 to 2034. Surrounding spaces are trimmed, and a
    // single-digit day and month still read. ISO order, an empty text and the impossible 31
    // February all fall back to today's year, 2026, giving 2025 to 2036.
    const Case cases[] = {
        {"01.09.2024", 2023, 2034}, {"1.9.2024", 2023, 2034}, {" 31.12.2019 ", 2018, 2029},
        {"", 2025, 2036},           {"2024-09-01", 2025, 2036}, {"31.02.2024", 2025, 2036},
    };
    for (const Case& c : cases) {
        const PlanTable::YearRange years = PlanTable::plausibleYears(QString::fromLatin1(c.date), today);
        EXPECT_EQ(years.first, c.first) << c.date;
        EXPECT_EQ(years.last, c.last) << c.date;
        EXPECT_TRUE(years.contains(c.first) && years.contains(c.last) && !years.contains(c.last + 1)) << c.date;
    }
}
