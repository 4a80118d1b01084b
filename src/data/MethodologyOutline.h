#pragma once

#include <QList>
#include <QString>

namespace limentor {

class TeacherFile;

// What of a methodology the statistics count by: the blocks in order and
// every topic with whether it is active. Read from the methodology template
// or from a teacher file, which carries the methodology it was made from.
struct MethodologyOutline {
    struct Block {
        int id = 0;
        QString number;
        QString name;
    };
    struct Topic {
        int blockId = 0;
        int temaId = 0;
        QString name;
        bool active = false;
    };
    QList<Block> blocks;
    QList<Topic> topics;
};

MethodologyOutline methodologyOutline(const TeacherFile& file);
// Loads the file (a template or a teacher file); throws DataError as loading does.
MethodologyOutline readMethodologyOutline(const QString& path);

// How the two sides of a comparison are named in its sentence: "в первой
// папке" and "в этой папке", or "в методике программы" and "в файле педагога".
struct OutlineSides {
    QString first;
    QString other;
};

// The first difference between two methodologies as a sentence, empty when
// the statistics of one may be put beside the other's: the blocks in order
// (id, number, name) and the active topics (by block and topic id, with their
// texts). Texts are compared with white space trimmed and runs of it (a
// non-breaking space included) taken as one blank; two texts that still
// differ are shown with the place of the first difference and the codes of
// the two characters there, since a Latin "o" and a Cyrillic "о" look alike.
// A topic that is there on both sides but active on one only is said to be
// switched off on the other.
QString methodologyDifference(const MethodologyOutline& first, const MethodologyOutline& other,
                              const OutlineSides& sides = {QStringLiteral("в первой папке"),
                                                           QStringLiteral("в этой папке")});

} // namespace limentor
