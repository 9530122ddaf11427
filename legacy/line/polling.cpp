/*
 * Sends one status poll to each online receiver in table order and collects the replies by
 * receiver index.
 */
#include "polling.h"

#include "legacymessages.h"
#include "module1.h"

namespace kvt {

std::vector<std::string> PollAllReceivers(PollHooks &hooks)
{
    Module1 &m = module1();
    const int count = std::min<int>(m.ReceiverCount, static_cast<int>(m.ReceiverTable.size()));
    // There is one slot per receiver; a slot stays empty when its receiver is offline or did not
    // answer.
    std::vector<std::string> replies(static_cast<size_t>(std::max(count, 0)));
    if (count <= 0)
        return replies;
    // Marks the pass busy, so commands that would start a scan or end the program are refused
    // while events are processed below.
    LongOperation busy;
    // ReceiverCount is read again on every pass, because processEvents may lower it.
    for (int i = 0; i < count && i < m.ReceiverCount; ++i) {
        ReceiverRecord &r = m.ReceiverTable[static_cast<size_t>(i)];
        if (r.Online) {
            std::string reply;
            if (SendAndReceive(msg::StatusPoll(r.Address), msg::StatusReplyLength, reply, msg::StatusTimeout,
                               msg::StatusReplyFields())) {
                replies[static_cast<size_t>(i)] = reply;
            } else {
                // A failed exchange takes the receiver offline, so later polls skip it.
                r.Online = false;
                if (hooks.wentOffline)
                    hooks.wentOffline(i);
            }
        }
        if (hooks.processEvents)
            hooks.processEvents();
        // A quit answered while events were processed has already released
        // the receivers: nothing more goes on the line after that.
        if (hooks.abandon && hooks.abandon())
            break;
    }
    return replies;
}

} // namespace kvt
