#include "simulator.h"

#include "common/framing.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

// A line longer than any message is noise: it is logged and dropped.
constexpr std::size_t MaxLineBytes = 512;
// The worker looks at its flags at least this often.
constexpr int PollSliceMs = 10;
// Junk on the line: no "$" and no CR, so it is never taken for the start or
// the end of a reply.
char NoiseByte(unsigned phase)
{
    static const char Junk[] = {'\x7F', '?', '\xFF', 'x', '\0', 'U', '\xAA', '~'};
    return Junk[phase % sizeof Junk];
}

// A reply due within this long is on its way (the turnaround and a
// command's line time at the slowest rate).
constexpr std::int64_t ReplySoonUs = 20000;
// Between a reply and the chatter after it.
constexpr std::int64_t ChatterGapUs = 2000;

} // namespace

std::string escapeBytes(const std::string &bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c > 0x7E) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string formatLogEntry(const LogEntry &e)
{
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%12.6f ", static_cast<double>(e.timeUs) / 1e6);
    std::string out = stamp;
    out += e.direction == LogEntry::Direction::In ? "<- " : "-> ";
    out += escapeBytes(e.bytes);
    if (!e.note.empty())
        out += "   [" + e.note + "]";
    return out;
}

Simulator::Simulator(Bank bank) : m_engine(std::move(bank)) {}

Simulator::~Simulator()
{
    stop();
}

bool Simulator::start(const std::string &folder, const std::string &comName)
{
    stop();
    std::lock_guard lock(m_mutex);
    m_error.clear();
    m_hungUp = false;
    m_hangUpRequested = false;
    m_queue.clear();
    m_dribbleEveryUs = 0;
    m_dribbleInside = false;
    if (!m_pty.open()) {
        m_error = "cannot open a pseudo-terminal";
        return false;
    }
    if (!m_pty.linkAs(folder, comName)) {
        m_error = "cannot link " + folder + "/" + comName + " to " + m_pty.slavePath();
        m_pty.close();
        return false;
    }
    m_slavePath = m_pty.slavePath();
    m_linkPath = folder + "/" + comName;
    m_stop = false;
    ++m_starts;
    m_running = true;
    m_worker = std::thread([this] { run(); });
    return true;
}

void Simulator::stop()
{
    if (m_worker.joinable()) {
        m_stop = true;
        m_changed.notify_all();
        m_worker.join();
    }
    m_running = false;
    std::lock_guard lock(m_mutex);
    m_pty.close();
    m_linkPath.clear();
}

std::string Simulator::slavePath() const
{
    std::lock_guard lock(m_mutex);
    return m_slavePath;
}

std::string Simulator::linkPath() const
{
    std::lock_guard lock(m_mutex);
    return m_linkPath;
}

std::string Simulator::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void Simulator::setBaudRate(int baud)
{
    if (baud > 0)
        m_baud = baud;
}

std::int64_t Simulator::lineUs(std::int64_t bytes) const
{
    // Start bit, eight data bits, stop bit; rounded up, so that no byte is
    // through sooner than on the line (at 115200 a byte takes 86.8 us).
    const std::int64_t baud = std::max(m_baud.load(), 1);
    return (bytes * 10'000'000LL + baud - 1) / baud;
}

int Simulator::addFault(const Fault &f)
{
    std::lock_guard lock(m_mutex);
    return m_engine.addFault(f);
}

bool Simulator::removeFault(int id)
{
    std::lock_guard lock(m_mutex);
    return m_engine.removeFault(id);
}

void Simulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_engine.clearFaults();
}

bool Simulator::makeBusy(int address, int ms)
{
    std::lock_guard lock(m_mutex);
    return m_engine.makeBusy(address, ms, platform::monotonicMs());
}

void Simulator::setNoise(bool on)
{
    m_noise = on;
    m_changed.notify_all();
}

void Simulator::sendUnsolicited(const std::string &bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_front({platform::monotonicUs(), bytes, "unsolicited"});
    }
    m_changed.notify_all();
}

void Simulator::hangUp()
{
    if (!m_running) {
        std::lock_guard lock(m_mutex);
        m_pty.hangUp();
        m_hungUp = true;
        return;
    }
    m_hangUpRequested = true;
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_hungUp.load(); });
}

