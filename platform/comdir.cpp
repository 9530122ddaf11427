/*
 * Maps COMn names onto entries in a device folder, follows those links to the real device, and
 * checks that a path is a terminal before anyone opens it for real; entryPath validates the name
 * and resolve builds on it.
 */
#include "comdir.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string ComDirectory::folder()
{
    const char *env = std::getenv("KESTA_COM_DIR");
    // An empty variable counts as unset.
    if (env && *env)
        return env;
    return (QDir::homePath() + QStringLiteral("/.config/KESTA/com")).toStdString();
}

std::string ComDirectory::entryPath(const std::string &comName)
{
    // Length 4..6 allows one to three digits after COM; leading zeros pass, so COM007 gives 7.
    if (comName.size() < 4 || comName.size() > 6 || comName.compare(0, 3, "COM") != 0)
        return {};
    int n = 0;
    for (size_t i = 3; i < comName.size(); ++i) {
        const char c = comName[i];
        if (c < '0' || c > '9')
            return {};
        n = n * 10 + (c - '0');
    }
    // COM0 and COM300 are rejected here.
    if (n < 1 || n > 255)
        return {};
    return folder() + "/" + comName;
}

std::string ComDirectory::resolve(const std::string &comName)
{
    const std::string entry = entryPath(comName);
    if (entry.empty())
        return {};
    QFileInfo info(QString::fromStdString(entry));
    if (!info.exists()) // also false for a dangling link
        return {};
    // canonicalFilePath is empty when the target cannot be resolved.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? std::string() : target.toStdString();
}

bool ComDirectory::isTerminalDevice(const std::string &path)
{
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Opening a terminal without O_NOCTTY could make it our controlling tty;
    // O_NONBLOCK keeps a modem device from waiting for carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // isatty returns 1 only for a terminal; the descriptor is closed either way.
    const bool tty = ::isatty(fd) == 1;
    ::close(fd);
    return tty;
}

} // namespace platform
