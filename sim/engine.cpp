/*
 * Routes each received line to the receiver whose address text it names, lets that receiver's
 * family handler answer, then reshapes the reply with the matching test faults. Faults sit in
 * m_faults with ids from m_nextId. A Silent fault stops both reply and effect before the handler
 * runs; the other kinds act on the reply afterwards, in the order they were added. Each receiver
 * is brought up to `nowMs` with settle before it is looked at, and a receiver stays deaf until
 * busyUntilMs. Broadcast settings reach every receiver and produce no reply bytes, only a possible
 * baud change.
 */
#include "engine.h"

#include "carriers.h"

#include "common/framing.h"

#include <algorithm>

namespace sim {

namespace {
// Fills the fields every factory shares; the rest keep the struct's defaults.
Fault makeFault(FaultKind kind, int address, const std::string &command, int count)
{
    Fault f;
    f.kind = kind;
    f.address = address;
    f.command = command;
    f.count = count;
    return f;
}
} // namespace

Fault Fault::silent(int address, const std::string &command, int count)
{
    return makeFault(FaultKind::Silent, address, command, count);
}

Fault Fault::late(int address, int delayMs, const std::string &command, int count)
{
    Fault f = makeFault(FaultKind::Late, address, command, count);
    f.delayMs = delayMs;
    return f;
}

Fault Fault::truncated(int address, const std::string &command, int count, int keepBytes)
{
    Fault f = makeFault(FaultKind::Truncated, address, command, count);
    f.keepBytes = keepBytes;
    return f;
}

Fault Fault::wrongAddressed(int address, int wrong, const std::string &command, int count)
{
    Fault f = makeFault(FaultKind::WrongAddress, address, command, count);
    f.wrongAddress = wrong;
    return f;
}

Fault Fault::nonHex(int address, const std::string &command, int count, int position)
{
    Fault f = makeFault(FaultKind::NonHex, address, command, count);
    f.position = position;
    return f;
}

Fault Fault::junkBefore(int address, const std::string &junk, const std::string &command, int count)
{
    Fault f = makeFault(FaultKind::Junk, address, command, count);
    f.junk = junk;
    return f;
}

Fault Fault::twice(int address, const std::string &command, int count)
{
    return makeFault(FaultKind::Twice, address, command, count);
}

Fault Fault::innerCr(int address, int position, const std::string &command, int count)
{
    Fault f = makeFault(FaultKind::InnerCr, address, command, count);
    f.position = position;
    return f;
}

Fault Fault::chatter(int address, int ms, const std::string &command, int count)
{
    Fault f = makeFault(FaultKind::Chatter, address, command, count);
    f.delayMs = ms;
    return f;
}

Fault Fault::dribble(int address, int ms, int everyMs, const std::string &command, int count)
{
    Fault f = makeFault(FaultKind::Dribble, address, command, count);
    f.delayMs = ms;
    f.intervalMs = everyMs;
    return f;
}

Fault Fault::burst(int address, int ms, int everyMs, const std::string &command, int count)
{
    Fault f = makeFault(FaultKind::Burst, address, command, count);
    f.delayMs = ms;
    f.intervalMs = everyMs;
    return f;
}

// A Silent fault limited to "#P", one use and one record index: the handler never runs, so that
// record is neither echoed nor stored.
Fault Fault::eqEchoDropped(int address, int record)
{
    Fault f = makeFault(FaultKind::Silent, address, "#P", 1);
    f.eqRecord = record;
    return f;
}

Fault Fault::eqEchoCorrupted(int address, int record, int position, char replacement)
{
    Fault f = makeFault(FaultKind::NonHex, address, "#P", 1);
    f.eqRecord = record;
    f.position = position;
    f.replacement = replacement;
    return f;
}

namespace {

// A count of 0 means used up, while -1 never reaches 0 through consume. Non-record lines pass
// record -1, so a record-bound fault never matches them. A one-letter command matches either
// prefix, two letters need both, and anything longer never matches.
bool matches(const Fault &f, int address, char prefix, char code, int eqRecord)
{
    if (f.count == 0)
        return false;
    if (f.eqRecord >= 0 && f.eqRecord != eqRecord)
        return false;
    if (f.address != 0 && f.address != address)
        return false;
    if (f.command.empty())
        return true;
    if (f.command.size() == 1)
        return f.command[0] == code;
    return f.command.size() == 2 && f.command[0] == prefix && f.command[1] == code;
}

void consume(Fault &f)
{
    // Only positive counts shrink, so a -1 fault lasts until it is removed.
    if (f.count > 0)
        f.count -= 1;
}

const char *kindName(FaultKind k)
{
    switch (k) {
    case FaultKind::Silent: return "silent";
    case FaultKind::Late: return "late";
    case FaultKind::Truncated: return "cut";
    case FaultKind::WrongAddress: return "wrong address";
    case FaultKind::NonHex: return "non-hex";
    case FaultKind::Junk: return "junk";
    case FaultKind::Twice: return "twice";
    case FaultKind::InnerCr: return "CR inside";
    case FaultKind::Chatter: return "chatter";
    case FaultKind::Dribble: return "dribble";
    case FaultKind::Burst: return "burst";
    }
    return "?";
}

void addNote(std::string &note, const std::string &what)
{
    // Joins the names of the faults that acted, comma-separated, for the log.
    if (!note.empty())
        note += ", ";
    note += what;
}

} // namespace

Engine::Engine(Bank bank) : m_bank(std::move(bank)) {}

int Engine::addFault(const Fault &f)
{
    m_faults.push_back({m_nextId, f});
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    return m_nextId++;
}

bool Engine::removeFault(int id)
{
    const auto it = std::find_if(m_faults.begin(), m_faults.end(), [id](const Entry &e) { return e.id == id; });
    if (it == m_faults.end())
        return false;
    m_faults.erase(it);
    return true;
}

void Engine::clearFaults()
{
    m_faults.clear();
}

std::vector<Fault> Engine::faults() const
{
    std::vector<Fault> out;
    for (const auto &e : m_faults)
        out.push_back(e.fault);
    return out;
}

bool Engine::makeBusy(int address, int ms, std::int64_t nowMs)
{
    Receiver *rx = m_bank.find(address);
    if (!rx)
        return false;
    settle(*rx, nowMs);
    // The busy time is only ever extended, and a negative `ms` counts as 0.
    rx->busyUntilMs = std::max(rx->busyUntilMs, nowMs + std::max(ms, 0));
    return true;
}

Receiver *Engine::receiver(int address, std::int64_t nowMs)
{
    Receiver *rx = m_bank.find(address);
    if (rx)
        settle(*rx, nowMs);
    return rx;
}

Response Engine::handle(const std::string &line, std::int64_t nowMs)
{
    Response out;
    std::string text = line;
    // Only one trailing CR is stripped; any CR left inside makes the line invalid (checked next).
    if (!text.empty() && text.back() == frame::CR)
        text.pop_back();
    // Needs a prefix and two address characters, e.g. "%05N" splits into prefix '%', address "05"
    // and body "N".
    if (text.size() < 3 || (text[0] != frame::SetPrefix && text[0] != frame::QueryPrefix))
        return out;
    if (text.find(frame::CR) != std::string::npos)
        return out;

    Command cmd;
    cmd.prefix = text[0];
    cmd.address = text.substr(1, 2);
    cmd.body = text.substr(3);
    cmd.broadcast = cmd.address == "00";
    const char code = cmd.body.empty() ? '\0' : cmd.body[0];
    // Only set "P" lines carry a record index; every other line uses -1.
    const int record = cmd.prefix == frame::SetPrefix && code == 'P' ? eqRecordIndex(cmd.body.substr(1)) : -1;

    if (cmd.broadcast) {
        // Nobody answers "00"; a setting takes effect on every receiver that
        // understands it. A query to everybody means nothing.
        if (cmd.prefix != frame::SetPrefix)
            return out;
        for (Receiver &rx : m_bank.receivers) {
            settle(rx, nowMs);
            if (nowMs < rx.busyUntilMs)
                continue;
            bool absent = false;
            // In a broadcast, Silent faults mute a receiver without being consumed.
            for (auto &e : m_faults) {
                if (e.fault.kind == FaultKind::Silent && matches(e.fault, rx.address, cmd.prefix, code, record))
                    absent = true;
            }
            if (!absent)
                handlerFor(rx.family).handle(rx, cmd, m_bank.air, nowMs);
            // If several receivers ask for a new rate, the last in bank order wins. The request is
            // cleared so it is reported once.
            if (rx.requestedBaud != 0) {
                out.baudRate = rx.requestedBaud;
                rx.requestedBaud = 0;
            }
        }
        return out;
    }

    Receiver *rx = nullptr;
    for (Receiver &r : m_bank.receivers) {
        // Compared against the family's own address text, so the address format of each family
        // decides the match; the first receiver that matches answers.
        if (handlerFor(r.family).addressText(r) == cmd.address) {
            rx = &r;
            break;
        }
    }
    if (!rx)
        return out;
    settle(*rx, nowMs);
    if (nowMs < rx->busyUntilMs)
        return out;

    for (auto &e : m_faults) {
        // The first matching Silent fault is used up and the line is dropped before the handler
        // can change anything.
        if (e.fault.kind == FaultKind::Silent && matches(e.fault, rx->address, cmd.prefix, code, record)) {
            consume(e.fault);
            return out;
        }
    }

    const auto reply = handlerFor(rx->family).handle(*rx, cmd, m_bank.air, nowMs);
    // With no reply, neither the retune delay nor any fault applies, and no count is consumed.
    if (!reply)
        return out;
    out.bytes = *reply;
    out.address = rx->address;
    out.extraDelayMs += retuneDelayMs(*rx, cmd);

    for (auto &e : m_faults) {
        Fault &f = e.fault;
        // The non-silent faults that match all act, one after another on the same reply, so their
        // effects stack in list order.
        if (f.kind == FaultKind::Silent || !matches(f, rx->address, cmd.prefix, code, record))
            continue;
        switch (f.kind) {
        case FaultKind::Silent:
            break;
        case FaultKind::Late:
            out.extraDelayMs += std::max(f.delayMs, 0);
            break;
        case FaultKind::Truncated: {
            const auto full = out.bytes.size();
            // For a 12-byte reply, keepBytes -1 keeps 11 bytes; keepBytes 20 is also cut to 11.
            size_t keep = f.keepBytes < 0 ? (full > 0 ? full - 1 : 0) : static_cast<size_t>(f.keepBytes);
            keep = std::min(keep, full > 0 ? full - 1 : 0); // never the CR
            out.bytes.resize(keep);
            break;
        }
        case FaultKind::WrongAddress: {
            int wrong = f.wrongAddress;
            // An out-of-range address falls back to the next one up, wrapping after 64: 5 becomes
            // 6, and 64 becomes 1. A copy of the receiver formats it, so the text follows the
            // family's address style.
            if (wrong <= 0 || wrong > 99)
                wrong = rx->address % 64 + 1;
            Receiver other = *rx;
            other.address = wrong;
            if (out.bytes.size() >= 3)
                out.bytes.replace(1, 2, handlerFor(rx->family).addressText(other));
            break;
        }
        case FaultKind::NonHex: {
            // Positions below 1 count as 1. When the position misses, `continue` skips consume and
            // the note, so the fault stays armed.
            const auto pos = static_cast<size_t>(std::max(f.position, 1));
            // Only data characters: never the CR at the end.
            if (pos > out.bytes.size() || out.bytes[pos - 1] == frame::CR)
                continue;
            out.bytes[pos - 1] = f.replacement;
            break;
        }
        case FaultKind::Junk:
            // Junk prepended here is part of `bytes`, so a later Twice or InnerCr in the list sees
            // it too.
            out.bytes = f.junk + out.bytes;
            out.after += f.junkAfter;
            break;
        case FaultKind::Twice:
            out.after += out.bytes;
            break;
        case FaultKind::Chatter:
            // Talking, it does not listen: commands until it stops are lost.
            out.chatterMs = std::max(out.chatterMs, static_cast<std::int64_t>(std::max(f.delayMs, 0)));
            // The deaf window counts from the CR plus the extra delay gathered so far, then the
            // chatter time.
            rx->busyUntilMs = std::max(rx->busyUntilMs, nowMs + out.extraDelayMs + out.chatterMs);
            break;
        case FaultKind::Dribble:
            // It still listens: only the bytes it lets out are added.
            out.dribbleMs = std::max(out.dribbleMs, static_cast<std::int64_t>(std::max(f.delayMs, 0)));
            // The longest duration wins, but the interval and placement come from the last
            // matching Dribble or Burst.
            out.dribbleEveryMs = std::max<std::int64_t>(f.intervalMs, 1);
            out.dribbleInside = false;
            break;
        case FaultKind::Burst:
            // Interference, not the receiver: it hears and answers on.
            out.dribbleMs = std::max(out.dribbleMs, static_cast<std::int64_t>(std::max(f.delayMs, 0)));
            out.dribbleEveryMs = std::max<std::int64_t>(f.intervalMs, 1);
            out.dribbleInside = true;
            break;
        case FaultKind::InnerCr: {
            const auto pos = static_cast<size_t>(std::max(f.position, 1));
            // Inside the reply: never after its own CR.
            if (pos >= out.bytes.size())
                continue;
            out.bytes.insert(pos, 1, frame::CR);
            break;
        }
        }
        // Only faults that actually changed the response are consumed and named.
        consume(f);
        addNote(out.note, kindName(f.kind));
    }
    return out;
}

} // namespace sim
