#include "launcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

bool startSiblingProgram(const QString &programName)
{
    if (programName.contains(QLatin1Char('/')))
        return false;
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + programName;
    const QFileInfo info(path);
    if (!info.exists() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), {}, QCoreApplication::applicationDirPath());
}

bool openDocument(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace platform
