#include "instancelock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

std::string lockFaultAdvice(int error, const std::string &dir)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Free some space in " + dir + ".";
    case EACCES:
    case EPERM:
        return "Check that " + dir + " and the files in it are yours and that you may write in it.";
    case EROFS:
        return dir + " cannot be written: set XDG_RUNTIME_DIR to a folder of your own that can.";
    default:
        return {};
    }
}

InstanceLock::InstanceLock(const std::string &name)
{
    const QString dir = QString::fromStdString(userRuntimeFolder(&m_error));
    if (dir.isEmpty()) {
        m_advice = "Set XDG_RUNTIME_DIR to a folder of your own.";
        return;
    }
    QString safe = QString::fromStdString(name);
    safe.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    m_path = (dir + QLatin1Char('/') + safe + QStringLiteral(".lock")).toStdString();
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(m_path));
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale
}

InstanceLock::~InstanceLock() = default;

namespace {

// A lock file's holder keeps a kernel lock on it (flock) for as long as it
// runs, and the kernel drops that lock when the holder ends, however it
// ends. So a lock file nobody holds that way was left behind, whatever it
// holds: a process killed right after creating it leaves it empty, and one
// killed while taking over a stale lock leaves the marker file beside it.
enum class Holder { None, Running, Gone };

// Whether anybody holds `path`; with `remove`, a file nobody holds is
// deleted (the same file that was looked at, under the kernel lock).
// `error` (when given) gets the system error behind `why`.
Holder LookAt(const std::string &path, bool remove, std::string *why, int *error = nullptr)
{
    auto fail = [&](int e) {
        if (why)
            *why = path + ": " + std::strerror(e);
        if (error)
            *error = e;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return Holder::Gone;
        fail(errno);
        return Holder::None;
    }
    Holder result = Holder::None;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result = errno == EWOULDBLOCK ? Holder::Running : Holder::None;
        if (result == Holder::None)
            fail(errno);
    } else if (remove) {
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                fail(errno);
        }
    }
    ::close(fd);
    return result;
}

// Why a lock file cannot be made in `dir`: a file of a lock file's size is
// written there and removed again, and what the system said is the answer;
// `advice` gets what fits that cause.
std::string WhyNoLockFile(const std::string &dir, std::string &advice)
{
    std::string probe = dir + "/.kesta-lock-probe-XXXXXX";
    int error = 0;
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        error = errno;
    } else {
        const std::string bytes(128, 'x');
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 || (static_cast<std::size_t>(n) < bytes.size()
                      && ::write(fd, bytes.data(), bytes.size() - static_cast<std::size_t>(n)) < 0))
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        ::unlink(probe.c_str());
    }
    if (error == 0)
        return "the lock file could not be written";
    advice = lockFaultAdvice(error, dir);
    return std::strerror(error);
}

} // namespace

bool InstanceLock::tryAcquire()
{
    if (!m_lock)
        return false;
    if (m_lock->isLocked())
        return true;
    m_error.clear();
    m_advice.clear();
    const std::string dir = QFileInfo(QString::fromStdString(m_path)).absolutePath().toStdString();
    // A few rounds: each clears what a process that ended left behind, and
    // a start that races this one may take the lock in between.
    for (int round = 0; round < 3; ++round) {
        if (m_lock->tryLock(0))
            return true;
        if (m_lock->error() != QLockFile::LockFailedError) {
            // Not another copy: the lock file cannot be made at all (a full
            // disk, a folder that refuses it).
            m_error = "The instance lock " + m_path + " cannot be written (" + WhyNoLockFile(dir, m_advice) + ").";
            return false;
        }
        // The lock file is there. A running copy holds it, or a copy that is
        // taking over a stale one holds the marker beside it: that copy
        // runs, and this start ends without a word.
        const std::string marker = m_path + ".rmlock";
        std::string why;
        int fault = 0;
        const Holder lock = LookAt(m_path, false, &why, &fault);
        if (lock == Holder::Running)
            return false;
        const Holder taker = LookAt(marker, false, &why, &fault);
        if (taker == Holder::Running)
            return false;
        if (!why.empty()) {
            m_error = "The instance lock cannot be checked (" + why + ").";
            m_advice = lockFaultAdvice(fault, dir);
            return false;
        }
        // Nobody holds either. A start that has just created its lock file
        // takes the kernel lock at once; look again a moment later before
        // taking these for leftovers.
        QThread::msleep(100);
        for (const std::string &p : {marker + ".rmlock", marker, m_path}) {
            if (LookAt(p, true, &why, &fault) == Holder::Running)
                return false;
        }
        if (!why.empty()) {
            m_error = "A stale instance lock cannot be removed (" + why + ").";
            m_advice = lockFaultAdvice(fault, dir);
            return false;
        }
    }
    m_error = "The instance lock " + m_path + " could not be taken.";
    return false;
}

void InstanceLock::release()
{
    if (m_lock)
        m_lock->unlock();
}

} // namespace platform
