#pragma once
#include "bank.h"
#include "engine.h"

#include "platform/pty.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A bank of receivers behind a pseudo-terminal: a program opens the COM
// entry and talks to it as to receivers on a serial line. One worker thread
// reads lines (bytes up to CR), lets the engine answer, and writes the
// replies after the turnaround, byte by byte at the line rate. Every method
// may be called from any thread while the worker runs.
namespace sim {

struct LogEntry {
    enum class Direction { In, Out }; // In: from the program; Out: to it
    std::int64_t timeUs = 0;  // platform::monotonicUs(): In when the CR was
                              // read, Out when the first byte went out
    Direction direction = Direction::In;
    std::string bytes;        // as on the line, CR included
    std::string note;         // faults that shaped a reply, "unsolicited", ...
};

// "<- %03N\r" style text of an entry, control bytes escaped (\r, \xNN).
std::string formatLogEntry(const LogEntry &e);
std::string escapeBytes(const std::string &bytes);

class Simulator {
public:
    explicit Simulator(Bank bank = {});
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens the pseudo-terminal, makes <folder>/<comName> a link to its
    // slave and starts answering. False (see error()) when any step fails.
    bool start(const std::string &folder, const std::string &comName);
    // Stops the worker, closes the line and removes the link.
    void stop();
    bool isRunning() const { return m_running.load(); }
    std::string slavePath() const;
    std::string linkPath() const;
    std::string error() const;

    // --- timing ----------------------------------------------------------
    // Bytes go out one every 10 bit times of the baud rate (115200: about
    // 86.8 us), and a reply does not start before the command itself would
    // have taken its line time. Off: replies go out whole at once (noise and
    // a receiver's chatter, which last a time, are paced all the same).
    // Commands are heard while the line carries something: the line is
    // full duplex.
    void setPacing(bool on) { m_pacing = on; }
    bool pacing() const { return m_pacing; }
    void setBaudRate(int baud);
    int baudRate() const { return m_baud; }
    // Pause between the end of a command and the start of its reply (3 ms).
    void setTurnaroundMs(int ms) { m_turnaroundUs = static_cast<std::int64_t>(ms) * 1000; }
    void setTurnaroundUs(std::int64_t us) { m_turnaroundUs = us; }
    std::int64_t turnaroundUs() const { return m_turnaroundUs; }

    // --- faults ----------------------------------------------------------
    int addFault(const Fault &f);
    bool removeFault(int id);
    void clearFaults();
    // The receiver answers nothing (and does nothing) for `ms` from now.
    bool makeBusy(int address, int ms);
    // Stray bytes on the line now, answering nothing.
    void sendUnsolicited(const std::string &bytes);
    // Noise on the line: while on, junk bytes go to the program at the line
    // rate whenever no reply is on the line (a cable picking up
    // interference). Replies still go out, with noise before and after.
    void setNoise(bool on);
    bool noise() const { return m_noise.load(); }
    // Hangs the line up: the master side closes and every later read or
    // write of the program fails. Returns when it is done.
    void hangUp();
    bool isHungUp() const { return m_hungUp.load(); }

    // --- log -------------------------------------------------------------
    std::vector<LogEntry> log() const;
    void clearLog();
    // Waits until the log holds at least `count` entries; false on time-out.
    bool waitForLog(std::size_t count, int timeoutMs) const;
    // Called on the worker thread for every entry (e.g. to print it).
    void setLogSink(std::function<void(const LogEntry &)> sink);
    // Oldest entries are dropped beyond this many (default 100000).
    void setLogCapacity(std::size_t n);

    // --- keeping up -------------------------------------------------------
    // Whether this thread keeps up with the line, for a test whose clock
    // should not run on while a busy machine holds it back: a program's
    // time-out then measures what the receivers do, not the load.
    struct Progress {
        // A command of the program not yet read or still being taken, a
        // reply due (the line free) and not yet out, or one going out.
        bool behind = false;
        // A reply going out, or one due within a few milliseconds (the
        // turnaround) that no junk holds back: an answer on its way.
        bool replying = false;
        std::uint64_t replies = 0;     // replies (and stray bytes) sent so far
        std::int64_t lastTakenUs = 0;  // when the last bytes read were taken
        // Bytes of the program read and taken so far, over every start; and
        // how many times the simulator was started.
        std::uint64_t bytesTaken = 0;
        std::uint64_t starts = 0;
    };
    // Never behind once stopped or hung up.
    Progress progress() const;

