#include "launcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <signal.h>
#include <sys/types.h>

namespace platform {

bool startSiblingProgram(const QString &programName)
{
    return startSiblingProgram(programName, nullptr);
}

bool programRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // A detached program is not our child: it is reaped by the system, so
    // its id is gone as soon as it ends.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool startSiblingProgram(const QString &programName, qint64 *pid)
{
    if (pid)
        *pid = 0;
    if (programName.contains(QLatin1Char('/')))
        return false;
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + programName;
    const QFileInfo info(path);
    if (!info.exists() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), {}, QCoreApplication::applicationDirPath(), pid);
}

bool openDocument(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace platform
