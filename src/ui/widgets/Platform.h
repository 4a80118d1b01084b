#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QFileDialog;
class QPrinter;
class QWidget;

namespace limentor {

// The shell's default "open" action for a file or a web address. Replaceable,
// so that no test ever launches another application. Returns whether the
// desktop accepted the request.
using ShellOpenHandler = std::function<bool(const QUrl&)>;
ShellOpenHandler setShellOpenHandler(ShellOpenHandler handler); // returns the previous one
bool shellOpen(const QUrl& url);

// The open-file dialog. Returns the chosen path, empty when cancelled.
struct OpenFileRequest {
    QWidget* parent = nullptr;
    QString title;
    QString folder; // empty: the dialog's own choice
    QString filter; // Qt filter string, e.g. "Формат экспорта(xml) (*.xml);;Все файлы (*)"
};
using OpenFileHandler = std::function<QString(const OpenFileRequest&)>;
OpenFileHandler setOpenFileHandler(OpenFileHandler handler); // returns the previous one
QString openFileDialog(const OpenFileRequest& request);

// The toolkit's print preview of a document with its print button: `paint`
// draws the pages on the printer it is given, for the preview and for the
// printing. Replaceable, so that no test waits on the modal preview.
using PrintPreviewHandler =
    std::function<void(QWidget* parent, const QString& title, const std::function<void(QPrinter&)>& paint)>;
PrintPreviewHandler setPrintPreviewHandler(PrintPreviewHandler handler); // returns the previous one
void printPreview(QWidget* parent, const QString& title, const std::function<void(QPrinter&)>& paint);

// The toolkit's own file dialog (not the desktop's), which carries the
// program's Russian texts, and shows sizes and dates in the Russian form
// whatever the machine's regional settings. Not yet shown: the caller runs it.
QFileDialog* makeOpenFileDialog(const OpenFileRequest& request);

// The save-file dialog. The request names the file offered (its folder and
// name) and the filters, the first of which is chosen at first; the choice
// is the path (empty when cancelled) and the filter chosen.
struct SaveFileRequest {
    QWidget* parent = nullptr;
    QString title;
    QString path;
    QStringList filters; // e.g. "Рисунок PNG (*.png)"
    QString selectedFilter;
};
struct SaveFileChoice {
    QString path;
    QString filter;
};
using SaveFileHandler = std::function<SaveFileChoice(const SaveFileRequest&)>;
SaveFileHandler setSaveFileHandler(SaveFileHandler handler); // returns the previous one
SaveFileChoice saveFileDialog(const SaveFileRequest& request);
// The same kind of dialog for saving, asking before it replaces a file.
QFileDialog* makeSaveFileDialog(const SaveFileRequest& request);

// The teacher-file dialog used by the information page and the register's add.
QString teacherFileFilter();
QString teacherFileDialogTitle();

} // namespace limentor
