#pragma once
#include <functional>
#include <optional>
#include <string>

// The baud-rate change of all receivers: the answer to "Enter new baudrate:"
// is checked, the rate command goes out at the old rate, the port is opened
// again at the new one, and the rate the receivers now use is kept.

namespace kvt {

// The four rates the receivers know, in canonical digits ("115200", "57600",
// "38400", "9600"). Any other answer (Cancel, empty, blanks, a sign, a
// decimal point, another number) is refused.
std::optional<int> AcceptedBaudAnswer(const std::optional<std::string> &answer);

struct BaudChangeSteps {
    // Writes the rate command to all receivers at the current rate; false when
    // it could not be written (port closed), and then nothing else happens.
    std::function<bool(int rate)> broadcast;
    // Closes the port and opens it again at `rate`; false with a description
    // when it would not open.
    std::function<bool(int rate, std::string &error)> reopen;
    // Keeps `rate` as the program's rate: preferences, menu caption.
    std::function<void(int rate)> keep;
    // Asked when the port would not open at the rate the receivers now use:
    // true to try again at that rate.
    std::function<bool(int rate, const std::string &error)> tryAgain;
    // Told once the user gave up: the receivers run at `rate`, the port is
    // closed, and the next Auto Detect opens it at that rate.
    std::function<void(int rate, const std::string &error)> leftClosed;
    // Told when the rate command could not be written.
    std::function<void()> notSent;
    // Told when something was entered that is not one of the four rates
    // (not for Cancel or an empty entry): which rates are accepted.
    std::function<void(const std::string &acceptedRates)> refused;
};

enum class BaudChangeResult {
    Ignored,    // the answer was not one of the four rates: nothing sent
    NotSent,    // the port could not take the command: nothing changed
    Changed,    // receivers and port at the new rate
    PortClosed, // receivers at the new rate, the port would not open at it
};

BaudChangeResult ChangeBaudRate(const std::optional<std::string> &answer, const BaudChangeSteps &steps);

} // namespace kvt
