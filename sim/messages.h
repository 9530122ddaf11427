#pragma once
#include "receiver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How a receiver answers the messages of the line. One handler per receiver
// family; a family of receivers with other addresses or other messages gets
// a handler of its own.
namespace sim {

// One line received, cut into its parts (the CR is not part of `body`).
struct Command {
    char prefix = 0;       // '#' set/act, '%' query
    std::string address;   // the two address characters as sent
    std::string body;      // everything after the address: code + arguments
    bool broadcast = false; // address "00": nobody answers
};

// What the bank knows that a handler may need beyond its own receiver.
struct Air {
    std::vector<Carrier> carriers; // transmitters every receiver can hear
};

class FamilyHandler {
public:
    virtual ~FamilyHandler() = default;
    // The two characters by which the line addresses this receiver.
    virtual std::string addressText(const Receiver &rx) const = 0;
    // Applies the command to the receiver and returns its whole reply (CR
    // included), or nothing when the receiver stays silent (unknown or
    // malformed command, a query that is answered by going quiet). For a
    // broadcast the effect is the same and the caller drops the reply.
    virtual std::optional<std::string> handle(Receiver &rx, const Command &cmd, const Air &air,
                                              std::int64_t nowMs) const = 0;
};

// The handler of a family (never null).
const FamilyHandler &handlerFor(Family family);

// Reply forms by firmware: group/channel query and command, group limits.
bool newGroupChannelForm(const Receiver &rx);
bool newGroupLimitsForm(const Receiver &rx);

// Brings a receiver up to `nowMs`: a QOR that has run its time completes
// (its transmitter now sends on the receiver's frequency).
void settle(Receiver &rx, std::int64_t nowMs);

// The four raw fields that the receiver reports in a status poll right now
// (without advancing its wander).
std::vector<int> statusFields(const Receiver &rx, const Air &air, std::int64_t nowMs = 0);

// The raw RF levels (A, B) the receiver reads at its tuned frequency at
// `nowMs` (carriers may drift).
std::pair<int, int> rfAt(const Receiver &rx, const Air &air, std::int64_t nowMs = 0);

// Strict upper-case hex of exactly the text's length, one to four digits
// (the receivers take no lower case, no blanks, no sign).
std::optional<int> upperHex(const std::string &text);

// The settings every family takes alike: connect "A" (1/0), mute "B" (1/0)
// and a six-character name "C". Returns ok when taken, nothing when refused.
std::optional<std::string> applyCommonSetting(Receiver &rx, char code, const std::string &args,
                                              const std::string &ok);

} // namespace sim
