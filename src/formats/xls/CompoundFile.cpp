/*
 * Writes a version 3 compound file in memory from a list of named streams. build checks each name
 * and size, then links the directory entries into a balanced red-black tree ordered by nameLess.
 * Streams under 4096 bytes are packed into the mini stream, which has its own mini FAT. The FAT is
 * sized by a search so that it also covers its own sectors and the DIFAT. Sectors are handed out
 * in a fixed order, then the header, DIFAT, FAT, mini FAT, directory and stream bytes go into one
 * zeroed buffer where sector n starts at byte 512 × (n + 1); any failure throws DataError of kind
 * Format.
 */
#include "CompoundFile.h"

#include "data/DataError.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace limentor::cfb {

namespace {

constexpr int SectorSize = 512;
constexpr int MiniSectorSize = 64;
constexpr qint64 MiniStreamCutoff = 4096;
// Each FAT, mini FAT or DIFAT entry is a 4-byte sector number, so one 512-byte sector holds 128 of
// them.
constexpr int EntriesPerSector = SectorSize / 4;         // FAT, mini FAT, DIFAT
// A directory entry takes 128 bytes, so one sector holds four.
constexpr int DirEntriesPerSector = SectorSize / 128;
constexpr int HeaderDifatSlots = 109;

constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
// Sector numbers from this value up are reserved markers, so the total sector count must stay
// below it.
constexpr quint32 MaxRegularSector = 0xFFFFFFFA;

enum : quint8 { TypeStream = 2, TypeRoot = 5 };
enum : quint8 { Red = 0, Black = 1 };

[[noreturn]] void fail(const QString& message) { throw DataError(DataError::Kind::Format, message); }

struct Entry {
    QString name;
    quint8 type = TypeStream;
    quint8 colour = Black;
    quint32 left = NoStream;
    quint32 right = NoStream;
    quint32 child = NoStream;
    // An empty stream keeps EndOfChain and size 0, because it is given no sectors at all.
    quint32 start = EndOfChain;
    quint64 size = 0;
};

// Directory order: shorter names first, equal lengths compared unit by unit in
// upper case.
bool nameLess(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].toUpper().unicode();
        const char16_t y = b[i].toUpper().unicode();
        if (x != y)
            return x < y;
    }
    // Names equal without regard to case compare false both ways, which is how build detects
    // repeated names.
    return false;
}

// Builds a red-black tree over ids[lo, hi) (sorted by name): the midpoint is the
// subtree root. Such a tree keeps every missing child within one level of the
// others, so colouring the deepest level red (when it is not full) keeps the
// same number of black nodes on every path.
quint32 buildTree(std::vector<Entry>& entries, const std::vector<quint32>& ids, qsizetype lo, qsizetype hi,
                  int depth, int redDepth)
{
    if (lo >= hi)
        return NoStream;
    // Example with five ids [0,5): the root is index 2, its left subtree [0,2) has root 1, and its
    // right subtree [3,5) has root 4.
    const qsizetype mid = lo + (hi - lo) / 2;
    Entry& e = entries[ids[size_t(mid)]];
    // A redDepth of -1 matches no depth, so a full tree is coloured entirely black.
    e.colour = depth == redDepth ? Red : Black;
    const quint32 left = buildTree(entries, ids, lo, mid, depth + 1, redDepth);
    const quint32 right = buildTree(entries, ids, mid + 1, hi, depth + 1, redDepth);
    Entry& again = entries[ids[size_t(mid)]];
    again.left = left;
    again.right = right;
    return ids[size_t(mid)];
}

void putU16(char* p, quint16 v) { qToLittleEndian(v, p); }
void putU32(char* p, quint32 v) { qToLittleEndian(v, p); }
void putU64(char* p, quint64 v) { qToLittleEndian(v, p); }

qint64 sectorsFor(qint64 bytes, int unit) { return (bytes + unit - 1) / unit; }

void checkName(const QString& name)
{
    // The directory name field is 64 bytes including a terminating null, which leaves room for 31
    // UTF-16 units.
    if (name.isEmpty() || name.size() > 31)
        fail(QStringLiteral("Недопустимое имя потока составного файла: \"%1\".").arg(name));
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            fail(QStringLiteral("Недопустимое имя потока составного файла: \"%1\".").arg(name));
    }
}

} // namespace

