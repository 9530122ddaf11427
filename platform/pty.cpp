/*
 * Opens a pseudo-terminal pair in raw mode, keeps both descriptors, and can publish the slave
 * under a COM name as a symbolic link. Reads, waits and writes all work on the master. open()
 * starts with close(), so opening again drops the earlier pair and its link. close() hangs up,
 * removes the link, then forgets the slave path, which leaves linkAs() refusing until the next
 * open().
 */
#include "pty.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open()
{
    close();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return false;
    // The slave cannot be opened before grantpt and unlockpt; any failure closes everything, so
    // isOpen() never reports a half-built pair.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        close();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        close();
        return false;
    }
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        close();
        return false;
    }
    // Raw both ways: a CR must reach the program as CR, not as LF.
    termios tio {};
    // When the slave's attributes cannot be read, the pair stays with default settings and open()
    // still succeeds.
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    return true;
}

bool PseudoTerminal::linkAs(const std::string &folder, const std::string &comName)
{
    if (m_slavePath.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/" + comName;
    // A failed remove is not checked by itself: the create_symlink call right after sets ec again,
    // and only its result decides.
    std::filesystem::remove(path, ec);
    std::filesystem::create_symlink(m_slavePath, path, ec);
    if (ec)
        return false;
    m_linkPath = path;
    return true;
}

void PseudoTerminal::unlink()
{
    if (!m_linkPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_linkPath, ec);
        m_linkPath.clear();
    }
}

int PseudoTerminal::waitForInput(int timeoutMs)
{
    if (m_master < 0)
        return -1;
    pollfd p { m_master, POLLIN, 0 };
    const int r = ::poll(&p, 1, timeoutMs);
    // An interrupted poll counts as a time-out (0), so the caller simply waits again.
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r == 0)
        return 0;
    // Readiness without POLLIN, for example POLLHUP alone, counts as a time-out; only POLLERR or
    // POLLNVAL count as broken.
    if (!(p.revents & POLLIN))
        return (p.revents & (POLLERR | POLLNVAL)) ? -1 : 0;
    return 1;
}

int PseudoTerminal::unreadFromProgram() const
{
    int waiting = 0;
    if (m_master < 0 || ::ioctl(m_master, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

int PseudoTerminal::read(char *buf, int max, int timeoutMs)
{
    const int ready = waitForInput(timeoutMs);
    if (ready <= 0)
        return ready;
    const ssize_t n = ::read(m_master, buf, static_cast<size_t>(max));
    if (n < 0)
        return (errno == EINTR || errno == EAGAIN) ? 0 : -1;
    return static_cast<int>(n);
}

bool PseudoTerminal::write(const char *buf, int n)
{
    if (m_master < 0)
        return false;
    while (n > 0) {
        const ssize_t w = ::write(m_master, buf, static_cast<size_t>(n));
        if (w < 0) {
            // Interrupted or would-block writes retry at once; partial writes advance buf until
            // all n bytes are out.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        buf += w;
        n -= static_cast<int>(w);
    }
    return true;
}

void PseudoTerminal::flushFromProgram()
{
    if (m_master >= 0)
        ::tcflush(m_master, TCIFLUSH);
}

void PseudoTerminal::hangUp()
{
    // Closing the master hangs the slave up: the program's reads fail.
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}

void PseudoTerminal::close()
{
    hangUp();
    unlink();
    m_slavePath.clear();
}

} // namespace platform
