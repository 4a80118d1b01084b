/*
 * Keeps a Word package as a read-only zip archive over an in-memory buffer plus two overlays:
 * replaced entries by index and added parts in order. Reading a part checks the overlays before
 * decompressing from the archive. open checks the content types, finds the main part through the
 * root relationships and refuses climbing or duplicate names; blank writes fixed parts and reopens
 * them through open. Edits to [Content_Types].xml and relationship parts are parsed, changed,
 * serialized and stored back, so they too land in the overlays. save rebuilds a whole archive with
 * ArchiveWriter: original entries in order, then added parts.
 */
#include "formats/docx/DocxPackage.h"

#include "data/ErrorText.h"
#include "formats/docx/DocxXml.h"

#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QRegularExpression>

#include <zip.h>

#include <ctime>
#include <map>
#include <new>
#include <optional>

namespace limentor::docx {

using namespace xml;

namespace {

const char kTypesPart[] = "[Content_Types].xml";
const char kRelationshipsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kRelationshipsType[] = "application/vnd.openxmlformats-package.relationships+xml";

// Deleter for the reading archive; discarding closes it without writing anything back, which fits
// an archive opened read-only.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// The archive library's text; a failure of the system underneath it is told
// as the system's error.
QString zipErrorText(zip_error_t* error)
{
    const QString text = QString::fromLocal8Bit(zip_error_strerror(error));
    // When the library reports an operating-system error, its system code goes to
    // describeSystemError together with the library's own text.
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return describeSystemError(zip_error_code_system(error), text);
    return text;
}

const QRegularExpression& separators()
{
    // Built once and shared by every call; matches either a slash or a backslash.
    static const QRegularExpression re(QStringLiteral("[/\\\\]"));
    return re;
}

// A name in an archive that a reader could take for a place outside it: an
// absolute path, a drive, a ".." part (either separator counts).
bool climbsOut(const QString& name)
{
    // A leading separator, or a colon as second character, marks an absolute or drive path, so
    // "C:doc.xml" is refused as well as "/doc.xml".
    if (name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() >= 2 && name.at(1) == u':'))
        return true;
    // Splitting on both separators catches "a\..\b" as well as "a/../b"; a segment such as "..x"
    // is still allowed.
    const QStringList segments = name.split(separators());
    return segments.contains(QStringLiteral(".."));
}

// A part name this program writes: a plain relative path.
bool isPlainPartName(const QString& name)
{
    // Stricter than climbsOut: no backslash at all, and below no empty or "." segment, so
    // "word//a.xml" and "word/./a.xml" are refused too.
    if (name.isEmpty() || name.contains(u'\\') || climbsOut(name))
        return false;
    for (const QString& segment : name.split(u'/'))
        if (segment.isEmpty() || segment == QLatin1String("."))
            return false;
    return true;
}

// Builds a new archive in memory.
class ArchiveWriter {
public:
    // The target buffer starts empty; zip_source_keep adds a reference so the buffer survives
    // zip_close, finish can still read the written bytes from it, and the destructor drops that
    // reference.
    ArchiveWriter()
    {
        zip_error_t error;
        zip_error_init(&error);
        m_target = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!m_target) {
            zip_error_fini(&error);
            throw std::bad_alloc();
        }
        zip_source_keep(m_target);
        // ZIP_TRUNCATE starts an empty archive in the buffer.
        m_out = zip_open_from_source(m_target, ZIP_TRUNCATE, &error);
        if (!m_out) {
            const QString why = zipErrorText(&error);
            zip_error_fini(&error);
            // The constructor throws next, so the destructor never runs and the source is released
            // by hand first.
            zip_source_free(m_target);
            fail(why);
        }
        zip_error_fini(&error);
    }
    ~ArchiveWriter()
    {
        // m_out is null after a successful finish; otherwise the unfinished archive is discarded,
        // not written.
        if (m_out)
            zip_discard(m_out);
        zip_source_free(m_target);
    }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // The bytes must stay alive until finish().
    void addFromMemory(const char* name, const QByteArray& bytes, std::optional<time_t> mtime = {})
    {
        // Flag 0 leaves the buffer owned by the caller; the library reads it only when finish
        // closes the archive.
        zip_source_t* source = zip_source_buffer(m_out, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t added = add(name, source);
        // Pictures come compressed: deflated again they take time and no less room.
        const QByteArray lower = QByteArray(name).toLower();
        // The test runs on a lowered copy, so ".PNG" counts too; every other part, XML included,
        // is deflated.
        const bool packed = lower.endsWith(".png") || lower.endsWith(".jpg") || lower.endsWith(".jpeg");
        zip_set_file_compression(m_out, zip_uint64_t(added), packed ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        if (mtime)
            zip_file_set_mtime(m_out, zip_uint64_t(added), *mtime, 0);
    }

    // Copies an entry as stored, still compressed.
    void addCopy(zip_t* in, zip_int64_t index, const char* name, std::optional<time_t> mtime)
    {
        // Offset 0 and length -1 take the whole entry; the reading archive must stay open until
        // finish.
        zip_source_t* source = zip_source_zip(m_out, in, zip_uint64_t(index), 0, 0, -1);
        const zip_int64_t added = add(name, source);
        // An entry that had no time in the original gets none set here.
        if (mtime)
            zip_file_set_mtime(m_out, zip_uint64_t(added), *mtime, 0);
    }

    QByteArray finish()
    {
        // zip_close writes the whole archive into m_target; on failure m_out stays set and the
        // destructor discards it.
        if (zip_close(m_out) != 0)
            fail(zipErrorText(zip_get_error(m_out)));
        // A closed archive must not be discarded again in the destructor.
        m_out = nullptr;
        QByteArray bytes;
        // The size is found by seeking to the end, then the whole buffer is read in one call; a
        // short read clears the bytes so it ends in the failure below.
        if (zip_source_open(m_target) == 0) {
            zip_source_seek(m_target, 0, SEEK_END);
            const zip_int64_t size = zip_source_tell(m_target);
            zip_source_seek(m_target, 0, SEEK_SET);
            if (size > 0) {
                bytes.resize(qsizetype(size));
                if (zip_source_read(m_target, bytes.data(), zip_uint64_t(size)) != size)
                    bytes.clear();
            }
            zip_source_close(m_target);
        }
        if (bytes.isEmpty())
            fail(QStringLiteral("не удалось собрать документ"));
        return bytes;
    }

private:
    // Shared by both add methods: a null source is reported with the archive's current error, and
    // a source the archive refused is freed here, since it was not taken over.
    zip_int64_t add(const char* name, zip_source_t* source)
    {
        if (!source)
            fail(zipErrorText(zip_get_error(m_out)));
        // ZIP_FL_ENC_GUESS lets the library judge from the name's bytes how to mark its encoding.
        const zip_int64_t added = zip_file_add(m_out, name, source, ZIP_FL_ENC_GUESS);
        if (added < 0) {
            zip_source_free(source);
            fail(zipErrorText(zip_get_error(m_out)));
        }
        return added;
    }

    zip_source_t* m_target = nullptr;
    zip_t* m_out = nullptr;
};

// Every part parsed in this file goes through here, so a parse failure becomes an Error naming the
// part, with the parser's reason.
DocPtr parsePart(const QByteArray& bytes, const QString& name)
{
    QString problem;
    DocPtr doc = parse(bytes, &problem);
    if (!doc)
        fail(QStringLiteral("часть %1 повреждена: %2").arg(name, problem));
    return doc;
}

// The Override of a part in [Content_Types].xml, or null.
xmlNode* overrideOf(xmlDoc* types, const QString& part)
{
    // Part names compare without regard to case: "/WORD/document.xml" finds an Override written as
    // "/word/document.xml".
    for (xmlNode* o = xmlDocGetRootElement(types)->children; o; o = o->next)
        if (hasLocalName(o, "Override") && attrValue(o, "PartName").compare(part, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

QString contentTypeIn(xmlDoc* types, const QString& part)
{
    if (xmlNode* o = overrideOf(types, part))
        return attrValue(o, "ContentType");
    // With no Override, the Default for the extension decides: "/word/media/image1.png" takes the
    // Default for "png"; a part with neither gets an empty text.
    const QString extension = QFileInfo(part).suffix();
    for (xmlNode* d = xmlDocGetRootElement(types)->children; d; d = d->next)
        if (hasLocalName(d, "Default") && attrValue(d, "Extension").compare(extension, Qt::CaseInsensitive) == 0)
            return attrValue(d, "ContentType");
    return {};
}

// The relationships part of a part: "word/document.xml" has "word/_rels/document.xml.rels".
QString relationshipsPartOf(const QString& source)
{
    // With no slash, lastIndexOf gives -1, so "document.xml" maps to "_rels/document.xml.rels" and
    // an empty source to the package's "_rels/.rels".
    const qsizetype slash = source.lastIndexOf(u'/');
    return source.left(slash + 1) + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace

// Reading state plus the edits not yet saved; names and mtimes run parallel to archive indexes and
// do not change after open.
struct Package::Data {
    // Declared before zip so it is destroyed after it: the archive reads this buffer until it is
    // discarded.
    QByteArray bytes; // the archive reads from this buffer
    ZipPtr zip;
    QStringList names; // the archive's entries, in order
    // Null where the archive gave no valid modification time; save puts the others back on the
    // original entries.
    QList<std::optional<time_t>> mtimes;
    // Keyed by archive index, so a replaced part keeps its place and its original name bytes in
    // the saved archive.
    std::map<qsizetype, QByteArray> replaced; // by entry
    QList<QPair<QString, QByteArray>> added;  // after the entries, in order
    QString mainPart;
    bool isTemplate = false;

    // Linear search; open has already refused names differing only in case, so the first match is
    // the only one.
    qsizetype entryOf(const QString& name) const
    {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    qsizetype addedOf(const QString& name) const
    {
        for (qsizetype i = 0; i < added.size(); ++i)
            if (added[i].first.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Reads an entry whole, refusing more than `limit` bytes once decompressed.
    QByteArray read(qsizetype index, qint64 limit) const
    {
        const QString& name = names[index];
        // The index is the archive index, since names was filled in archive order.
        zip_file_t* file = zip_fopen_index(zip.get(), zip_uint64_t(index), 0);
        if (!file)
            fail(QStringLiteral("не удалось прочитать часть %1: %2").arg(name, zipErrorText(zip_get_error(zip.get()))));
        QByteArray data;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                const QString why = zipErrorText(zip_file_get_error(file));
                zip_fclose(file);
                fail(QStringLiteral("не удалось прочитать часть %1: %2").arg(name, why));
            }
            if (n == 0)
                break;
            // Checked before appending, so data never holds more than limit bytes: with the 4 MB
            // default, a part inflating to 5 MB fails after about 4 MB, and the message shows the
            // limit in whole megabytes.
            if (data.size() + n > limit) {
                zip_fclose(file);
                fail(QStringLiteral("часть %1 больше %2 МБ").arg(name).arg(limit / (1024 * 1024)));
            }
            data.append(buffer, qsizetype(n));
        }
        zip_fclose(file);
        return data;
    }

    // An archive entry goes to replaced, an already added part is overwritten in its place, and
    // any other name is appended, so save writes added parts in first-added order.
    void store(const QString& name, const QByteArray& bytes)
    {
        if (const qsizetype i = entryOf(name); i >= 0)
            replaced[i] = bytes;
        else if (const qsizetype j = addedOf(name); j >= 0)
            added[j].second = bytes;
        else
            added.append({name, bytes});
    }
};

Package::Package(std::unique_ptr<Data> data) : d(std::move(data)) {}
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;
Package::~Package() = default;

// Returns nullopt for bytes that are not a Word package but throws Error for one that is damaged;
// the template code relies on this split to decide whether to try a conversion.
std::optional<Package> Package::open(QByteArray bytes)
{
    auto data = std::make_unique<Data>();
    data->bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The source reads data->bytes directly, so those bytes must stay unchanged while the archive
    // lives.
    zip_source_t* source =
        zip_source_buffer_create(data->bytes.constData(), zip_uint64_t(data->bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    // Opened read-only: changes go to the overlays and save builds a new archive.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip) {
        // Bytes that are not a zip archive count as another format, not as an error.
        zip_source_free(source);
        return std::nullopt;
    }
    // From here Data owns the archive, so a fail below still discards it.
    data->zip.reset(zip);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names are used so save can write back the exact bytes; they are decoded as UTF-8
        // only for comparisons.
        const char* name = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!name || zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0)
            fail(zipErrorText(zip_get_error(zip)));
        data->names.append(QString::fromUtf8(name));
        data->mtimes.append(st.valid & ZIP_STAT_MTIME ? std::optional<time_t>(st.mtime) : std::nullopt);
    }

    // Wrapped now so hasPart, part and contentType can serve the checks below.
    Package package(std::move(data));
    if (!package.hasPart(QLatin1String(kTypesPart)))
        return std::nullopt; // an OpenDocument file, for instance
    Data& d = *package.d;
    d.mainPart = QStringLiteral("word/document.xml");
    // The first relationship whose type ends in /officeDocument and is not External names the main
    // part; with no rels part or no such relationship the usual name stays.
    if (package.hasPart(QStringLiteral("_rels/.rels"))) {
        DocPtr rels = parsePart(package.part(QStringLiteral("_rels/.rels")), QStringLiteral("_rels/.rels"));
        for (xmlNode* r = xmlDocGetRootElement(rels.get())->children; r; r = r->next) {
            if (!hasLocalName(r, "Relationship") || !attrValue(r, "Type").endsWith(QLatin1String("/officeDocument"))
                || attrValue(r, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
                continue;
            QString target = attrValue(r, "Target");
            // Targets are taken from the package root: "/word/document.xml" and
            // "./word/document.xml" both become "word/document.xml".
            while (target.startsWith(u'/'))
                target.remove(0, 1);
            if (target.startsWith(QLatin1String("./")))
                target.remove(0, 2);
            if (!target.isEmpty()) {
                d.mainPart = target;
                break;
            }
        }
    }
    const QString type = package.contentType(d.mainPart);
    if (type == QLatin1String(kTemplateContentType))
        d.isTemplate = true;
    else if (type != QLatin1String(kDocumentContentType))
        return std::nullopt; // a macro-enabled document, a spreadsheet...

    // A word processor does not take such names either; an archive tool
    // that unpacked them would write outside its folder.
    for (qsizetype i = 0; i < d.names.size(); ++i) {
        if (climbsOut(d.names[i]))
            fail(QStringLiteral("недопустимое имя части %1").arg(d.names[i]));
        // A case-only duplicate is refused because every lookup matches names without regard to
        // case and would only ever see the first.
        for (qsizetype j = 0; j < i; ++j)
            if (d.names[j].compare(d.names[i], Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("две части с именем %1").arg(d.names[i]));
    }
    // Checked last, so a relationship pointing at a missing part fails with this reason rather
    // than at the first read.
    if (!package.hasPart(d.mainPart))
        fail(QStringLiteral("нет основной части %1").arg(d.mainPart));
    return package;
}

// Builds the five parts of a minimal document in memory and passes the archive through open, so a
// blank package goes through the same checks as a file.
Package Package::blank()
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const QByteArray types =
        decl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"" + kRelationshipsType + "\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Default Extension=\"png\" ContentType=\"image/png\"/>"
               "<Override PartName=\"/word/document.xml\" ContentType=\"" + kDocumentContentType + "\"/>"
               "<Override PartName=\"/word/styles.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
               "</Types>";
    const QByteArray rootRels =
        decl + "<Relationships xmlns=\"" + kRelationshipsNs + "\"><Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
               "Target=\"word/document.xml\"/></Relationships>";
    const QByteArray documentRels =
        decl + "<Relationships xmlns=\"" + kRelationshipsNs + "\"><Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
               "Target=\"styles.xml\"/></Relationships>";
    // A4 portrait, 2 cm margins.
    const QByteArray document =
        decl + "<w:document xmlns:w=\"" + w + "\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>"
               "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
               "w:bottom=\"1134\" w:left=\"1134\" w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/>"
               "</w:sectPr></w:body></w:document>";
    // w:sz counts half-points, so 30, 27 and 24 give 15, 13.5 and 12 pt headings; outlineLvl is
    // zero-based, one below the heading level.
    auto heading = [](int level, int halfPoints) {
        const QByteArray n = QByteArray::number(level);
        return "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n + "\"><w:name w:val=\"heading " + n
               + "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
                 "<w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"" + QByteArray::number(level - 1)
               + "\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"" + QByteArray::number(halfPoints) + "\"/><w:szCs w:val=\""
               + QByteArray::number(halfPoints) + "\"/></w:rPr></w:style>";
    };
    // Body defaults: Times New Roman at 24 half-points (12 pt), and 120 twentieths of a point (6
    // pt) after each paragraph.
    const QByteArray styles =
        decl + "<w:styles xmlns:w=\"" + w + "\"><w:docDefaults><w:rPrDefault><w:rPr>"
               "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"Times New Roman\" "
               "w:cs=\"Times New Roman\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"
               "<w:lang w:val=\"ru-RU\" w:eastAsia=\"ru-RU\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
               "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>"
               "</w:pPrDefault></w:docDefaults>"
               "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
               "<w:qFormat/></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/>"
               "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr>"
               "<w:spacing w:after=\"240\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/>"
               "<w:szCs w:val=\"32\"/></w:rPr></w:style>"
        + heading(1, 30) + heading(2, 27) + heading(3, 24)
        + "<w:style w:type=\"paragraph\" w:styleId=\"TableText\"><w:name w:val=\"Table Text\"/>"
          "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:before=\"40\" w:after=\"40\"/></w:pPr>"
          "<w:rPr><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:style>"
          "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
          "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>"
          "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
          "<w:semiHidden/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
          "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/>"
          "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style></w:styles>";

    const QList<QPair<const char*, QByteArray>> parts{{kTypesPart, types},
                                                     {"_rels/.rels", rootRels},
                                                     {"word/document.xml", document},
                                                     {"word/_rels/document.xml.rels", documentRels},
                                                     {"word/styles.xml", styles}};
    ArchiveWriter writer;
    for (const auto& [name, bytes] : parts)
        writer.addFromMemory(name, bytes);
    // open takes ownership of the finished archive bytes.
    std::optional<Package> package = open(writer.finish());
    if (!package)
        throw std::bad_alloc(); // cannot happen: the parts above make a Word document
    return std::move(*package);
}

QString Package::mainPart() const { return d->mainPart; }

bool Package::isTemplate() const { return d->isTemplate; }

// Both archive entries and added parts count; a replaced entry is still found through its index.
bool Package::hasPart(const QString& name) const { return d->entryOf(name) >= 0 || d->addedOf(name) >= 0; }

// Looks first for a replacement of an archive entry, then decompresses the entry itself under the
// limit, then looks among added parts; bytes already in memory are size-checked after the lookup.
QByteArray Package::part(const QString& name, qint64 limit) const
{
    const QByteArray* held = nullptr;
    const qsizetype index = d->entryOf(name);
    if (index >= 0) {
        if (const auto it = d->replaced.find(index); it != d->replaced.end())
            held = &it->second;
        else
            return d->read(index, limit);
    } else if (const qsizetype j = d->addedOf(name); j >= 0) {
        held = &d->added[j].second;
    } else {
        fail(QStringLiteral("нет части %1").arg(name));
    }
    if (held->size() > limit)
        fail(QStringLiteral("часть %1 больше %2 МБ").arg(name).arg(limit / (1024 * 1024)));
    return *held;
}

QString Package::contentType(const QString& name) const
{
    // PartName values are absolute, hence the leading slash; each call parses [Content_Types].xml
    // afresh, including any unsaved edit to it.
    DocPtr types = parsePart(part(QLatin1String(kTypesPart)), QLatin1String(kTypesPart));
    return contentTypeIn(types.get(), u'/' + name);
}

void Package::setPart(const QString& name, const QByteArray& bytes, const QString& contentType)
{
    // Existing names already passed open's checks or this one, so only a new name is tested.
    if (!hasPart(name) && !isPlainPartName(name))
        fail(QStringLiteral("недопустимое имя части %1").arg(name));
    // Stored first, so the bytes are kept even when the content type below already matches.
    d->store(name, bytes);
    // An equal type from either Override or Default leaves [Content_Types].xml untouched: a .png
    // part given "image/png" where the png Default exists changes nothing else.
    if (contentType.isEmpty() || this->contentType(name) == contentType)
        return;
    DocPtr types = parsePart(part(QLatin1String(kTypesPart)), QLatin1String(kTypesPart));
    xmlNode* root = xmlDocGetRootElement(types.get());
    xmlNode* o = overrideOf(types.get(), u'/' + name);
    // A missing Override is created in the root's namespace with the absolute part name; an
    // existing one only gets its ContentType replaced.
    if (!o) {
        o = xmlNewChild(root, root->ns, X("Override"), nullptr);
        xmlSetProp(o, X("PartName"), X((u'/' + name).toUtf8().constData()));
    }
    xmlSetProp(o, X("ContentType"), X(contentType.toUtf8().constData()));
    d->store(QLatin1String(kTypesPart), serialize(types.get()));
}

void Package::declareMainPartDocument()
{
    DocPtr types = parsePart(part(QLatin1String(kTypesPart)), QLatin1String(kTypesPart));
    xmlNode* root = xmlDocGetRootElement(types.get());
    // Same Override edit as setPart, but for the main part, with the document type written even
    // when a Default would match.
    xmlNode* o = overrideOf(types.get(), u'/' + d->mainPart);
    if (!o) {
        o = xmlNewChild(root, root->ns, X("Override"), nullptr);
        xmlSetProp(o, X("PartName"), X((u'/' + d->mainPart).toUtf8().constData()));
    }
    xmlSetProp(o, X("ContentType"), X(kDocumentContentType));
    d->store(QLatin1String(kTypesPart), serialize(types.get()));
    // From here isTemplate reports false, matching the declared type.
    d->isTemplate = false;
}

QString Package::addRelationship(const QString& source, const QString& type, const QString& target)
{
    const QString relsName = relationshipsPartOf(source);
    DocPtr rels;
    if (hasPart(relsName)) {
        rels = parsePart(part(relsName), relsName);
    } else {
        // With no relationships part yet, a new document gets a Relationships root whose default
        // namespace is the relationships namespace.
        rels.reset(xmlNewDoc(X("1.0")));
        if (!rels)
            throw std::bad_alloc();
        xmlNode* root = xmlNewDocNode(rels.get(), nullptr, X("Relationships"), nullptr);
        xmlSetNs(root, xmlNewNs(root, X(kRelationshipsNs), nullptr));
        xmlDocSetRootElement(rels.get(), root);
    }
    xmlNode* root = xmlDocGetRootElement(rels.get());
    QStringList ids;
    for (xmlNode* r = root->children; r; r = r->next)
        if (hasLocalName(r, "Relationship"))
            ids.append(attrValue(r, "Id"));
    // Starts one past the count and skips taken ids: with rId1, rId2 and rId5 the count is 3, so
    // rId4 is chosen; with rId1 and rId3, rId3 is taken and rId4 follows.
    int n = int(ids.size()) + 1;
    while (ids.contains(QStringLiteral("rId%1").arg(n)))
        ++n;
    const QString id = QStringLiteral("rId%1").arg(n);
    xmlNode* r = xmlNewChild(root, root->ns, X("Relationship"), nullptr);
    xmlSetProp(r, X("Id"), X(id.toUtf8().constData()));
    xmlSetProp(r, X("Type"), X(type.toUtf8().constData()));
    xmlSetProp(r, X("Target"), X(target.toUtf8().constData()));
    // setPart stores the part and declares the relationships type; where a rels Default already
    // matches, as in blank, no Override is added.
    setPart(relsName, serialize(rels.get()), QLatin1String(kRelationshipsType));
    return id;
}

QString Package::freePartName(const QString& folder, const QString& stem, const QString& suffix) const
{
    // Counts from 1: folder "word/media", stem "image", suffix ".png" gives
    // "word/media/image1.png" unless taken, then image2 and so on, with taken names matched
    // without regard to case.
    for (int n = 1;; ++n) {
        const QString name = folder + u'/' + stem + QString::number(n) + suffix;
        if (!hasPart(name))
            return name;
    }
}

// Original entries come first in archive order, each rebuilt from its replacement or copied
// compressed, both with the original time; added parts follow in order with no time set.
QByteArray Package::save() const
{
    ArchiveWriter writer;
    for (qsizetype i = 0; i < d->names.size(); ++i) {
        // The archive's raw name bytes are reused rather than the decoded text.
        const char* name = zip_get_name(d->zip.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (const auto it = d->replaced.find(i); it != d->replaced.end())
            writer.addFromMemory(name, it->second, d->mtimes[i]);
        else
            writer.addCopy(d->zip.get(), i, name, d->mtimes[i]);
    }
    for (const auto& [name, bytes] : d->added)
        writer.addFromMemory(name.toUtf8().constData(), bytes);
    return writer.finish();
}

} // namespace limentor::docx
