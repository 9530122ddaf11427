#pragma once
#include <functional>
#include <string>
#include <vector>

// The first pass of the main screen's poll: one status poll of every online
// receiver of the table, in table order.
namespace kvt {

struct PollHooks {
    std::function<void(int index)> wentOffline; // the poll got no answer
    std::function<void()> processEvents;        // after every entry
    std::function<bool()> abandon;              // the program ends: poll no more
};

// Returns the replies by table index (empty for an entry not polled or not
// answered). Sends nothing when ReceiverCount is 0.
std::vector<std::string> PollAllReceivers(PollHooks &hooks);

} // namespace kvt
