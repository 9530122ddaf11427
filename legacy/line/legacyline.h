#pragma once
#include "platform/serialport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The legacy program's one serial line: the port (number, speed, open or
// closed) and the one exchange routine through which every byte goes.
namespace kvt {

// Positions (1-based, "$" = 1) and widths of the hexadecimal fields of a
// reply: a field that does not convert makes the try no answer.
using HexFields = std::vector<std::pair<int, int>>;

// Why the last exchange ended as it did (for status texts and tests).
enum class ExchangeStatus {
    Answered,   // a reply of the addressed receiver, of the full length
    Broadcast,  // address "00": written, waited, no reply read
    Silent,     // nothing arrived on any try
    Short,      // the last try's reply was shorter than awaited
    Long,       // the last try's reply ran on past its length, its CR not there
    BadField,   // the last try's reply had a field that does not convert
    Foreign,    // the last try's reply began not with "$" and the address
    PortClosed, // the port is closed or the write failed
};

const char *ExchangeStatusText(ExchangeStatus s);

class LegacyLine {
public:
    // The device behind the line; a real COM port when none is given.
    explicit LegacyLine(std::unique_ptr<platform::SerialDevice> device = {});
    ~LegacyLine();

    // --- the port (what the program sets on its serial control) ----------
    void setCommPort(int n) { m_commPort = n; }
    int commPort() const { return m_commPort; }
    void setBaudrate(int baud) { m_baud = baud; }
    int baudrate() const { return m_baud; }
    // Opens "COM<commPort>" at the line speed, 8N1; false when it does not.
    bool open();
    void close();
    bool isOpen() const;
    // The port was closed because a read or write failed (the adapter was
    // unplugged or the line hung up), and has not been opened since.
    bool lineLost() const { return m_lineLost; }
    // Why the last open failed ("in use by another program"); empty when the
    // port is not there (no entry, or one whose device went away).
    std::string openFailure() const;
    // Closes, takes the new number and opens again.
    bool moveTo(int commPort);
    // Closes, takes the new speed and opens again (same port).
    bool reopenAt(int baud);

    // Extra tries of every addressed exchange (Retry; 0..4).
    void setRetry(int retry) { m_retry = retry; }
    int retry() const { return m_retry; }

    // Writes `command` (a whole frame with CR) and gathers the reply.
    //
    // Address "00": written, then `timeoutMs` waited; true, nothing read.
    // Otherwise up to retry() + 1 tries: each empties the receive buffer,
    // writes, and listens for at most `timeoutMs`, whatever the line does.
    // It ends at once with an answer: "$" + the command's address and
    // `replyLength` characters in all, every field of `hexFields`
    // converting, and either its CR as the last of them (whatever follows
    // it: another receiver's stray byte is dropped, left for the next try's
    // purge; whatever the bytes outside the fields are, a CR too) or nothing
    // more arrived behind them. Bytes in front of the "$" and address (a
    // late reply's tail, another receiver's chatter, noise) are dropped as
    // they come; a reply without its CR in place and with more bytes right
    // behind it, with a field that does not convert, or with a CR inside a
    // field, is none. Once such a spoilt reply (also one with a foreign byte
    // between its "$" and address, its CR one late) is over (its CR came, or
    // two bytes past its length without one) and what has arrived holds no
    // other "$" and address, the try listens on only until the line has been
    // quiet for a few milliseconds (or its time-out), then the next try goes
    // out: a burst of interference shorter than the time-out cannot spoil
    // every try. A reply of this receiver that arrives meanwhile still
    // counts. A try that gets no reply of this receiver, or only a cut one,
    // listens until its time-out. With 0 awaited, a try waits the full
    // time-out and answers when what came holds "$" + the address. A try
    // without an answer is followed by the next one.
    //
    // A write or read that fails closes the port (isOpen() is false and
    // lineLost() true after).
    //
    // `reply` holds the answer, or is empty when there was none: nothing but
    // an answer is ever handed to a parser. Never shows anything.
    bool SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs,
                        const HexFields &hexFields = {});

    ExchangeStatus lastStatus() const { return m_lastStatus; }
    // Tries the last exchange took (0 for a broadcast or a closed port).
    int lastTries() const { return m_lastTries; }
    // Exchanges that put something on the line since the line was made.
    long long exchangeCount() const { return m_exchanges; }

    // The clock that times the tries (milliseconds); a test may give one
    // that a device moves on.
    void setClock(std::function<std::int64_t()> nowMs) { m_now = std::move(nowMs); }

    // Called with every frame written (for a trace); may be empty.
    void setWriteObserver(std::function<void(const std::string &)> f) { m_observer = std::move(f); }

    platform::SerialDevice &device() { return *m_device; }

private:
    // A write or read failed: the port is closed.
    void lost();

    std::unique_ptr<platform::SerialDevice> m_device;
    int m_commPort = 2;
    int m_baud = 115200;
    int m_retry = 2;
    bool m_open = false;
    bool m_lineLost = false;
    ExchangeStatus m_lastStatus = ExchangeStatus::Silent;
    int m_lastTries = 0;
    long long m_exchanges = 0;
    std::function<void(const std::string &)> m_observer;
    std::function<std::int64_t()> m_now;
};

// Returns after at least `ms` milliseconds, processing nothing meanwhile.
void Delay(int ms);

} // namespace kvt
