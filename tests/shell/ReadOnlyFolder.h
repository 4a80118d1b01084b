#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace limentor::test {

// A privilege a test needs: under CI its absence is a failure, elsewhere the
// test is skipped with the reason.
#define LIMENTOR_REQUIRE(condition, reason)                                                                            \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            if (::limentor::test::underCi())                                                                           \
                FAIL() << (reason);                                                                                    \
            GTEST_SKIP() << (reason);                                                                                  \
        }                                                                                                              \
    } while (false)

// A folder that is filled while writable and then locked so that the current
// user can no longer write it, as /opt/limentor is for an ordinary user. Root
// writes through any permission, so for root the folder is a tmpfs that is
// remounted read-only; an ordinary user gets the write permissions removed.
class ReadOnlyFolder {
public:
    ReadOnlyFolder() : ReadOnlyFolder(QString()) {}
    // The same at a folder of the caller's, made when missing: for example
    // one folder of a program folder that stays writable around it.
    explicit ReadOnlyFolder(const QString& at)
    {
        m_path = at.isEmpty() ? QDir(m_dir.path()).filePath(QStringLiteral("program")) : at;
        QDir().mkpath(m_path);
        if (geteuid() == 0) {
            if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, "size=1g,mode=0755") == 0)
                m_mounted = true;
            else
                m_problem = QStringLiteral("cannot mount a tmpfs as root: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        else
            setFoldersWritable(true);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Empty when the folder can be made read-only here, else why not.
    QString problem() const { return m_problem; }
    QString path() const { return m_path; }
    QString file(const QString& relative) const { return QDir(m_path).filePath(relative); }

    void write(const QString& relative, const QByteArray& bytes) const
    {
        const QString target = file(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << target.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // From now on nobody (this user) can write the folder.
    bool lock()
    {
        if (m_mounted)
            return ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        setFoldersWritable(false);
        return !QFileInfo(m_path).isWritable();
    }

private:
    void setFoldersWritable(bool writable) const
    {
        const QFile::Permissions base = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
        const QFile::Permissions permissions = writable ? base | QFile::WriteOwner : base;
        QFile::setPermissions(m_path, permissions);
        QDirIterator it(m_path, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(), permissions);
    }

    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    QString m_problem;
};

} // namespace limentor::test
