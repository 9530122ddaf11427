// How long an exchange takes follows from the link's rules (and, on the
// simulator, the receiver's timing) only while the test's thread and the
// simulator's run when they want to. A busy machine may hold either up
// anywhere: after a write, which stretches the exchange, or before a read,
// which lets the reply limit run out sooner after the last byte. A time is
// therefore checked over up to five tries, every reply kept for the caller
// to check, and it holds when one try falls within its range: a link whose
// rules are wrong misses it every time.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct Tries {
    std::vector<std::string> replies;
    std::vector<std::int64_t> ms;
    bool inRange = false;
    std::string times() const
    {
        std::ostringstream out;
        for (const auto t : ms)
            out << t << " ms ";
        return out.str();
    }
};

// `once` makes one exchange on a fresh footing and returns its reply and
// how many milliseconds it took.
template <typename Once>
Tries TriesWithin(std::int64_t minMs, std::int64_t maxMs, Once once)
{
    Tries t;
    for (int i = 0; i < 5 && !t.inRange; ++i) {
        const std::pair<std::string, std::int64_t> r = once();
        t.replies.push_back(r.first);
        t.ms.push_back(r.second);
        t.inRange = r.second >= minMs && r.second <= maxMs;
    }
    return t;
}
