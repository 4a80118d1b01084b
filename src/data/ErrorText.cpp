#include "ErrorText.h"

#include <QDir>
#include <QFileDevice>

#include <libxml/xmlerror.h>

#include <cerrno>
#include <cstring>

namespace limentor {

namespace {

struct Sentence {
    int code;
    const char* text;
};

// What the user is told for each system error a file operation meets.
const Sentence kSystemSentences[] = {
    {ENOSPC, "На диске не осталось свободного места"},
#ifdef EDQUOT
    {EDQUOT, "Исчерпана дисковая квота: места для файлов этого пользователя больше нет"},
#endif
    {EFBIG, "Файл превысил наибольший допустимый размер"},
    {EACCES, "Нет доступа: не хватает прав на этот файл или папку"},
    {EPERM, "Операция запрещена: не хватает прав на этот файл или папку"},
    {EROFS, "Диск или папка доступны только для чтения"},
    {ENAMETOOLONG, "Слишком длинное имя файла или путь к нему"},
    {ENOENT, "Файл или папка не найдены"},
    {ENOTDIR, "Часть пути к файлу не является папкой"},
    {EISDIR, "На месте файла находится папка"},
    {EEXIST, "Файл с таким именем уже существует"},
    {EIO, "Ошибка ввода-вывода: диск или сетевая папка не отвечает как следует"},
    {EMFILE, "Открыто слишком много файлов"},
    {ENFILE, "Открыто слишком много файлов"},
    {EBUSY, "Файл занят другой программой"},
#ifdef ETXTBSY
    {ETXTBSY, "Файл занят другой программой"},
#endif
    {ENOMEM, "Недостаточно памяти"},
    {EINVAL, "Недопустимое имя файла или недопустимая операция с файлом"},
    {EXDEV, "Файл нельзя перенести на другой диск простым переименованием"},
#ifdef ELOOP
    {ELOOP, "Слишком много символических ссылок в пути к файлу"},
#endif
#ifdef ESTALE
    {ESTALE, "Сетевая папка больше недоступна"},
#endif
    {ENXIO, "Устройство недоступно"},
    {ENODEV, "Устройство недоступно"},
};

const char* sentenceFor(int code)
{
    for (const Sentence& s : kSystemSentences)
        if (s.code == code)
            return s.text;
    return nullptr;
}

QString libraryText(int code) { return QString::fromLocal8Bit(std::strerror(code)).trimmed(); }

} // namespace

QString withOriginalText(const QString& sentence, const QString& original)
{
    const QString inner = original.trimmed();
    if (inner.isEmpty() || inner == sentence)
        return sentence;
    return sentence + QStringLiteral(" (") + inner + QLatin1Char(')');
}

int systemErrorCode(const QString& systemText)
{
    const QString text = systemText.trimmed();
    if (text.isEmpty())
        return 0;
    for (const Sentence& s : kSystemSentences) {
        // Qt words a few errors itself; the rest come from the C library.
        if (text.compare(qt_error_string(s.code), Qt::CaseInsensitive) == 0
            || text.compare(libraryText(s.code), Qt::CaseInsensitive) == 0)
            return s.code;
    }
    return 0;
}

QString describeSystemError(int code, const QString& systemText)
{
    const QString original = systemText.trimmed().isEmpty() && code != 0 ? libraryText(code) : systemText;
    if (const char* sentence = sentenceFor(code))
        return withOriginalText(QString::fromUtf8(sentence), original);
    if (original.trimmed().isEmpty())
        return QStringLiteral("Неизвестная ошибка файловой системы");
    return withOriginalText(QStringLiteral("Ошибка файловой системы"), original);
}

QString describeSystemError(const QString& systemText)
{
    return describeSystemError(systemErrorCode(systemText), systemText);
}

QString describeFileError(const QFileDevice& device)
{
    const QString text = device.errorString();
    int code = systemErrorCode(text);
    if (code == 0) {
        // Texts of Qt's own that carry no system number.
        switch (device.error()) {
        case QFileDevice::PermissionsError: code = EACCES; break;
        case QFileDevice::ResourceError: code = ENOSPC; break;
        default: break;
        }
    }
    return describeSystemError(code, text);
}

QString xmlErrorPhrase(int parserCode, const QString& parserText)
{
    QString what;
    switch (parserCode) {
    case XML_ERR_DOCUMENT_EMPTY:
    case XML_ERR_DOCUMENT_START: what = QStringLiteral("файл пуст или не начинается с элемента"); break;
    case XML_ERR_DOCUMENT_END: what = QStringLiteral("после корневого элемента идёт лишний текст"); break;
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED: what = QStringLiteral("файл обрывается, не закрыв элемент"); break;
    case XML_ERR_TAG_NAME_MISMATCH:
        what = QStringLiteral("закрывающий тег не соответствует открывающему");
        break;
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
        what = QStringLiteral("в тексте есть знаки, недопустимые в XML или в кодировке файла");
        break;
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING: what = QStringLiteral("кодировка файла не поддерживается"); break;
    case XML_ERR_ATTRIBUTE_REDEFINED: what = QStringLiteral("у элемента повторяется атрибут"); break;
    case XML_ERR_LT_IN_ATTRIBUTE:
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE: what = QStringLiteral("значение атрибута записано неправильно"); break;
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
        what = QStringLiteral("знак & стоит без экранирования или ссылается на неизвестную сущность");
        break;
    case XML_ERR_NO_MEMORY: what = QStringLiteral("для разбора файла не хватило памяти"); break;
    case XML_ERR_INTERNAL_ERROR:
        if (parserText.contains(QLatin1String("depth"), Qt::CaseInsensitive)) {
            what = QStringLiteral("элементы вложены друг в друга слишком глубоко");
            break;
        }
        [[fallthrough]];
    default: what = QStringLiteral("нарушена разметка XML"); break;
    }
    return what;
}

QString describeXmlError(const QString& file, int line, int parserCode, const QString& parserText)
{
    const QString what = xmlErrorPhrase(parserCode, parserText);
    QString sentence = QStringLiteral("Файл %1 повреждён").arg(QDir::toNativeSeparators(file));
    if (line > 0)
        sentence += QStringLiteral(" в строке %1").arg(line);
    sentence += QStringLiteral(": ") + what;
    return withOriginalText(sentence, parserText);
}

} // namespace limentor
