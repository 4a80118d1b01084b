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
SaveFileHandler& saveHandler()
{
    static SaveFileHandler handler = [](const SaveFileRequest& r) {
        SaveFileChoice choice;
        QString filter = r.selectedFilter;
        // The toolkit's own dialog asks before it replaces a file.
        choice.path = QFileDialog::getSaveFileName(r.parent, r.title, r.path, r.filters.join(QStringLiteral(";;")),
                                                   &filter);
        choice.filter = filter;
        return choice;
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

SaveFileHandler setSaveFileHandler(SaveFileHandler handler)
{
    SaveFileHandler previous = std::move(saveHandler());
    saveHandler() = std::move(handler);
    return previous;
}

SaveFileChoice saveFileDialog(const SaveFileRequest& request)
{
    return saveHandler() ? saveHandler()(request) : SaveFileChoice();
}

QString teacherFileFilter()
{
    return QStringLiteral("Формат экспорта(xml) (*.xml);;Все файлы (*)");
}

QString teacherFileDialogTitle() { return QStringLiteral("Открыть файл с текстом документа"); }

} // namespace limentor