QByteArray build(const QList<Stream>& streams)
{
    // Directory: the root entry, then one entry per stream in the given order.
    std::vector<Entry> entries(size_t(streams.size()) + 1);
    entries[0].name = QStringLiteral("Root Entry");
    entries[0].type = TypeRoot;
    for (qsizetype i = 0; i < streams.size(); ++i) {
        checkName(streams[i].name);
        if (quint64(streams[i].data.size()) > 0x7FFFFFFFu)
            fail(QStringLiteral("Поток \"%1\" слишком велик для составного файла.").arg(streams[i].name));
        entries[size_t(i) + 1].name = streams[i].name;
        entries[size_t(i) + 1].size = quint64(streams[i].data.size());
    }

    std::vector<quint32> sorted;
    // Only the stream entries go into the tree; the root entry (id 0) points to the tree through
    // its child field.
    for (quint32 id = 1; id < entries.size(); ++id)
        sorted.push_back(id);
    std::sort(sorted.begin(), sorted.end(),
              [&](quint32 a, quint32 b) { return nameLess(entries[a].name, entries[b].name); });
    // Once the ids are sorted, any neighbouring pair that is not strictly ordered holds two names
    // that are equal without regard to case.
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (!nameLess(entries[sorted[i - 1]].name, entries[sorted[i]].name))
            fail(QStringLiteral("Повторное имя потока составного файла: \"%1\".").arg(entries[sorted[i]].name));
    }
    int deepest = 0;
    // Finds the depth of the lowest level. With 5 streams, deepest stops at 2 because 7 ≥ 5; the
    // tree is not full, so level 2 is red. With 3 streams it stops at 1 and the tree is full.
    while ((qint64(2) << deepest) - 1 < qint64(sorted.size()))
        ++deepest;
    const bool full = (qint64(2) << deepest) - 1 == qint64(sorted.size());
    entries[0].child = buildTree(entries, sorted, 0, qsizetype(sorted.size()), 0, full ? -1 : deepest);

    // Small streams go into the mini stream, in 64-byte mini sectors.
    QByteArray miniStream;
    std::vector<quint32> miniFat;
    for (qsizetype i = 0; i < streams.size(); ++i) {
        const QByteArray& data = streams[i].data;
        // Empty streams are skipped here and in the regular allocation.
        if (data.isEmpty() || data.size() >= MiniStreamCutoff)
            continue;
        const auto first = quint32(miniFat.size());
        // Each mini chain is contiguous. A 100-byte stream takes 2 mini sectors, linked first →
        // first+1 → EndOfChain, and is padded to 128 bytes so the next stream starts on a mini
        // sector boundary.
        const auto count = quint32(sectorsFor(data.size(), MiniSectorSize));
        for (quint32 k = 0; k < count; ++k)
            miniFat.push_back(k + 1 < count ? first + k + 1 : EndOfChain);
        entries[size_t(i) + 1].start = first;
        miniStream += data;
        miniStream += QByteArray(qsizetype(count) * MiniSectorSize - data.size(), '\0');
    }

    const qint64 miniFatSectors = sectorsFor(qint64(miniFat.size()) * 4, SectorSize);
    const qint64 dirSectors = sectorsFor(qint64(entries.size()), DirEntriesPerSector);
    const qint64 miniStreamSectors = sectorsFor(miniStream.size(), SectorSize);
    qint64 contentSectors = miniFatSectors + dirSectors + miniStreamSectors;
    for (const Stream& s : streams) {
        if (s.data.size() >= MiniStreamCutoff)
            contentSectors += sectorsFor(s.data.size(), SectorSize);
    }

    // The FAT must also describe its own sectors and the DIFAT sectors that
    // list FAT sectors beyond the header's 109 slots.
    qint64 fatSectors = 0;
    qint64 difatSectors = 0;
    // Finds the smallest FAT that covers every sector, including the FAT's own and the DIFAT's.
    // Example: with 200 content sectors, 1 FAT sector gives 128 < 201, and 2 give 256 ≥ 202, so
    // the result is 2.
    for (;;) {
        difatSectors = fatSectors > HeaderDifatSlots
            ? sectorsFor(fatSectors - HeaderDifatSlots, EntriesPerSector - 1) : 0;
        if (fatSectors * EntriesPerSector >= contentSectors + fatSectors + difatSectors)
            break;
        ++fatSectors;
    }
    const qint64 totalSectors = contentSectors + fatSectors + difatSectors;
    if (totalSectors >= qint64(MaxRegularSector))
        fail(QStringLiteral("Данные слишком велики для составного файла."));

    // Sector order: FAT, DIFAT, mini FAT, directory, mini stream, big streams.
    std::vector<quint32> fat(size_t(fatSectors * EntriesPerSector), FreeSect);
    quint32 next = 0;
    // Hands out consecutive sectors starting at next. A nonzero mark (FatSect, DifSect) is written
    // into every entry; otherwise the entries form a chain ending in EndOfChain. A count of 0
    // returns EndOfChain, and the order of the calls fixes the sector layout.
    auto allocate = [&](qint64 count, quint32 mark) {
        const quint32 first = next;
        for (qint64 k = 0; k < count; ++k, ++next)
            fat[next] = mark ? mark : (k + 1 < count ? next + 1 : EndOfChain);
        return count > 0 ? first : EndOfChain;
    };
    const quint32 fatStart = allocate(fatSectors, FatSect);
    const quint32 difatStart = allocate(difatSectors, DifSect);
    const quint32 miniFatStart = allocate(miniFatSectors, 0);
    const quint32 dirStart = allocate(dirSectors, 0);
    const quint32 miniStreamStart = allocate(miniStreamSectors, 0);
    // The root entry's start and size describe the mini stream. With no small streams they are
    // EndOfChain and 0.
    entries[0].start = miniStreamStart;
    entries[0].size = quint64(miniStream.size());
    for (qsizetype i = 0; i < streams.size(); ++i) {
        const qint64 size = streams[i].data.size();
        // Uses the same cutoff test as the sizing loop, so the sectors allocated match the sectors
        // counted.
        if (size >= MiniStreamCutoff)
            entries[size_t(i) + 1].start = allocate(sectorsFor(size, SectorSize), 0);
    }

    // The extra 512 bytes hold the header, which comes before sector 0.
    QByteArray out(SectorSize * (totalSectors + 1), '\0');
    char* const base = out.data();
    auto sector = [&](qint64 index) { return base + SectorSize * (index + 1); };

    // Header.
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(base, signature, sizeof signature);
    putU16(base + 24, 0x003E);     // minor version
    putU16(base + 26, 0x0003);     // major version 3: 512-byte sectors
    putU16(base + 28, 0xFFFE);     // little-endian
    putU16(base + 30, 9);          // sector shift
    putU16(base + 32, 6);          // mini sector shift
    putU32(base + 40, 0);          // directory sector count: always 0 in version 3
    putU32(base + 44, quint32(fatSectors));
    putU32(base + 48, dirStart);
    putU32(base + 56, quint32(MiniStreamCutoff));
    putU32(base + 60, miniFatStart);
    putU32(base + 64, quint32(miniFatSectors));
    putU32(base + 68, difatStart);
    putU32(base + 72, quint32(difatSectors));
    // The FAT sectors are consecutive from fatStart, so the header slots list fatStart,
    // fatStart+1, and so on; unused slots are FreeSect.
    for (int k = 0; k < HeaderDifatSlots; ++k)
        putU32(base + 76 + 4 * k, k < fatSectors ? fatStart + quint32(k) : FreeSect);

    // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
    for (qint64 d = 0; d < difatSectors; ++d) {
        char* p = sector(difatStart + d);
        for (int k = 0; k < EntriesPerSector - 1; ++k) {
            // Example: for d = 1 and k = 0 this is FAT sector 109 + 127 = 236.
            const qint64 fatIndex = HeaderDifatSlots + d * (EntriesPerSector - 1) + k;
            putU32(p + 4 * k, fatIndex < fatSectors ? fatStart + quint32(fatIndex) : FreeSect);
        }
        putU32(p + SectorSize - 4, d + 1 < difatSectors ? difatStart + quint32(d + 1) : EndOfChain);
    }

    // The FAT sectors are contiguous, so the table is written as one run from fatStart.
    for (size_t k = 0; k < fat.size(); ++k)
        putU32(sector(fatStart) + 4 * k, fat[k]);

    // Pads the mini FAT to whole sectors with FreeSect; when there are no small streams,
    // miniFatSectors is 0 and nothing is written.
    miniFat.resize(size_t(miniFatSectors * EntriesPerSector), FreeSect);
    for (size_t k = 0; k < miniFat.size(); ++k)
        putU32(sector(miniFatStart) + 4 * k, miniFat[k]);

    // Directory; the unused tail of its last sector holds empty entries.
    for (qint64 k = 0; k < dirSectors * DirEntriesPerSector; ++k) {
        char* p = sector(dirStart) + 128 * k;
        if (k >= qint64(entries.size())) {
            // Unused entries need NoStream links; their other fields keep the buffer's zeros.
            putU32(p + 68, NoStream);
            putU32(p + 72, NoStream);
            putU32(p + 76, NoStream);
            continue;
        }
        const Entry& e = entries[size_t(k)];
        for (qsizetype c = 0; c < e.name.size(); ++c)
            putU16(p + 2 * c, e.name[c].unicode());
        // The length is in bytes and counts the null terminator, which is already zero in the
        // buffer. For "Root Entry" it is 22.
        putU16(p + 64, quint16((e.name.size() + 1) * 2));
        p[66] = char(e.type);
        p[67] = char(e.colour);
        putU32(p + 68, e.left);
        putU32(p + 72, e.right);
        putU32(p + 76, e.child);
        putU32(p + 116, e.start);
        putU64(p + 120, e.size);
    }

    // The mini stream's sectors are consecutive, so one copy places it; the rest of its last
    // sector stays zero.
    if (!miniStream.isEmpty())
        std::memcpy(sector(miniStreamStart), miniStream.constData(), size_t(miniStream.size()));
    for (qsizetype i = 0; i < streams.size(); ++i) {
        const QByteArray& data = streams[i].data;
        if (data.size() >= MiniStreamCutoff)
            std::memcpy(sector(entries[size_t(i) + 1].start), data.constData(), size_t(data.size()));
    }
    return out;
}

} // namespace limentor::cfb
