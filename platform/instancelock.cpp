#include "instancelock.h"

#include <QDir>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Why `dir` is no private folder of this user's; empty when it is one. A
// symbolic link is refused, whoever it points at.
std::string whyNotPrivate(const std::string &dir)
{
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return dir + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return dir + " is not a folder";
    if (st.st_uid != ::geteuid())
        return dir + " belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return dir + " may be written by other users";
    return {};
}

} // namespace

std::string userRuntimeFolder(std::string *error)
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    std::string why;
    if (!xdg.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(xdg))) {
        const std::string dir = xdg.toStdString();
        why = whyNotPrivate(dir);
        if (why.empty())
            return dir;
    } else {
        why = "XDG_RUNTIME_DIR is not set";
    }
    // The private fallback: made here 0700, or found as this user's own and
    // closed to others. A name another user took first is refused, never
    // shared.
    const std::string own =
        QDir::cleanPath(QDir::tempPath()).toStdString() + "/kesta-" + std::to_string(::geteuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        why += "; " + own + ": " + std::strerror(errno);
    } else {
        const std::string notOwn = whyNotPrivate(own);
        if (notOwn.empty())
            return own;
        why += "; " + notOwn;
    }
    if (error)
        *error = "There is no private runtime folder (" + why + ").";
    return {};
}

InstanceLock::InstanceLock(const std::string &name)
{
    const QString dir = QString::fromStdString(userRuntimeFolder(&m_error));
    if (dir.isEmpty())
        return;
    QString safe = QString::fromStdString(name);
    safe.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    m_path = (dir + QLatin1Char('/') + safe + QStringLiteral(".lock")).toStdString();
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(m_path));
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryAcquire()
{
    return m_lock && m_lock->tryLock(0);
}

void InstanceLock::release()
{
    if (m_lock)
        m_lock->unlock();
}

} // namespace platform
