#include "Platform.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace limentor {

namespace {
ShellOpenHandler& shellHandler()
{
    static ShellOpenHandler handler = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return handler;
}

OpenFileHandler& fileHandler()
{
    static OpenFileHandler handler = [](const OpenFileRequest& r) {
        return QFileDialog::getOpenFileName(r.parent, r.title, r.folder, r.filter);
    };
    return handler;
}
} // namespace

ShellOpenHandler setShellOpenHandler(ShellOpenHandler handler)
{
    ShellOpenHandler previous = std::move(shellHandler());
    shellHandler() = std::move(handler);
    return previous;
}

bool shellOpen(const QUrl& url) { return shellHandler() ? shellHandler()(url) : false; }

OpenFileHandler setOpenFileHandler(OpenFileHandler handler)
{
    OpenFileHandler previous = std::move(fileHandler());
    fileHandler() = std::move(handler);
    return previous;
}

QString openFileDialog(const OpenFileRequest& request)
{
    return fileHandler() ? fileHandler()(request) : QString();
}

QString teacherFileFilter()
{
    return QStringLiteral("Формат экспорта(xml) (*.xml);;Все файлы (*)");
}

QString teacherFileDialogTitle() { return QStringLiteral("Открыть файл с текстом документа"); }

} // namespace limentor