Simulator::Progress Simulator::progress() const
{
    Progress p;
    std::lock_guard lock(m_mutex);
    // The line first, then the flags: a command that has left the line by
    // the time the flags are read is in hand or taken by then.
    const bool unread = m_pty.unreadFromProgram() > 0;
    const bool taking = m_taking.load();
    const bool sending = m_sending.load();
    p.replies = m_replies.load();
    p.lastTakenUs = m_lastTakenUs.load();
    p.bytesTaken = m_bytesTaken.load();
    p.starts = m_starts.load();
    if (!m_running || m_hungUp || m_hangUpRequested)
        return p;
    // A reply that waits for junk to leave the line is not late: the line
    // is busy, as it would be with receivers.
    const std::int64_t now = platform::monotonicUs();
    const bool free = now >= m_lineBusyUntilUs.load();
    const bool overdue = !m_queue.empty() && m_queue.front().dueUs <= now && free;
    p.behind = unread || taking || sending || overdue;
    p.replying = sending || (!m_queue.empty() && m_queue.front().dueUs <= now + ReplySoonUs && free);
    return p;
}

std::vector<LogEntry> Simulator::log() const
{
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

void Simulator::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

bool Simulator::waitForLog(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_log.size() >= count; });
}

void Simulator::setLogSink(std::function<void(const LogEntry &)> sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

void Simulator::setLogCapacity(std::size_t n)
{
    std::lock_guard lock(m_mutex);
    m_logCapacity = std::max<std::size_t>(n, 1);
    while (m_log.size() > m_logCapacity)
        m_log.pop_front();
}

std::optional<Receiver> Simulator::receiver(int address) const
{
    std::lock_guard lock(m_mutex);
    const Receiver *rx = m_engine.bank().find(address);
    if (!rx)
        return std::nullopt;
    Receiver copy = *rx;
    settle(copy, platform::monotonicMs());
    return copy;
}

bool Simulator::updateReceiver(int address, const std::function<void(Receiver &)> &change)
{
    std::lock_guard lock(m_mutex);
    Receiver *rx = m_engine.receiver(address, platform::monotonicMs());
    if (!rx)
        return false;
    change(*rx);
    return true;
}

void Simulator::withEngine(const std::function<void(Engine &)> &fn)
{
    std::lock_guard lock(m_mutex);
    fn(m_engine);
}

void Simulator::record(LogEntry e)
{
    std::function<void(const LogEntry &)> sink;
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(e);
        while (m_log.size() > m_logCapacity)
            m_log.pop_front();
        sink = m_sink;
    }
    m_changed.notify_all();
    if (sink)
        sink(e);
}

void Simulator::takeLine(const std::string &line, std::int64_t atUs)
{
    record({atUs, LogEntry::Direction::In, line, {}});
    Response r;
    {
        std::lock_guard lock(m_mutex);
        r = m_engine.handle(line, atUs / 1000);
    }
    if (r.baudRate != 0)
        setBaudRate(r.baudRate); // the receivers take up the new rate at once
    if (r.bytes.empty() && r.after.empty())
        return;
    // The reply starts after the command's own line time (the pty delivers
    // it at once; a serial line would not) and the turnaround.
    std::int64_t due = atUs + m_turnaroundUs.load() + r.extraDelayMs * 1000;
    if (m_pacing)
        due += lineUs(static_cast<std::int64_t>(line.size()));
    std::lock_guard lock(m_mutex);
    Pending p {due,
               r.bytes + r.after,
               r.note,
               r.chatterMs * 1000,
               r.dribbleMs * 1000,
               r.dribbleEveryMs * 1000,
               r.dribbleInside};
    const auto it = std::upper_bound(m_queue.begin(), m_queue.end(), due,
                                     [](std::int64_t d, const Pending &q) { return d < q.dueUs; });
    m_queue.insert(it, std::move(p));
}

void Simulator::waitUntilUs(std::int64_t at)
{
    // Sleep to just short of the moment, then yield until it has come: a
    // sleep alone ends tens of microseconds late.
    constexpr std::int64_t SpinUs = 60;
    if (const std::int64_t wait = at - platform::monotonicUs() - SpinUs; wait > 0)
        platform::sleepUs(wait);
    while (platform::monotonicUs() < at)
        std::this_thread::yield();
}

