#include "legacyline.h"

#include "hexcodes.h"
#include "platform/clock.h"

#include <algorithm>
#include <cerrno>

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

LegacyLine::LegacyLine(std::unique_ptr<platform::SerialDevice> device)
    : m_device(std::move(device)), m_now(platform::monotonicMs)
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
    m_lineLost = false;
    return true;
}

std::string LegacyLine::openFailure() const
{
    // A missing entry and one whose device went away (an adapter pulled
    // out) are the same to the user: the port is not there.
    if (m_device->lastErrorNumber() == ENOENT)
        return {};
    std::string why = m_device->openFailure();
    const std::string port = "COM" + std::to_string(m_commPort) + ": ";
    if (why.compare(0, port.size(), port) == 0)
        why.erase(0, port.size());
    return why;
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
    m_lineLost = true;
}

void Delay(int ms)
{
    // A sleep rather than a spin: the same wait seen from the line, without
    // burning a core.
    const std::int64_t end = platform::monotonicMs() + std::max(ms, 0);
    for (std::int64_t now = platform::monotonicMs(); now < end; now = platform::monotonicMs())
        platform::sleepMs(static_cast<int>(end - now));
}

namespace {

// Keeps `got` a beginning of `head` (the reply's "$" and address) or a text
// that starts with it: what stands before is not this reply and goes.
// True when something went.
bool DropToReplyStart(std::string &got, const std::string &head)
{
    bool dropped = false;
    for (;;) {
        const std::size_t n = std::min(got.size(), head.size());
        if (got.compare(0, n, head, 0, n) == 0)
            return dropped;
        const std::size_t next = got.find('$', 1);
        got.erase(0, next == std::string::npos ? got.size() : next);
        dropped = true;
    }
}

// After a spoilt reply the next try waits for the line to fall quiet this
// long. A burst of interference (a byte every millisecond or so) holds it
// back until the burst is over, so that one burst cannot spoil every try;
// a neighbour that keys up now and then (a byte every 10 ms) leaves room
// for it, and the retry's reply fits in between.
constexpr int QuietGapMs = 3;

} // namespace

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

    const std::string head = "$" + address;
    replyLength = std::max(replyLength, 0);
    timeoutMs = std::max(timeoutMs, 0);
    // What has arrived by a moment, read without waiting: never more than
    // a reply's worth past it, and never past the try's time-out, however
    // fast the line delivers.
    const auto arrivedBy = [this](std::string &into, std::int64_t deadline, std::size_t most) {
        m_device->setReadTimeout(0);
        char c;
        while (into.size() < most && m_now() <= deadline) {
            const auto r = m_device->readByte(c);
            if (r == platform::SerialDevice::ReadResult::Failed)
                return false;
            if (r != platform::SerialDevice::ReadResult::Byte)
                break;
            into.push_back(c);
        }
        return true;
    };
    const auto fieldsConvert = [&hexFields](const std::string &r) {
        for (const auto &[pos, width] : hexFields)
            if (pos < 1 || pos - 1 + width > static_cast<int>(r.size())
                || !IsHexText(r.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(width))))
                return false;
        return true;
    };

    for (int attempt = 0; attempt <= std::max(m_retry, 0); ++attempt) {
        if (attempt > 0 && m_observer)
            m_observer(command);
        m_lastTries = attempt + 1;
        m_device->purgeInput();
        if (!m_device->write(command)) {
            lost();
            return false;
        }
        const std::int64_t deadline = m_now() + timeoutMs;

        if (replyLength == 0) {
            // Nothing awaited: the whole time-out, then whatever came.
            Delay(timeoutMs);
            std::string got;
            if (!arrivedBy(got, m_now() + 2, 4096)) {
                lost();
                return false;
            }
            if (got.empty()) {
                m_lastStatus = ExchangeStatus::Silent;
                continue;
            }
            const std::size_t at = got.find(head);
            if (at == std::string::npos) {
                m_lastStatus = ExchangeStatus::Foreign;
                continue;
            }
            reply = got.substr(at);
            m_lastStatus = ExchangeStatus::Answered;
            return true;
        }

        // The try listens until its time-out and no longer, whatever the
        // line carries. Bytes before this receiver's "$" and address (the
        // tail of a late reply, another receiver's chatter, noise) are let
        // go as they come, so that an answer behind them still counts. A
        // reply whose CR stands at its length is whole, whatever its data
        // bytes are (a name may hold any byte, a CR too): what follows it (a
        // byte of another receiver that keys up now and then) is not its
        // own, and stays behind for the next try's purge. Without its CR
        // there, a reply followed at once by more bytes, or one with a field
        // that does not convert, is none; so is one with a CR before its
        // length where a field that must convert stands.
        //
        // Once such a spoilt reply is over (its CR has come, or two bytes
        // past its length without one) and nothing that has arrived holds
        // another "$" and address of this receiver, the receiver has had its
        // say in this try: the try listens on only until the line has been
        // quiet for a moment, then the next one goes out. Waiting out the
        // whole time-out would put the next try at the same moment of a
        // chattering neighbour's rhythm, to be spoilt the same way again;
        // going out at once would put every try inside one short burst of
        // interference.
        std::string got;
        bool junk = false;
        bool judged = false;   // `got` is a spoilt reply waiting for its end
        bool settling = false; // the reply is spoilt and over: waiting for quiet
        std::int64_t lastByteAt = m_now();
        ExchangeStatus spoilt = ExchangeStatus::Silent;
        const auto hasHead = [&head](const std::string &s) { return s.compare(0, head.size(), head) == 0; };
        const auto crIn = [&head](const std::string &s) { return s.find('\r', head.size()) != std::string::npos; };
        // A CR where a field that must convert stands: the reply is cut or
        // spoilt, whatever comes after it.
        const auto crInField = [&hexFields](const std::string &s) {
            for (const auto &[pos, width] : hexFields)
                for (int k = std::max(pos, 1) - 1; k < pos - 1 + width && k < static_cast<int>(s.size()); ++k)
                    if (s[static_cast<size_t>(k)] == '\r')
                        return true;
            return false;
        };
        // The last bytes of the try as they came, a reply and one more: a
        // foreign byte between the "$" and the address hides the reply from
        // the search above, but with it taken out, a reply of this receiver
        // whose CR came one late is there all the same.
        std::string raw;
        const auto headSplit = [&] {
            if (raw.size() != static_cast<size_t>(replyLength) + 1 || raw.back() != '\r')
                return false;
            for (std::size_t k = 1; k < head.size(); ++k)
                if (hasHead(std::string(raw).erase(k, 1)))
                    return true;
            return false;
        };
        // The reply was spoilt and is over: from its last byte (read just
        // now, perhaps from the buffer) the line must fall quiet.
        const auto settle = [&] {
            settling = true;
            lastByteAt = m_now();
            judged = false;
            got.clear();
            m_device->expectReply(0);
        };
        m_device->expectReply(replyLength);
        for (;;) {
            const bool full = static_cast<int>(got.size()) >= replyLength;
            if (!judged && (full || (hasHead(got) && crInField(got)))) {
                if (full) {
                    const std::string frame = got.substr(0, static_cast<size_t>(replyLength));
                    const bool whole = frame.back() == '\r';
                    if (!whole && got.size() == frame.size() && !arrivedBy(got, deadline, got.size() + 1)) {
                        lost();
                        return false;
                    }
                    const bool alone = got.size() == frame.size();
                    if ((whole || alone) && fieldsConvert(frame)) {
                        m_device->expectReply(0);
                        reply = frame;
                        m_lastStatus = ExchangeStatus::Answered;
                        return true;
                    }
                    spoilt = whole || alone ? ExchangeStatus::BadField : ExchangeStatus::Long;
                } else {
                    spoilt = ExchangeStatus::Short; // a CR in a field, before its length
                }
                // A later "$" and address among the bytes may start the real
                // reply (the spoilt one was noise that looked like its start).
                std::string rest = got.substr(1);
                DropToReplyStart(rest, head);
                if (rest.empty() && (crIn(got) || static_cast<int>(got.size()) >= replyLength + 2)) {
                    // Over; but what has already come may still hold one.
                    if (!arrivedBy(got, deadline, got.size() + static_cast<size_t>(replyLength))) {
                        lost();
                        return false;
                    }
                    rest = got.substr(1);
                    DropToReplyStart(rest, head);
                    if (rest.empty()) {
                        settle();
                        continue;
                    }
                }
                if (!rest.empty()) {
                    got = rest;
                    continue;
                }
                judged = true; // not over yet: wait for its next byte
            }
            const std::int64_t now = m_now();
            const std::int64_t left = deadline - now;
            if (left < 0)
                break;
            std::int64_t wait = left;
            if (settling)
                wait = std::min<std::int64_t>(left, std::max<std::int64_t>(QuietGapMs - (now - lastByteAt), 1));
            m_device->setReadTimeout(static_cast<int>(wait));
            char c;
            const auto r = m_device->readByte(c);
            if (r == platform::SerialDevice::ReadResult::Failed) {
                lost();
                return false;
            }
            if (r != platform::SerialDevice::ReadResult::Byte) {
                if (settling && m_now() - lastByteAt >= QuietGapMs)
                    break; // the line is quiet: the next try may go out
                continue;
            }
            lastByteAt = m_now();
            got.push_back(c);
            junk = DropToReplyStart(got, head) || junk;
            judged = false;
            raw.push_back(c);
            if (raw.size() > static_cast<size_t>(replyLength) + 1)
                raw.erase(0, 1);
            if (got.empty() && headSplit()) {
                spoilt = ExchangeStatus::Long;
                settle();
            }
        }
        m_device->expectReply(0);
        m_device->setReadTimeout(0);
        if (spoilt != ExchangeStatus::Silent)
            m_lastStatus = spoilt;
        else if (!got.empty())
            m_lastStatus = ExchangeStatus::Short;
        else
            m_lastStatus = junk ? ExchangeStatus::Foreign : ExchangeStatus::Silent;
    }
    return false;
}

} // namespace kvt
