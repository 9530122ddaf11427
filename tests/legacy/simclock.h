#pragma once
// The line's clock for a test against the simulator.
//
// The simulator's thread is starved like everything else on a busy machine,
// so a reply may come later than a try's time-out on the real clock although
// the receiver it stands for answered at once: the try then says "no answer"
// because of the load, not the line. This clock runs with the real one only
// while the simulator keeps up: not while a frame the program wrote has not
// been read and taken, nor while a reply is due (the line free) and not yet
// out, nor over a stretch in which a reply went out that the program may not
// have looked at yet. A try still times out as on the real clock for a
// receiver that does not answer, answers late on purpose, or whose reply
// waits behind junk holding the line; the wait between a write and its reply
// is never counted against the program.
//
// A try that awaits no reply (a connect to one receiver, a broadcast) is a
// plain wait on the real clock: every write of the test's ports therefore
// returns only once the simulator has taken it and sent the answer it gives
// at once, so that the answer is there when the wait ends, however late the
// machine let the simulator run. Replies that come late on purpose, or wait
// behind junk holding the line, are not waited for.
#include "legacy/line/legacyline.h"
#include "legacy/line/module1.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "sim/simulator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kvt {

class LinePacedBySimulator {
public:
    explicit LinePacedBySimulator(const sim::Simulator &simulator) : m_state(std::make_shared<State>())
    {
        m_state->sim = &simulator;
    }
    // The real clock back on module1's line, before the simulator goes.
    ~LinePacedBySimulator()
    {
        platform::SerialPort::setAfterWrite({});
        if (module1().MSComm1) {
            module1().MSComm1->setClock(platform::monotonicMs);
            module1().MSComm1->setWriteObserver({});
        }
    }
    LinePacedBySimulator(const LinePacedBySimulator &) = delete;
    LinePacedBySimulator &operator=(const LinePacedBySimulator &) = delete;

    // Puts the clock on module1's line (again after ResetModule1), or on the
    // line given. The line's write observer counts what the simulator owes:
    // a test that wants to see the frames too gives onWrite instead.
    void pace(LegacyLine *line = nullptr) const
    {
        LegacyLine &l = line ? *line : *module1().MSComm1;
        State &s = *m_state;
        s.line = &l;
        s.restart(s.sim->progress());
        std::shared_ptr<State> state = m_state;
        l.setWriteObserver([state](const std::string &frame) {
            state->written += frame.size();
            if (state->onWrite)
                state->onWrite(frame);
        });
        l.setClock([state] { return state->read(); });
        platform::SerialPort::setAfterWrite([state] { state->waitForAnswer(30000); });
    }
    // Another simulator now stands behind the line.
    void follow(const sim::Simulator &simulator)
    {
        m_state->sim = &simulator;
        pace(m_state->line);
    }
    // Called with every frame written (the line's own observer counts).
    void onWrite(std::function<void(const std::string &)> f) { m_state->onWrite = std::move(f); }

    // Waits, generously, until the simulator has taken every frame written
    // and sent every reply that is due or about to be. True once it has.
    bool waitUntilCaughtUp(int timeoutMs = 30000) const
    {
        return m_state->waitForAnswer(timeoutMs);
    }

private:
    struct State {
        const sim::Simulator *sim = nullptr;
        LegacyLine *line = nullptr;
        std::function<void(const std::string &)> onWrite;
        std::uint64_t written = 0;   // bytes written since the simulator's count stood at `base`
        std::uint64_t base = 0;
        std::uint64_t starts = 0;
        std::int64_t owedSinceUs = -1;
        std::int64_t elapsedUs = 0;  // what the clock has counted
        std::int64_t lastUs = 0;     // the real time it was last read
        sim::Simulator::Progress last;

        void restart(const sim::Simulator::Progress &p)
        {
            written = 0;
            base = p.bytesTaken;
            starts = p.starts;
            owedSinceUs = -1;
            lastUs = platform::monotonicUs();
            last = p;
        }
        bool behind(const sim::Simulator::Progress &p)
        {
            if (p.starts != starts) { // started again: nothing owed from before
                written = 0;
                base = p.bytesTaken;
                starts = p.starts;
            }
            // Bytes on their way to the simulator do not always show on its
            // side of the line at once: what it has not taken of what was
            // written is counted here. A lost line delivers nothing more, and
            // what is still owed after a long while never comes (the frame
            // went to a line that was dropped): it is no longer waited for.
            const LegacyLine *current = module1().MSComm1.get();
            bool owed = p.bytesTaken - base < written && !(current == line && current->lineLost());
            const std::int64_t now = platform::monotonicUs();
            if (!owed)
                owedSinceUs = -1;
            else if (owedSinceUs < 0)
                owedSinceUs = now;
            else if (now - owedSinceUs > 20'000'000) {
                written = p.bytesTaken - base;
                owed = false;
            }
            return p.behind || owed;
        }
        bool waitForAnswer(int timeoutMs)
        {
            const std::int64_t giveUp = platform::monotonicMs() + timeoutMs;
            for (;;) {
                const sim::Simulator::Progress p = sim->progress();
                if (!behind(p) && !p.replying)
                    return true;
                if (platform::monotonicMs() >= giveUp)
                    return false;
                platform::sleepMs(1);
            }
        }
        std::int64_t read()
        {
            sim::Simulator::Progress p = sim->progress();
            const bool lagging = behind(p);
            p.behind = lagging;
            const std::int64_t now = platform::monotonicUs();
            if (!lagging && p.replies == last.replies) {
                // Behind when last read: the stretch counts from when the
                // simulator took what it had in hand, if that was since.
                std::int64_t from = lastUs;
                if (last.behind)
                    from = p.lastTakenUs > lastUs ? p.lastTakenUs : now;
                if (now > from)
                    elapsedUs += now - from;
            }
            lastUs = now;
            last = p;
            return elapsedUs / 1000;
        }
    };
    std::shared_ptr<State> m_state;
};

} // namespace kvt
