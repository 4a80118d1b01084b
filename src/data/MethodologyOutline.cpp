/*
 * Builds a MethodologyOutline from the question blocks of a TeacherFile, and compares two outlines
 * to return their first difference as a sentence, or an empty text when there is none.
 * methodologyOutline walks each block and its topics in document order, so blocks keep file order
 * and each topic carries its block's id. methodologyDifference first compares blocks position by
 * position, then matches topics across both sides by the pair (block id, topic id) built in byKey.
 * Every text passes through normalized before it is compared, and textsDiffer marks the first
 * differing character together with its code.
 */
#include "MethodologyOutline.h"

#include "TeacherFile.h"
#include "Xml.h"

#include <QMap>

#include <algorithm>
#include <optional>

namespace limentor {

namespace {

// Gives 0 when tryStrictInt rejects the text, so a missing or malformed id reads as 0 and a
// missing "active" attribute counts as inactive.
int intOf(const QString& text)
{
    int value = 0;
    return xml::tryStrictInt(text, value) ? value : 0;
}

// White space at the ends dropped and every run of it (tabs, line breaks,
// non-breaking spaces) made one blank: a stray blank changes no methodology.
QString normalized(const QString& text) { return text.simplified(); }

// Upper-case hex code padded to four digits; for example, a Cyrillic о (0x43E) gives "код U+043E".
QString codeOf(QChar c)
{
    return QStringLiteral("код U+%1").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
}

// A blank or non-printing character is shown as one space, so a tab or line break does not break
// up the quoted text in the message.
QString shown(QChar c) { return c.isPrint() && !c.isSpace() ? QString(c) : QStringLiteral(" "); }

// «b», а не «a», and where and how they first differ.
QString textsDiffer(const QString& a, const QString& b)
{
    // Afterwards i is the length of the common prefix; for example, "abc" and "abd" stop at 2, and
    // the message names character 3.
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
        ++i;
    // Callers pass only texts that differ, so when neither of the first two branches applies, b is
    // a proper prefix of a and a.at(i) exists.
    QString where;
    if (i < a.size() && i < b.size())
        where = QStringLiteral("первое различие в знаке %1: «%2» (%3), а не «%4» (%5)")
                    .arg(i + 1)
                    .arg(shown(b.at(i)), codeOf(b.at(i)), shown(a.at(i)), codeOf(a.at(i)));
    else if (i < b.size())
        where = QStringLiteral("с знака %1 идёт лишнее: «%2» (%3)").arg(i + 1).arg(shown(b.at(i)), codeOf(b.at(i)));
    else
        where = QStringLiteral("на знаке %1 текст кончается, а должно идти «%2» (%3)")
                    .arg(i + 1)
                    .arg(shown(a.at(i)), codeOf(a.at(i)));
    // b comes first because it is the other side's text, set against what the first side has.
    return QStringLiteral("«%1», а не «%2» (%3)").arg(b, a, where);
}

using TopicKey = std::pair<int, int>; // block id, topic id

// When a key is repeated, the first topic in list order is kept, which is file order for outlines
// built by methodologyOutline.
QMap<TopicKey, MethodologyOutline::Topic> byKey(const QList<MethodologyOutline::Topic>& topics)
{
    QMap<TopicKey, MethodologyOutline::Topic> map;
    for (const MethodologyOutline::Topic& t : topics) {
        const TopicKey key{t.blockId, t.temaId};
        if (!map.contains(key)) // the first of a key is the one counted
            map.insert(key, t);
    }
    return map;
}

} // namespace

MethodologyOutline methodologyOutline(const TeacherFile& file)
{
    MethodologyOutline outline;
    // Blocks are appended before their topics are read, so both lists keep document order.
    for (const xml::Node& block : file.questionBlocks().children()) {
        MethodologyOutline::Block b;
        b.id = intOf(block.attr("id"));
        b.number = block.childText("nomer_block");
        b.name = block.childText("name_block");
        outline.blocks.append(b);
        for (const xml::Node& tema : block.child("temas").children()) {
            MethodologyOutline::Topic t;
            t.blockId = b.id;
            t.temaId = intOf(tema.attr("id"));
            t.name = tema.childText("name_tema");
            t.active = intOf(tema.attr("active")) == 1;
            outline.topics.append(t);
        }
    }
    return outline;
}

MethodologyOutline readMethodologyOutline(const QString& path) { return methodologyOutline(TeacherFile::load(path)); }

QString methodologyDifference(const MethodologyOutline& first, const MethodologyOutline& other, const OutlineSides& sides)
{
    const QList<MethodologyOutline::Block>& a = first.blocks;
    const QList<MethodologyOutline::Block>& b = other.blocks;
    // Blocks are checked over the common length before the counts, so a changed early block is
    // reported first; for example, 3 and 4 blocks that agree on the first 3 give the count
    // sentence.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i].id != b[i].id)
            return QStringLiteral("блок на месте %1 имеет номер (id) %2, а не %3").arg(i + 1).arg(b[i].id).arg(a[i].id);
        if (normalized(a[i].number) != normalized(b[i].number))
            return QStringLiteral("у блока %1 номер %2")
                .arg(a[i].id)
                .arg(textsDiffer(normalized(a[i].number), normalized(b[i].number)));
        if (normalized(a[i].name) != normalized(b[i].name))
            return QStringLiteral("у блока %1 название %2")
                .arg(normalized(a[i].number), textsDiffer(normalized(a[i].name), normalized(b[i].name)));
    }
    if (a.size() != b.size())
        return QStringLiteral("в методике блоков: %1, а не %2").arg(b.size()).arg(a.size());

