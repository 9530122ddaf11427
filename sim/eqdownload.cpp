/*
 * Parses and stores equaliser coefficient records. eqRecordIndex checks a record's eleven argument
 * characters and yields its index, which the engine also uses to match per-record faults.
 * takeEqRecord stores the word in the receiver's slot arrays, marks it written, and builds the
 * echo from the address text and the arguments.
 */
#include "eqdownload.h"

#include "receiver.h"

namespace sim {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lower-case digits are rejected.
    return -1;
}

// Upper-case hex digits only, as the records are written.
std::optional<std::uint32_t> upperHex(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        const int d = hexValue(c);
        if (d < 0)
            return std::nullopt;
        // Eight digits fill exactly 32 bits, so the word cannot overflow.
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}
} // namespace

int eqRecordIndex(const std::string &args)
{
    // slot digit, two index digits, eight word digits
    if (args.size() != 11 || args[0] < '0' || args[0] > '9')
        return -1;
    const auto index = upperHex(args.substr(1, 2));
    // The index must be below kEqWords: "9F" (159) passes, "A0" (160) fails.
    if (!index || *index >= static_cast<std::uint32_t>(kEqWords) || !upperHex(args.substr(3, 8)))
        return -1;
    return static_cast<int>(*index);
}

std::optional<std::string> takeEqRecord(Receiver &rx, const std::string &addressText, const std::string &args)
{
    const int index = eqRecordIndex(args);
    if (index < 0 || !rx.connected)
        return std::nullopt;
    // One decimal digit, so 0..9 always falls within the ten slots.
    const auto slot = static_cast<std::size_t>(args[0] - '0');
    const auto word = *upperHex(args.substr(3, 8));
    rx.eqSlots.words[slot][static_cast<std::size_t>(index)] = static_cast<std::int32_t>(word);
    rx.eqSlots.written[slot][static_cast<std::size_t>(index)] = true;
    // Counts every record taken, including ones that overwrite an index already written.
    rx.eqSlots.recordsTaken += 1;
    return "#" + addressText + "P" + args + "\r";
}

} // namespace sim