    // --- receivers -------------------------------------------------------
    // A copy of a receiver's state; nothing for an address not in the bank.
    std::optional<Receiver> receiver(int address) const;
    // Changes a receiver's state under the simulator's lock.
    bool updateReceiver(int address, const std::function<void(Receiver &)> &change);
    // Runs `fn` on the engine under the lock (whole-bank access).
    void withEngine(const std::function<void(Engine &)> &fn);

private:
    struct Pending {
        std::int64_t dueUs;
        std::string bytes;
        std::string note;
        std::int64_t chatterUs = 0; // junk after the bytes, this long
        std::int64_t dribbleUs = 0; // a junk byte every dribbleEveryUs after the bytes, this long
        std::int64_t dribbleEveryUs = 0;
        bool dribbleInside = false; // those bytes land inside replies too
    };

    void run();
    // Reads what the program has sent (waiting at most `timeoutMs`) and
    // answers every whole line; false when the line broke.
    bool listen(int timeoutMs);
    // Junk at the line rate from `startUs` for `us`, listening meanwhile.
    void sendJunk(std::int64_t startUs, std::int64_t us, const std::string &note);
    void takeLine(const std::string &line, std::int64_t atUs);
    void sendDue();
    void transmit(const Pending &p);
    // A dribbled junk byte is due at `atUs` (worker only).
    bool dribbleDue(std::int64_t atUs) const;
    // One dribbled byte has gone out at `atUs`: the next is due a step later.
    std::string takeDribbleByte(std::int64_t atUs);
    // Sends the dribbled byte that is due, if any (the line being free).
    void sendDribble();
    void waitUntilUs(std::int64_t at);
    void record(LogEntry e);
    std::int64_t lineUs(std::int64_t bytes) const; // time on the line of this many bytes

    platform::PseudoTerminal m_pty;
    std::thread m_worker;
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_hangUpRequested {false};
    std::atomic<bool> m_hungUp {false};
    std::atomic<bool> m_pacing {true};
    std::atomic<int> m_baud {115200};
    std::atomic<std::int64_t> m_turnaroundUs {3000};
    std::atomic<bool> m_noise {false};
    // What progress() looks at, set by the worker.
    std::atomic<bool> m_taking {false};   // bytes read and not yet taken
    std::atomic<bool> m_sending {false};  // a reply taken from the queue, not yet all out
    std::atomic<std::uint64_t> m_replies {0};
    std::atomic<std::int64_t> m_lastTakenUs {0};
    std::atomic<std::uint64_t> m_bytesTaken {0};
    std::atomic<std::uint64_t> m_starts {0};
    std::atomic<std::int64_t> m_lineBusyUntilUs {0}; // junk holds the line until then

    mutable std::mutex m_mutex;          // engine, queue, log, paths
    mutable std::condition_variable m_changed;
    Engine m_engine;
    std::deque<Pending> m_queue;         // by due time
    std::deque<LogEntry> m_log;
    std::size_t m_logCapacity = 100000;
    std::function<void(const LogEntry &)> m_sink;
    std::string m_slavePath, m_linkPath, m_error;
    std::int64_t m_lineFreeUs = 0;       // worker only
    std::string m_lineIn;                // worker only: a command not yet whole
    unsigned m_junkPhase = 0;            // worker only
    // A receiver dribbling junk (worker only): the next byte is due at
    // m_dribbleNextUs, one every m_dribbleEveryUs, none from m_dribbleEndUs.
    // One schedule for the line: the latest reply with the fault sets it.
    std::int64_t m_dribbleNextUs = 0, m_dribbleEveryUs = 0, m_dribbleEndUs = 0;
    // A burst: the bytes land where they fall, inside replies too.
    bool m_dribbleInside = false;
};

} // namespace sim
