/*
 * Prepares a training plan for printing: printTextsOf gathers the teacher's personal fields,
 * printRow and totalHoursText turn the plan rows into text, and buildPrintRequest puts both into a
 * docx FillRequest of named bookmarks and table rows. isSafeTemplateName screens the template name
 * read from the teacher file, printFileName builds the output name and freePrintPath keeps it from
 * landing on an existing file. The rest builds the Russian messages shown when printing fails.
 */
#include "PrintPlan.h"

#include "data/TeacherFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace limentor::results {

// The three name parts are joined with single spaces, so an empty part leaves a doubled or
// trailing blank; printFileName splits on any whitespace and is not affected.
PrintTexts printTextsOf(const TeacherFile& file)
{
    PrintTexts t;
    t.fio = file.personalValue(Personal::Lastname) + QStringLiteral(" ") + file.personalValue(Personal::Firstname)
          + QStringLiteral(" ") + file.personalValue(Personal::Fathername);
    t.discipline = file.personalValue(Personal::Discipline);
    t.dtNow = file.personalValue(Personal::DateNow);
    t.dtNext = file.personalValue(Personal::DateNext);
    t.school = file.personalValue(Personal::NumberSchool);
    t.area = file.personalValue(Personal::Areaname);
    return t;
}

// Form cells go through joinForms, so nothing chosen prints as an empty cell, not as the table's
// "Не выбрано"; absent numbers print empty too.
QStringList printRow(const PlanRecord& r, const QStringList& educationForms, const QStringList& resultForms)
{
    return {
        r.name,
        joinForms(r.eduForm, educationForms),
        r.hours ? QString::number(*r.hours) : QString(),
        joinForms(r.rezForm, resultForms),
        r.plan ? QString::number(*r.plan) : QString(),
        r.comments,
    };
}

// Topics without hours count as 0: hours 8, none and 4 give "12".
QString totalHoursText(const PlanTable& plan)
{
    // Wide enough for any number of topics a file may hold.
    qint64 total = 0;
    for (const PlanRecord& r : plan.records())
        total += r.hours.value_or(0);
    return QString::number(total);
}

docx::FillRequest buildPrintRequest(const QString& templatePath, const QString& outputPath, const PrintTexts& texts,
                                    const PlanTable& plan)
{
    docx::FillRequest request;
    request.templatePath = templatePath;
    request.outputPath = outputPath;
    request.bookmarks = {
        {QStringLiteral("FIO"), texts.fio},
        {QStringLiteral("DISC"), texts.discipline},
        {QStringLiteral("DT_NOW"), texts.dtNow},
        {QStringLiteral("DT_NEXT"), texts.dtNext},
        {QStringLiteral("HOURS"), totalHoursText(plan)},
        {QStringLiteral("SCHOOL"), texts.school},
        {QStringLiteral("AREA"), texts.area},
    };
    for (const PlanRecord& r : plan.records())
        request.rows.append(printRow(r, plan.educationForms(), plan.resultForms()));
    return request;
}

// Absolute names are refused: a leading slash or backslash, or a drive letter such as "C:".
bool isSafeTemplateName(const QString& name)
{
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return false;
    if (name.size() >= 2 && name.at(0).isLetter() && name.at(1) == u':')
        return false;
    // Windows drops the dots and blanks that end a part, so ".. " and "..."
    // climb as ".." does.
    for (const QString& part : templateRelativePath(name).split(u'/')) {
        // A part made only of dots and blanks with two or more dots, such as "..", ". ." or "...",
        // is refused; a lone "." or an empty part between two slashes has fewer dots and passes.
        const bool dotsAndBlanks = std::all_of(part.begin(), part.end(), [](QChar c) { return c == u'.' || c == u' '; });
        if (dotsAndBlanks && part.count(u'.') >= 2)
            return false;
    }
    return true;
}

// Backslashes become slashes, so "sub\t.docx" becomes "sub/t.docx" and splits into the same parts
// on every system.
QString templateRelativePath(const QString& name) { return QString(name).replace(u'\\', u'/'); }

QString templateNameRefusedText(const QString& name)
{
    return QStringLiteral("Шаблон печати «%1», который назван в файле педагога, лежит не в папке Files программы. "
                          "Печатать можно только по шаблону из этой папки или из её подпапок.")
        .arg(name);
}

QString templateMissingText(const QString& templatePath)
{
    return QStringLiteral("Файл шаблона печати не найден!\r\n (") + templatePath + QStringLiteral(")");
}

QString fillFailedText(const QString& message) { return QStringLiteral("Error: \r\n") + message; }

QString noViewerText(const QString& outputPath)
{
    return QStringLiteral("Не найдена программа для открытия документов Word.\r\n"
                          "Документ сохранён в файл:\r\n")
         + QDir::toNativeSeparators(outputPath);
}

// The first word is kept up to 60 characters and each further word adds only its initial: "Aaa Bbb
// Ccc" gives "print_plan_Aaa_B_C_" followed by the time stamp and ".docx".
QString printFileName(const QString& fio, const QDateTime& when)
{
    const QStringList words = fio.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QString teacher;
    if (!words.isEmpty()) {
        teacher = words.first().left(60);
        for (int i = 1; i < words.size(); ++i)
            teacher += QStringLiteral("_") + words.at(i).left(1);
    }
    // Characters that Windows or other systems do not take in a file name.
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    // Only the teacher part comes from file data; its control characters and refused characters
    // each become "_".
    for (QChar& c : teacher)
        if (c.unicode() < 0x20 || refused.contains(c))
            c = u'_';
    QString name = QStringLiteral("print_plan_");
    // With no words at all the name is "print_plan_" and the time stamp alone.
    if (!teacher.isEmpty())
        name += teacher + QStringLiteral("_");
    return name + when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".docx");
}

// When folder/fileName exists, numbered names are tried from 2 upward: "p.docx" taken gives
// "p_2.docx", then "p_3.docx".
QString freePrintPath(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    QString path = dir.filePath(fileName);
    const QFileInfo info(fileName);
    // completeBaseName drops only the last suffix, so "a.b.docx" becomes "a.b_2.docx".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2%3").arg(base).arg(n).arg(suffix));
    return path;
}

} // namespace limentor::results
