#include "serialport.h"
#include "clock.h"
#include "comdir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<int> g_pauseAfterWriteMs {0};
std::function<void()> g_afterWrite;

speed_t speedFor(int baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}
} // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::probe(const std::string &comName)
{
    SerialPort port;
    const bool ok = port.open(comName);
    port.close();
    return ok;
}

bool SerialPort::open(const std::string &comName)
{
    // Reads wait for bytes that are due within a fraction of a millisecond.
    preciseWaits();
    close();
    m_comName = comName;
    m_absent = false;
    const bool ok = openDevice(comName);
    m_openFailure = ok ? std::string() : m_lastError;
    return ok;
}

bool SerialPort::openDevice(const std::string &comName)
{
    const std::string device = ComDirectory::resolve(comName);
    m_errorNumber = 0;
    if (device.empty()) {
        struct stat entry {};
        const std::string path = ComDirectory::entryPath(comName);
        m_absent = path.empty() || ::lstat(path.c_str(), &entry) != 0;
        m_errorNumber = ENOENT;
        m_lastError = m_absent ? comName + ": no such port" : comName + ": the device entry leads nowhere";
        return false;
    }
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        m_errorNumber = ENOTTY;
        m_lastError = comName + ": not a serial device (" + device + ")";
        return false;
    }
    // Opening a terminal without O_NOCTTY could make it our controlling tty;
    // O_NONBLOCK keeps a modem device from waiting for carrier.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_errorNumber = errno;
        m_lastError = comName + ": " + std::strerror(errno);
        return false;
    }
    if (::isatty(fd) != 1) {
        m_errorNumber = ENOTTY;
        m_lastError = comName + ": not a serial device (" + device + ")";
        ::close(fd);
        return false;
    }
    // Exclusive use: a port another program (or another part of this one)
    // holds is refused, as a second open of a COM port is. The lock belongs
    // to this descriptor and ends with it. The terminal's own exclusive mode
    // is not used: it outlives the close, so the next open of the same port
    // by anyone but root would fail with "device busy".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_errorNumber = EBUSY;
        m_lastError = comName + ": in use by another program";
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_pending.clear();
    m_lastError.clear();
    return true;
}

bool SerialPort::configure(const LineSettings &settings)
{
    m_settings = settings;
    if (!isOpen())
        return false;
    const speed_t speed = speedFor(settings.baudRate);
    termios tio {};
    if (speed == B0 || ::tcgetattr(m_fd, &tio) != 0) {
        m_errorNumber = speed == B0 ? EINVAL : errno;
        m_lastError = m_comName + ": line settings refused";
        return false;
    }
    // Raw 8N1, receiver on, modem lines ignored, no flow control of any kind,
    // no translation of CR or LF, no replacement of bad bytes.
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
        m_errorNumber = errno;
        m_lastError = m_comName + ": " + std::strerror(errno);
        return false;
    }
    // DTR and RTS are held low. A pseudo-terminal has no modem lines and
    // refuses this; that is not a failure of the port.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIC, &lines);
    return true;
}

void SerialPort::setReadTimeout(int ms)
{
    m_settings.readTimeoutMs = ms;
}

void SerialPort::setWriteTimeout(int ms)
{
    m_settings.writeTimeoutMs = ms;
}

bool SerialPort::isOpen() const
{
    return m_fd >= 0;
}

void SerialPort::close()
{
    if (m_fd >= 0) {
        // Should anything have set the terminal's exclusive mode, clear it:
        // it outlives the close and would refuse the next open.
        ::ioctl(m_fd, TIOCNXCL);
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
    m_pending.clear();
}

void SerialPort::fail(const char *what)
{
    m_lastError = m_comName + ": " + what + ": " + std::strerror(errno);
    // A device that hung up or vanished stays failed: close it so that
    // every later call fails at once instead of waiting.
    if (errno == EIO || errno == ENXIO || errno == ENODEV || errno == EBADF)
        close();
}

bool SerialPort::purgeInput()
{
    if (!isOpen())
        return false;
    m_pending.clear();
    m_expected = 0;
    return ::tcflush(m_fd, TCIFLUSH) == 0;
}

bool SerialPort::write(const std::string &bytes)
{
    if (!isOpen())
        return false;
    const std::int64_t deadline = monotonicMs() + m_settings.writeTimeoutMs;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            fail("write");
            return false;
        }
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0) {
            m_lastError = m_comName + ": write timed out";
            return false;
        }
        pollfd p {m_fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            errno = EIO;
            fail("write");
            return false;
        }
    }
    if (const int pause = g_pauseAfterWriteMs.load(); pause > 0)
        sleepMs(pause);
    if (g_afterWrite)
        g_afterWrite();
    return true;
}

void SerialPort::setPauseAfterWriteMs(int ms)
{
    g_pauseAfterWriteMs.store(std::max(ms, 0));
}

void SerialPort::setAfterWrite(std::function<void()> f)
{
    g_afterWrite = std::move(f);
}

int SerialPort::pauseAfterWriteMs()
{
    return g_pauseAfterWriteMs.load();
}

SerialPort::ReadResult SerialPort::readByte(char &out)
{
    if (!isOpen())
        return ReadResult::Failed;
    if (m_pending.empty()) {
        pollfd p {m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, std::max(0, m_settings.readTimeoutMs));
        if (r < 0) {
            if (errno == EINTR)
                return ReadResult::Timeout;
            fail("read");
            return ReadResult::Failed;
        }
        if (r == 0)
            return ReadResult::Timeout;
        if (!(p.revents & POLLIN) && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            errno = EIO;
            fail("read");
            return ReadResult::Failed;
        }
        // A reply comes a byte at a time at the line rate. Waking for each
        // byte costs a system call pair per byte: when the length of the
        // awaited reply is known, let all but its last byte arrive and take
        // them in one read; the last one wakes the next wait as it comes.
        int waiting = 0;
        if (m_expected > 1 && ::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting < m_expected - 1) {
            const long long byteUs = 10LL * 1000000LL / std::max(1, m_settings.baudRate);
            sleepUs(std::min((m_expected - 1 - waiting) * byteUs, 2000LL));
        }
        char buf[256];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return ReadResult::Timeout;
            fail("read");
            return ReadResult::Failed;
        }
        if (n == 0) { // end of file: the other side hung up
            errno = EIO;
            fail("read");
            return ReadResult::Failed;
        }
        m_pending.assign(buf, buf + n);
        m_expected = std::max(0, m_expected - static_cast<int>(n));
        m_pendingPos = 0;
    }
    out = m_pending[m_pendingPos++];
    if (m_pendingPos >= m_pending.size())
        m_pending.clear();
    return ReadResult::Byte;
}

void SerialPort::expectReply(int bytes)
{
    m_expected = std::clamp(bytes, 0, 64);
}

long long SerialPort::bytesWaiting() const
{
    if (!isOpen())
        return 0;
    int waiting = 0;
    ::ioctl(m_fd, FIONREAD, &waiting);
    return static_cast<long long>(m_pending.size() - (m_pending.empty() ? 0 : m_pendingPos)) + waiting;
}

} // namespace platform