    const QMap<TopicKey, MethodologyOutline::Topic> x = byKey(first.topics);
    const QMap<TopicKey, MethodologyOutline::Topic> y = byKey(other.topics);
    // Keys of both sides, each key once; sorting by (block id, topic id) makes the reported topic
    // the lowest differing pair.
    QList<TopicKey> keys = x.keys();
    for (const TopicKey& k : y.keys())
        if (!x.contains(k))
            keys.append(k);
    std::sort(keys.begin(), keys.end());
    for (const TopicKey& key : keys) {
        const auto at = [](const QMap<TopicKey, MethodologyOutline::Topic>& m, const TopicKey& k) {
            const auto it = m.constFind(k);
            return it == m.constEnd() ? std::optional<MethodologyOutline::Topic>() : std::optional(*it);
        };
        const std::optional<MethodologyOutline::Topic> s = at(x, key);
        const std::optional<MethodologyOutline::Topic> t = at(y, key);
        // A topic missing on one side counts as inactive there, so a topic that is inactive or
        // missing on both sides is skipped.
        const bool activeFirst = s && s->active;
        const bool activeOther = t && t->active;
        if (!activeFirst && !activeOther)
            continue; // counted on neither side
        if (activeFirst && activeOther) {
            if (normalized(s->name) != normalized(t->name))
                return QStringLiteral("у темы %1 блока %2 текст %3")
                    .arg(key.second)
                    .arg(key.first)
                    .arg(textsDiffer(normalized(s->name), normalized(t->name)));
            continue;
        }
        // From here exactly one side is active: its topic supplies the name, and its label says
        // where the topic is counted.
        const MethodologyOutline::Topic& counted = activeFirst ? *s : *t;
        const QString& where = activeFirst ? sides.first : sides.other;
        const QString& elsewhere = activeFirst ? sides.other : sides.first;
        // If the topic is present on both sides, the sentence names the side where it is switched
        // off; if it is present only on the active side, the sentence names that side.
        if (s && t)
            return QStringLiteral("тема %1 блока %2 («%3») есть в обеих методиках, но %4 она отключена (active не 1)")
                .arg(key.second)
                .arg(key.first)
                .arg(normalized(counted.name), elsewhere);
        return QStringLiteral("тема %1 блока %2 («%3») есть только %4")
            .arg(key.second)
            .arg(key.first)
            .arg(normalized(counted.name), where);
    }
    // Empty means that the blocks and the active topics agree, so the statistics may be put side
    // by side.
    return {};
}

} // namespace limentor
