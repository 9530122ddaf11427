#pragma once
// A line for the page's sequences: exchanges answered from a script, a clock
// that the waits move on, and event passes that run what the test queued.
#include "legacy/page/pageloops.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pagetest {

class ScriptedLine : public kvtpage::PageLine {
public:
    struct Call {
        std::string command;
        int length = 0;
        int timeout = 0;
        long at = 0; // ms on the line's clock
    };

    // The reply text takes the place of what arrived; it counts as the
    // addressed receiver's answer when it starts with "$" and the command's
    // address, as the line judges it.
    bool SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs) override
    {
        calls.push_back({command, replyLength, timeoutMs, now});
        reply = this->reply ? this->reply(command) : std::string();
        const bool answered = reply.size() >= 3 && reply[0] == '$' && reply.compare(1, 2, command, 1, 2) == 0;
        now += answered ? 1 : timeoutMs;
        return answered;
    }
    void Delay(int ms) override
    {
        delays.push_back(ms);
        now += ms;
    }
    void ProcessEvents() override
    {
        ++passes;
        if (!events.empty()) {
            auto e = std::move(events.front());
            events.pop_front();
            e();
        }
    }

    std::vector<std::string> commands() const
    {
        std::vector<std::string> v;
        for (const Call &c : calls)
            v.push_back(c.command);
        return v;
    }

    // "$" + the command's address + CR: the short acknowledgement.
    static std::string Ack(const std::string &command) { return "$" + command.substr(1, 2) + "\r"; }

    std::function<std::string(const std::string &)> reply;
    std::deque<std::function<void()>> events; // one per event pass; empty passes do nothing
    std::vector<Call> calls;
    std::vector<int> delays;
    long now = 0;
    int passes = 0;
};

} // namespace pagetest
