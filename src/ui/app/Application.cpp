#include "Application.h"

#include "MainForm.h"
#include "Translation.h"
#include "data/AtomicFile.h"
#include "shell/ProgramFolder.h"
#include "ui/widgets/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace limentor {

namespace {

// Watches a window for its first expose, which draws its first frame, and
// runs the work from the event loop after it. It goes with its window.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, std::function<void()> work)
        : QObject(window), m_work(std::move(work))
    {
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(this);
        QTimer::singleShot(FallbackMs, this, [this] { run(); });
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_queued) {
            m_queued = true;
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    static constexpr int FallbackMs = 500;

    void run()
    {
        if (m_done)
            return;
        m_done = true;
        m_work();
        deleteLater();
    }

    std::function<void()> m_work;
    bool m_queued = false;
    bool m_done = false;
};

} // namespace

void setUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Limentor"));
    applyRussianRegionalSettings(app);
    installMessageBoxes();
}

void afterFirstFrame(QWidget* window, std::function<void()> work)
{
    if (!window->windowHandle())
        window->winId(); // makes the native window whose expose is watched
    new FirstFrameWatch(window, std::move(work));
}

std::unique_ptr<TMainForm> openMainWindow(const QString& executableFolder, QStringList& folderErrors)
{
    // Lets the desktop match the window with the installed menu entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(LIMENTOR_APP_ID));

    // Beside the executable when that folder is writable, else the user's own
    // folder, filled with the installed sample files before anything reads them.
    const ProgramFolderChoice folder = prepareProgramFolder(executableFolder, userProgramFolder(), &folderErrors);
    // No save follows a link planted in the folder to a place outside it.
    setProgramFolderForWrites(folder.folder);

    auto form = std::make_unique<TMainForm>(folder.folder);
    form->state().perUserProgramFolder = folder.perUser;

    // The icon, from the desktop's theme or else the logo, is read and decoded
    // once the window is on screen.
    const QString logo = QDir(folder.folder).filePath(QStringLiteral("Files/logo.png"));
    afterFirstFrame(form.get(), [logo] {
        QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(LIMENTOR_APP_ID), QIcon(logo)));
    });
    form->show();
    return form;
}

namespace {

std::unique_ptr<TMainForm> refuseToStart(const QByteArray& executableFolder)
{
    const QString text = unusableProgramFolderText(executableFolder);
    const QByteArray said = text.toUtf8().replace("\r\n", "\n") + '\n';
    std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
    std::fflush(stderr);
    showMessage(text + QStringLiteral("\r\nПрограмма будет закрыта."), MsgKind::Error);
    return nullptr;
}

} // namespace

std::unique_ptr<TMainForm> startProgram(const QByteArray& executableFolder)
{
    const QString folder = folderFromSystemName(executableFolder);
    if (folder.isEmpty())
        return refuseToStart(executableFolder);
    return startMainWindow(folder);
}

std::unique_ptr<TMainForm> startMainWindow(const QString& executableFolder)
{
    if (executableFolder.isEmpty())
        return refuseToStart(QByteArray());
    QStringList folderErrors;
    std::unique_ptr<TMainForm> form = openMainWindow(executableFolder, folderErrors);
    if (!folderErrors.isEmpty())
        showMessage(programFolderFailureText(form->state().programFolder, folderErrors), MsgKind::Warning);
    return form;
}

} // namespace limentor
