#include "Platform.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace limentor {

namespace {

// The file list of the dialog: the toolkit writes sizes and dates in the
// machine's regional settings ("13 Dec 2025", "787 bytes"); the program
// writes them as everything else it shows, in Russian.
class RussianFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale russian;
        if (index.column() == 2) // the kind of a file comes translated, that of a folder not
            return info.isDir() ? QStringLiteral("Папка") : QIdentityProxyModel::data(index, role);
        if (index.column() == 3)
            return russian.toString(info.lastModified(), QLocale::ShortFormat);
        if (info.isDir())
            return QIdentityProxyModel::data(index, role);
        const qint64 bytes = info.size();
        return bytes < 1024 ? QStringLiteral("%1 байт").arg(bytes)
                            : russian.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    }
};

ShellOpenHandler& shellHandler()
{
    static ShellOpenHandler handler = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return handler;
}

OpenFileHandler& fileHandler()
{
    static OpenFileHandler handler = [](const OpenFileRequest& r) {
        QFileDialog* dialog = makeOpenFileDialog(r);
        const bool chosen = dialog->exec() == QDialog::Accepted;
        const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
        delete dialog;
        return path;
    };
    return handler;
}

SaveFileHandler& saveHandler()
{
    static SaveFileHandler handler = [](const SaveFileRequest& r) {
        QFileDialog* dialog = makeSaveFileDialog(r);
        SaveFileChoice choice;
        if (dialog->exec() == QDialog::Accepted) {
            choice.path = dialog->selectedFiles().value(0);
            choice.filter = dialog->selectedNameFilter();
        }
        delete dialog;
        return choice;
    };
    return handler;
}

PrintPreviewHandler& previewHandler()
{
    static PrintPreviewHandler handler = [](QWidget* parent, const QString& title,
                                            const std::function<void(QPrinter&)>& paint) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(title);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) { paint(*p); });
        dialog.exec();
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

PrintPreviewHandler setPrintPreviewHandler(PrintPreviewHandler handler)
{
    PrintPreviewHandler previous = std::move(previewHandler());
    previewHandler() = std::move(handler);
    return previous;
}

void printPreview(QWidget* parent, const QString& title, const std::function<void(QPrinter&)>& paint)
{
    if (previewHandler())
        previewHandler()(parent, title, paint);
}

QFileDialog* makeOpenFileDialog(const OpenFileRequest& r)
{
    auto* dialog = new QFileDialog(r.parent, r.title, r.folder, r.filter);
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setProxyModel(new RussianFileList(dialog));
    return dialog;
}

QFileDialog* makeSaveFileDialog(const SaveFileRequest& r)
{
    auto* dialog = new QFileDialog(r.parent, r.title, r.path);
    dialog->setObjectName(QStringLiteral("saveFileDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setNameFilters(r.filters);
    if (!r.selectedFilter.isEmpty())
        dialog->selectNameFilter(r.selectedFilter);
    dialog->selectFile(QFileInfo(r.path).fileName());
    dialog->setProxyModel(new RussianFileList(dialog));
    return dialog;
}

QString teacherFileFilter()
{
    return QStringLiteral("Формат экспорта(xml) (*.xml);;Все файлы (*)");
}

QString teacherFileDialogTitle() { return QStringLiteral("Открыть файл с текстом документа"); }

} // namespace limentor
