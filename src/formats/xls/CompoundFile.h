#pragma once

// Compound File (OLE2 structured storage) writer, version 3: 512-byte sectors,
// one FAT (with DIFAT sectors once it outgrows the 109 header slots), a
// directory, and the mini stream with its mini FAT for streams under 4096
// bytes.
//
// Why our own writer rather than libgsf: the program only ever writes a flat
// storage of a stream or two (the Excel workbook), which takes a couple of
// hundred lines; one small dependency-free writer keeps the Windows build
// free of GLib and its friends, and produces the same bytes for the same
// input every time, so the output can be tested byte for byte. Nothing here
// reads compound files.

#include <QByteArray>
#include <QList>
#include <QString>

namespace limentor::cfb {

struct Stream {
    QString name; // 1 to 31 UTF-16 units, no '/', '\\', ':' or '!'
    QByteArray data;
};

// Builds a whole compound file whose root storage holds the given streams.
// Throws DataError (Format) for a bad or repeated name (names compare without
// case) or for a stream too large for the format's 32-bit sizes.
QByteArray build(const QList<Stream>& streams);

} // namespace limentor::cfb
