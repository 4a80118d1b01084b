// Arbitrary bytes as a teacher file: parsed, walked with every teacher-file
// operation, changed, written out and read back.
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/Xml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace limentor;

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void walk(TeacherFile& file)
{
    for (int field = 0; field < TeacherFile::personalNames().size(); ++field)
        (void)file.personalValue(Personal(field));
    (void)file.printTemplateName();
    const auto forms = file.formList(FormList::Education);
    (void)file.formList(FormList::Result);

    const int blocks = file.blockCount();
    for (int k = 0; k <= blocks + 1; ++k) {
        const xml::Node block = file.blockAt(k);
        check(block.isNull() == (k < 1 || k > blocks));
        (void)TeacherFile::blockLabel(block);
        for (const xml::Node& q : block.child("questions").children())
            (void)xml::lenientInt(q.attr("active"));
        for (const xml::Node& t : block.child("temas").children()) {
            (void)xml::lenientInt(t.attr("active"));
            (void)xml::lenientInt(t.childText("hours_tema"));
        }
    }

    const int interviews = file.interviewCount();
    (void)file.lastInterview();
    for (int k = 0; k <= interviews + 1; ++k) {
        xml::Node interview;
        try {
            interview = file.interviewAt(k);
            check(k >= 1 && k <= interviews);
        } catch (const DataError&) {
            check(k < 1 || k > interviews);
            continue;
        }
        (void)file.findInterview(k);
        const int records = interview.child("result_blocks").childCount();
        for (int b = 1; b <= records + 1; ++b) {
            (void)TeacherFile::findBlockRecord(interview, b);
            try {
                const xml::Node record = TeacherFile::blockRecordAt(interview, b);
                int index = 0;
                (void)xml::tryStrictInt(record.childText("result_index"), index);
                for (const xml::Node& tema : record.child("result_temas").children("result_tema")) {
                    int id = 0;
                    if (xml::tryStrictInt(tema.attr("id"), id))
                        check(!TeacherFile::topicRecord(record, id).isNull());
                    const QList<bool> chosen = decodeSelection(tema.childText("edu_forms"), int(forms.size()));
                    check(chosen.size() == forms.size());
                    (void)encodeSelection(chosen);
                }
            } catch (const DataError&) {
                check(b > records);
            }
        }
        if (k == 1) {
            // Filling in missing block records leaves one for every block up to the one saved.
            TeacherFile::ensureBlockRecords(interview, records + 2);
            for (int b = 1; b <= records + 2; ++b)
                check(!TeacherFile::findBlockRecord(interview, b).isNull());
        }
    }

    // The changes the program makes: personal data, a new interview, a block record.
    file.setPersonalValue(Personal::Lastname, QStringLiteral("Иванова & <Петрова>"));
    file.setPersonalValue(Personal::PersonalData, QStringLiteral("1"));
    try {
        const int id = file.appendInterview(QStringLiteral("01.02.2024"));
        check(file.lastInterview().attr("id") == decimal(id) && !file.findInterview(id).isNull());
        xml::Node record = TeacherFile::appendBlockRecord(file.lastInterview(), 1);
        check(record.childText("result_index") == QStringLiteral("-1"));
    } catch (const DataError& e) {
        check(e.kind() == DataError::Kind::NotInteger || e.kind() == DataError::Kind::Format);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    xml::Document doc;
    try {
        doc = xml::Document::parse(bytes, QStringLiteral("fuzz.xml"));
    } catch (const DataError&) {
        return 0;
    }
    // Unchanged, the document must read back as well as it read.
    QByteArray untouched;
    try {
        untouched = doc.serialize();
    } catch (const DataError&) {
        // An encoding the writer does not know or cannot carry this document
        // in; never a Unicode file.
        check(doc.savesAreReadBack());
        return 0;
    }
    xml::Document::parse(untouched, QStringLiteral("untouched.xml"));

    TeacherFile file = TeacherFile::fromDocument(std::move(doc));
    walk(file);

    // What a save writes must load again, with the changes in it. Only an
    // encoder the writer does not trust may refuse (the bytes would not read
    // back); Unicode files are never refused.
    QByteArray saved;
    try {
        saved = file.document().serialize();
    } catch (const DataError& e) {
        check(e.kind() == DataError::Kind::Format && file.document().savesAreReadBack());
        return 0;
    }
    TeacherFile again = TeacherFile::fromDocument(xml::Document::parse(saved, QStringLiteral("saved.xml")));
    check(again.personalValue(Personal::Lastname) == QStringLiteral("Иванова & <Петрова>"));
    check(again.interviewCount() == file.interviewCount());
    walk(again);
    return 0;
}
