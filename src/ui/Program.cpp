#include "Program.h"

#include "MessageBox.h"
#include "Translation.h"
#include "shell/Messages.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

namespace limentor {

QString applicationName() { return QStringLiteral("Limentor"); }

void prepareApplication(QApplication& app)
{
    QApplication::setApplicationName(applicationName());
    QApplication::setApplicationDisplayName(applicationTitle());
    // Lets the desktop match the window with the installed menu entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(LIMENTOR_APP_ID));
    applyRussianRegionalSettings(app);
    installMessageBoxes();
}

void setApplicationIcon(const QString& programFolder)
{
    QApplication::setWindowIcon(QIcon::fromTheme(
        QString::fromLatin1(LIMENTOR_APP_ID), QIcon(QDir(programFolder).filePath(QStringLiteral("Files/logo.png")))));
}

} // namespace limentor
