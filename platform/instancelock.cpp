#include "instancelock.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace platform {

std::string userRuntimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir.toStdString();
}

InstanceLock::InstanceLock(const std::string &name)
{
    const QString dir = QString::fromStdString(userRuntimeFolder());
    QString safe = QString::fromStdString(name);
    safe.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    m_path = (dir + QLatin1Char('/') + safe + QStringLiteral(".lock")).toStdString();
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(m_path));
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryAcquire()
{
    return m_lock->tryLock(0);
}

void InstanceLock::release()
{
    m_lock->unlock();
}

} // namespace platform
