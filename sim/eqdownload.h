#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The equaliser download as a receiver takes it: after "A1" the receiver
// accepts coefficient records "#aaP" + slot digit + index (two hex digits,
// 00..9F) + word (eight hex digits, most significant first) + CR, stores
// the word in that slot and echoes the record's 16 bytes unchanged.
namespace sim {

inline constexpr int kEqSlots = 10;
inline constexpr int kEqWords = 160; // 32 sections x b0, b1, b2, -a1, -a2

struct EqSlots {
    std::array<std::array<std::int32_t, kEqWords>, kEqSlots> words {};
    std::array<std::array<bool, kEqWords>, kEqSlots> written {};
    int recordsTaken = 0; // records stored since the bank was made

    // The words of one slot in index order (tests read them back).
    std::array<std::int32_t, kEqWords> slot(int n) const { return words.at(static_cast<std::size_t>(n)); }
};

struct Receiver;

// The coefficient index of a record's arguments (what follows "P"), or -1
// when they are not a well-formed record.
int eqRecordIndex(const std::string &args);

// Takes a record (the arguments after "P") into the receiver: stores the
// word and returns the echo. Nothing for a malformed record or a receiver
// that has not been connected with "A1".
std::optional<std::string> takeEqRecord(Receiver &rx, const std::string &addressText, const std::string &args);

} // namespace sim
