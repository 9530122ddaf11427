#include "legacyline.h"

#include "hexcodes.h"
#include "platform/clock.h"

#include <algorithm>

namespace kvt {

const char *ExchangeStatusText(ExchangeStatus s)
{
    switch (s) {
    case ExchangeStatus::Answered: return "answered";
    case ExchangeStatus::Broadcast: return "sent to all";
    case ExchangeStatus::Silent: return "no reply";
    case ExchangeStatus::Short: return "reply too short";
    case ExchangeStatus::Long: return "reply too long";
    case ExchangeStatus::BadField: return "reply field not hexadecimal";
    case ExchangeStatus::Foreign: return "reply of another receiver";
    case ExchangeStatus::PortClosed: return "port closed";
    }
    return "?";
}

LegacyLine::LegacyLine(std::unique_ptr<platform::SerialDevice> device) : m_device(std::move(device))
{
    if (!m_device)
        m_device = std::make_unique<platform::SerialPort>();
}

LegacyLine::~LegacyLine()
{
    close();
}

bool LegacyLine::open()
{
    if (m_open)
        return true;
    if (!m_device->open("COM" + std::to_string(m_commPort)))
        return false;
    platform::LineSettings s;
    s.baudRate = m_baud;
    if (!m_device->configure(s)) {
        m_device->close();
        return false;
    }
    m_open = true;
    return true;
}

void LegacyLine::close()
{
    if (m_open)
        m_device->close();
    m_open = false;
}

bool LegacyLine::isOpen() const
{
    return m_open && m_device->isOpen();
}

bool LegacyLine::moveTo(int commPort)
{
    close();
    m_commPort = commPort;
    return open();
}

bool LegacyLine::reopenAt(int baud)
{
    close();
    m_baud = baud;
    return open();
}

void LegacyLine::lost()
{
    // An adapter unplugged or hung up: the port is closed for good, so that
    // the next Auto Detect opens it afresh instead of scanning a dead line.
    m_lastStatus = ExchangeStatus::PortClosed;
    close();
}

void LegacyLine::drainInput(int limitMs)
{
    // Quiet for a few character times at the slowest speed means the sender
    // has finished; never longer than one time-out in all.
    const int quietMs = std::clamp(limitMs, 0, 30);
    const std::int64_t end = platform::monotonicMs() + std::max(limitMs, 0);
    m_device->setReadTimeout(quietMs);
    for (char c; platform::monotonicMs() < end;)
        if (m_device->readByte(c) != platform::SerialDevice::ReadResult::Byte)
            break;
    m_device->setReadTimeout(0);
    m_device->purgeInput();
}

void Delay(int ms)
{
    // A sleep rather than a spin: the same wait seen from the line, without
    // burning a core.
    const std::int64_t end = platform::monotonicMs() + std::max(ms, 0);
    for (std::int64_t now = platform::monotonicMs(); now < end; now = platform::monotonicMs())
        platform::sleepMs(static_cast<int>(end - now));
}

bool LegacyLine::SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs,
                                const HexFields &hexFields)
{
    reply.clear();
    m_lastTries = 0;
    const std::string address = command.size() >= 3 ? command.substr(1, 2) : std::string();
    if (!isOpen()) {
        m_lastStatus = ExchangeStatus::PortClosed;
        return false;
    }
    m_exchanges += 1;
    if (m_observer)
        m_observer(command);
    if (address == "00") {
        if (!m_device->write(command)) {
            lost();
            return false;
        }
        Delay(timeoutMs);
        m_lastStatus = ExchangeStatus::Broadcast;
        return true;
    }

    replyLength = std::max(replyLength, 0);
    for (int attempt = 0; attempt <= std::max(m_retry, 0); ++attempt) {
        if (attempt > 0 && m_observer)
            m_observer(command);
        m_lastTries = attempt + 1;
        std::string got;
        m_device->purgeInput();
        if (!m_device->write(command)) {
            lost();
            return false;
        }
        const std::int64_t deadline = platform::monotonicMs() + std::max(timeoutMs, 0);
        if (replyLength > 0) {
            m_device->expectReply(replyLength);
            while (static_cast<int>(got.size()) < replyLength) {
                const std::int64_t left = deadline - platform::monotonicMs();
                if (left < 0)
                    break;
                m_device->setReadTimeout(static_cast<int>(left));
                char c;
                const auto r = m_device->readByte(c);
                if (r == platform::SerialDevice::ReadResult::Byte)
                    got.push_back(c);
                else if (r == platform::SerialDevice::ReadResult::Failed) {
                    lost();
                    return false;
                }
            }
            m_device->expectReply(0);
        } else {
            Delay(timeoutMs);
        }
        // Everything that has arrived by now belongs to this try.
        m_device->setReadTimeout(0);
        for (char c; m_device->readByte(c) == platform::SerialDevice::ReadResult::Byte;)
            got.push_back(c);

        if (got.empty()) {
            m_lastStatus = ExchangeStatus::Silent;
            continue;
        }
        if (got[0] != '$' || got.size() < 3 || got.substr(1, 2) != address) {
            // The tail of a reply that came too late for its own exchange,
            // or noise, sits in front of (or in place of) this receiver's
            // answer: garbled, like a short reply. What is still arriving
            // is let in and thrown away before the next try.
            m_lastStatus = ExchangeStatus::Foreign;
            drainInput(timeoutMs);
            continue;
        }
        if (replyLength > 0 && static_cast<int>(got.size()) != replyLength) {
            m_lastStatus = static_cast<int>(got.size()) < replyLength ? ExchangeStatus::Short : ExchangeStatus::Long;
            continue;
        }
        bool fieldsConvert = true;
        for (const auto &[pos, width] : hexFields) {
            if (pos < 1 || pos - 1 + width > static_cast<int>(got.size())
                || !IsHexText(got.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(width))))
                fieldsConvert = false;
        }
        if (!fieldsConvert) {
            m_lastStatus = ExchangeStatus::BadField;
            continue;
        }
        reply = got;
        m_lastStatus = ExchangeStatus::Answered;
        return true;
    }
    return false;
}

} // namespace kvt
