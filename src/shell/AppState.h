#pragma once

#include <QDir>
#include <QString>

namespace limentor {

// The state that every page shares; the main window holds the one instance.
struct AppState {
    QString programFolder;      // where the data files are, no trailing separator
    // The program folder is the user's own copy, not the executable's folder
    // (an installed program); messages then name it by its path.
    bool perUserProgramFolder = false;
    QString currentTeacherFile; // empty: none
    QString printTemplateName;  // from the last loaded teacher file; never reset
    int currentBlockId = 1;
    int currentResultId = 0;

    // A path under the program folder, built with the platform's separator.
    QString path(const QString& relative) const
    {
        return QDir::toNativeSeparators(QDir(programFolder).filePath(relative));
    }
    QString filesPath(const QString& name) const { return path(QStringLiteral("Files/") + name); }
    QString templatePath() const { return filesPath(QStringLiteral("DefaultSettings.xml")); }
    QString registerPath() const { return filesPath(QStringLiteral("AnalysisData.xml")); }
    QString registerCopyPath(int id) const
    {
        return filesPath(QStringLiteral("results/%1.xml").arg(id));
    }
};

} // namespace limentor