void Simulator::transmit(const Pending &given)
{
    // On a noisy line the noise runs through the reply too: a junk byte
    // comes between every two of its bytes.
    Pending p = given;
    if (m_noise) {
        std::string mixed;
        for (const char c : given.bytes) {
            mixed += c;
            mixed += NoiseByte(m_junkPhase++);
        }
        p.bytes = mixed;
        p.note += p.note.empty() ? "noise" : ", noise";
    }
    // A paced reply starts when it is due (or when the line is free), not
    // when this thread happened to wake: the wake-up's lateness is no part
    // of the line's timing.
    const std::int64_t start = m_pacing ? std::max(p.dueUs, m_lineFreeUs) : std::max(platform::monotonicUs(), m_lineFreeUs);
    // A burst's byte that falls due while these bytes go out lands among
    // them, where it falls: interference does not wait for a reply's end.
    if (m_pacing && m_dribbleInside && !p.bytes.empty()) {
        std::string mixed;
        std::int64_t at = start;
        bool inside = false;
        for (const char c : p.bytes) {
            if (dribbleDue(at)) {
                inside = inside || !mixed.empty();
                mixed += takeDribbleByte(at);
                at += lineUs(1);
            }
            mixed += c;
            at += lineUs(1);
        }
        if (inside)
            p.note += p.note.empty() ? "burst byte inside" : ", burst byte inside";
        p.bytes = std::move(mixed);
    }
    // A dribbled byte that falls due while these bytes go out waits for
    // their end and comes right behind the last of them, in the same write:
    // the program finds it there as soon as it has the reply's CR.
    const std::size_t own = p.bytes.size();
    const std::int64_t endUs = m_pacing ? start + lineUs(static_cast<std::int64_t>(own)) : start;
    if (own > 0 && dribbleDue(endUs)) {
        p.bytes += takeDribbleByte(endUs);
        const char *what = m_dribbleInside ? "burst byte behind" : "dribble byte behind";
        p.note += p.note.empty() ? what : std::string(", ") + what;
    }
    record({start, LogEntry::Direction::Out, p.bytes, p.note});
    if (!m_pacing) {
        if (!m_pty.write(p.bytes.data(), static_cast<int>(p.bytes.size())))
            m_hungUp = true;
        m_lineFreeUs = platform::monotonicUs();
    } else {
        // A byte reaches the program once its stop bit is through.
        for (size_t i = 0; i < own; ++i) {
            const std::int64_t at = start + lineUs(static_cast<std::int64_t>(i + 1));
            // The last byte ends the reply: the program wakes for it, so it
            // goes out on time rather than a sleep's lateness after it.
            const bool last = i + 1 == own;
            if (last)
                waitUntilUs(at);
            else if (const std::int64_t wait = at - platform::monotonicUs(); wait > 0)
                platform::sleepUs(wait);
            if (!m_pty.write(&p.bytes[i], last ? static_cast<int>(p.bytes.size() - i) : 1)) {
                m_hungUp = true;
                break;
            }
            if (m_stop || m_hangUpRequested)
                break;
            if (!last && !listen(0))
                break;
        }
        m_lineFreeUs = start + lineUs(static_cast<std::int64_t>(p.bytes.size()));
    }
    ++m_replies;
    m_sending = false;
    // A dribbling receiver's bytes run from the end of its reply.
    if (p.dribbleUs > 0 && !m_hungUp) {
        m_dribbleEveryUs = std::max<std::int64_t>(p.dribbleEveryUs, 1);
        m_dribbleNextUs = m_lineFreeUs + m_dribbleEveryUs;
        m_dribbleEndUs = m_lineFreeUs + p.dribbleUs;
        m_dribbleInside = p.dribbleInside;
    }
    // The chatter starts a moment after the reply (as a transmitter that
    // does not let go would key up again), and holds the line until it ends.
    if (p.chatterUs > 0 && !m_hungUp)
        sendJunk(m_lineFreeUs + ChatterGapUs, p.chatterUs, "chatter");
}

bool Simulator::dribbleDue(std::int64_t atUs) const
{
    return m_dribbleEveryUs > 0 && m_dribbleNextUs <= atUs && m_dribbleNextUs < m_dribbleEndUs;
}

std::string Simulator::takeDribbleByte(std::int64_t atUs)
{
    // One byte, however many steps were missed while the line was busy.
    while (m_dribbleNextUs <= atUs)
        m_dribbleNextUs += m_dribbleEveryUs;
    if (m_dribbleNextUs >= m_dribbleEndUs)
        m_dribbleEveryUs = 0;
    return std::string(1, NoiseByte(m_junkPhase++));
}

void Simulator::sendDribble()
{
    const std::int64_t now = platform::monotonicUs();
    if (m_hungUp || now < m_lineFreeUs || !dribbleDue(now))
        return;
    const std::string b = takeDribbleByte(now);
    // Unlogged, as noise is: the reply that started it is noted "dribble".
    if (!m_pty.write(b.data(), 1))
        m_hungUp = true;
    m_lineFreeUs = now + lineUs(1);
}

