// Arbitrary bytes into the RTF reader, and what it read back through the
// writer and the reader again.
#include "formats/rtf/RichTextWriter.h"
#include "formats/rtf/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    QString error;
    if (!limentor::rtf::readRtf(bytes, doc, &error))
        return 0;
    const QByteArray written = limentor::rtf::writeRtf(doc);
    QTextDocument again;
    if (!limentor::rtf::readRtf(written, again, &error))
        abort(); // what the writer produces must always be RTF
    if (limentor::rtf::plainTextLines(again) != limentor::rtf::plainTextLines(doc))
        abort(); // and must carry the same text
    return 0;
}
