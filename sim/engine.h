#pragma once
#include "bank.h"

#include <cstdint>
#include <string>
#include <vector>

// The receivers of a bank answering the lines of the wire, with faults that a
// test switches on. No threads and no I/O: the transport (simulator.h) feeds
// it lines and sends what it returns; tests may drive it directly.
namespace sim {

enum class FaultKind {
    Silent,       // the receiver is not there: no reply, no effect
    Late,         // the reply comes `delayMs` later than it would
    Truncated,    // only the first `keepBytes` bytes of the reply go out (no CR)
    WrongAddress, // the reply carries `wrongAddress` instead of the receiver's
    NonHex,       // the data character at `position` becomes `replacement`
    Junk,         // `junk` goes out before the reply, `junkAfter` after it
    Twice,        // the whole reply goes out a second time right after it
    InnerCr,      // a CR goes out inside the reply, after its `position`-th byte
    Chatter,      // after the reply the receiver goes on talking for `delayMs`,
                  // hearing nothing meanwhile
    Dribble,      // after the reply the receiver lets out one junk byte every
                  // `intervalMs` for `delayMs`, the line free between them
    Burst,        // after the reply the line carries one junk byte every
                  // `intervalMs` for `delayMs`, wherever it falls, inside
                  // the replies too
};

struct Fault {
    FaultKind kind = FaultKind::Silent;
    int address = 0;       // 0: every receiver
    // "" every message; a code letter ("N") either prefix; or prefix and
    // letter ("%N", "#K").
    std::string command;
    int count = -1;        // replies it still spoils; -1 until removed
    int delayMs = 350;     // Late; Chatter, Dribble, Burst: how long it goes on
    int intervalMs = 10;   // Dribble, Burst: between two junk bytes
    int keepBytes = -1;    // Truncated: bytes kept; -1: all but the CR
    int wrongAddress = 0;  // WrongAddress: 0 means the next address up
    int position = 4;      // NonHex: 1-based position in the reply ("$" = 1)
    char replacement = 'Z';
    std::string junk = "\x7F?";
    std::string junkAfter;
    // Equaliser records ("#P"): only the record with this coefficient index
    // (0..159); -1: every record.
    int eqRecord = -1;

    static Fault silent(int address, const std::string &command = {}, int count = -1);
    static Fault late(int address, int delayMs, const std::string &command = {}, int count = -1);
    static Fault truncated(int address, const std::string &command = {}, int count = -1, int keepBytes = -1);
    static Fault wrongAddressed(int address, int wrong = 0, const std::string &command = {}, int count = -1);
    static Fault nonHex(int address, const std::string &command = {}, int count = -1, int position = 4);
    static Fault junkBefore(int address, const std::string &junk, const std::string &command = {},
                            int count = -1);
    static Fault twice(int address, const std::string &command = {}, int count = -1);
    // "$0570504814\r" with position 5 goes out as "$0570\r504814\r".
    static Fault innerCr(int address, int position, const std::string &command = {}, int count = -1);
    // After each reply the receiver keeps the line busy with junk for `ms`
    // (a transmitter that does not let go), deaf to commands until it ends.
    static Fault chatter(int address, int ms, const std::string &command = {}, int count = -1);
    // After each reply the receiver lets out one junk byte every `everyMs`
    // for `ms` (a transmitter that keys up now and then), hearing and
    // answering as usual meanwhile. The bytes come between the replies on
    // the line, never inside one: a byte that falls due while a reply (its
    // own or another receiver's) goes out comes right behind that reply's
    // last byte. A later reply starts the `ms` again.
    static Fault dribble(int address, int ms, int everyMs, const std::string &command = {}, int count = -1);
    // After each reply of the receiver, interference on the line: one junk
    // byte every `everyMs` for `ms`, landing where it falls, inside a reply
    // (its own or another receiver's) as well as between them. The
    // receiver hears and answers as usual meanwhile; a later reply starts
    // the `ms` again.
    static Fault burst(int address, int ms, int everyMs, const std::string &command = {}, int count = -1);
    // The echo of equaliser record `record` does not come (nor is it stored).
    static Fault eqEchoDropped(int address, int record);
    // One byte of the echo of record `record` (1-based position, never the
    // CR) comes back as `replacement`.
    static Fault eqEchoCorrupted(int address, int record, int position, char replacement);
};

// What goes out for one received line.
struct Response {
    std::string bytes;          // the reply as sent (empty: nothing)
    std::string after;          // stray bytes right after the reply
    std::int64_t extraDelayMs = 0; // beyond the turnaround
    std::int64_t chatterMs = 0; // junk right after the reply, this long on the line
    std::int64_t dribbleMs = 0; // a junk byte every dribbleEveryMs after the reply, this long
    std::int64_t dribbleEveryMs = 0;
    bool dribbleInside = false; // the junk lands inside replies too (a burst)
    std::string note;           // which faults shaped it, for the log
    int address = 0;            // the receiver that answered (0: none)
    int baudRate = 0;           // the line now runs at this rate (0: unchanged)
};

class Engine {
public:
    explicit Engine(Bank bank = {});

    // One line as received: everything up to and including CR (a missing CR
    // is tolerated). `nowMs` is the time of the CR; it times the QOR and
    // busy silences.
    Response handle(const std::string &line, std::int64_t nowMs);

    int addFault(const Fault &f);   // returns an id for removeFault
    bool removeFault(int id);
    void clearFaults();
    std::vector<Fault> faults() const;

    // Keeps a receiver silent (no reply, no effect) for `ms` from `nowMs`.
    bool makeBusy(int address, int ms, std::int64_t nowMs);

    // A receiver's state brought up to `nowMs` (a finished QOR completed).
    Receiver *receiver(int address, std::int64_t nowMs);
    Bank &bank() { return m_bank; }
    const Bank &bank() const { return m_bank; }

private:
    Bank m_bank;
    struct Entry {
        int id;
        Fault fault;
    };
    std::vector<Entry> m_faults;
    int m_nextId = 1;
};

} // namespace sim