void Simulator::sendJunk(std::int64_t startUs, std::int64_t us, const std::string &note)
{
    const std::int64_t count = std::max<std::int64_t>(1, us * std::max(m_baud.load(), 1) / 10'000'000LL);
    std::string bytes;
    for (std::int64_t i = 0; i < count; ++i)
        bytes += NoiseByte(m_junkPhase++);
    m_lineBusyUntilUs = startUs + lineUs(count);
    // Noise goes unlogged: it would fill the log with nothing of interest.
    if (note != "noise")
        record({startUs, LogEntry::Direction::Out, bytes.size() > 16 ? bytes.substr(0, 16) : bytes,
                note + ", " + std::to_string(count) + " bytes"});
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t at = startUs + lineUs(i + 1);
        if (const std::int64_t wait = at - platform::monotonicUs(); wait > 0)
            platform::sleepUs(wait);
        if (!m_pty.write(&bytes[static_cast<size_t>(i)], 1)) {
            m_hungUp = true;
            break;
        }
        if (m_stop || m_hangUpRequested || !listen(0))
            break;
    }
    m_lineFreeUs = std::max(m_lineFreeUs, startUs + lineUs(count));
}

bool Simulator::listen(int timeoutMs)
{
    // Waits first and reads after, flagged: to progress() a command is
    // always either on the line or in hand until it has been taken.
    int n = m_pty.waitForInput(timeoutMs);
    char buf[256];
    if (n > 0) {
        m_taking = true;
        n = m_pty.read(buf, sizeof buf, 0);
    }
    const std::int64_t now = platform::monotonicUs();
    if (n < 0) {
        // The pair broke under us: nothing more can be said or heard.
        m_taking = false;
        m_hungUp = true;
        return false;
    }
    for (int i = 0; i < n; ++i) {
        m_lineIn += buf[i];
        if (buf[i] == frame::CR) {
            const std::string line = std::move(m_lineIn);
            m_lineIn.clear();
            takeLine(line, now);
        } else if (m_lineIn.size() > MaxLineBytes) {
            record({now, LogEntry::Direction::In, m_lineIn, "overlong, dropped"});
            m_lineIn.clear();
        }
    }
    if (n > 0) {
        m_bytesTaken += static_cast<std::uint64_t>(n);
        m_lastTakenUs = platform::monotonicUs();
        m_taking = false;
    }
    return true;
}

void Simulator::sendDue()
{
    for (;;) {
        Pending p;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty() || m_queue.front().dueUs > platform::monotonicUs())
                return;
            p = std::move(m_queue.front());
            m_queue.pop_front();
            m_sending = true;
        }
        transmit(p);
        if (m_hungUp)
            return;
    }
}

void Simulator::run()
{
    // The simulated line's byte timing is only as good as this thread's waits.
    platform::preciseWaits();
    m_lineIn.clear();
    while (!m_stop) {
        if (m_hangUpRequested && !m_hungUp) {
            std::lock_guard lock(m_mutex);
            m_pty.hangUp();
            m_queue.clear();
            m_hungUp = true;
        }
        if (m_hungUp) {
            m_changed.notify_all();
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop.load(); });
            continue;
        }

        int timeoutMs = m_noise ? 0 : PollSliceMs;
        {
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty()) {
                const std::int64_t left = m_queue.front().dueUs - platform::monotonicUs();
                timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left / 1000, 0, timeoutMs));
            }
        }
        if (m_dribbleEveryUs > 0) {
            // A dribbled byte is no reply: a wake-up a little late will do.
            const std::int64_t left = m_dribbleNextUs - platform::monotonicUs();
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>((left + 999) / 1000, 0, timeoutMs));
        }
        if (!listen(timeoutMs))
            continue;
        // A due reply may be a fraction of a millisecond away.
        {
            std::unique_lock lock(m_mutex);
            if (!m_queue.empty()) {
                const std::int64_t left = m_queue.front().dueUs - platform::monotonicUs();
                if (left > 0 && left < 1000) {
                    lock.unlock();
                    platform::sleepUs(left);
                }
            }
        }
        sendDue();
        sendDribble();
        if (m_noise && !m_hungUp) {
            // A few bytes at a time, so that a reply falling due goes out
            // between them.
            constexpr std::int64_t SliceBytes = 8;
            const std::int64_t start = std::max(platform::monotonicUs(), m_lineFreeUs);
            sendJunk(start, (SliceBytes * 10'000'000LL) / std::max(m_baud.load(), 1), "noise");
        }
    }
    m_running = false;
}

} // namespace sim
