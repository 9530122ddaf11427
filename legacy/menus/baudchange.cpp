#include "baudchange.h"

#include <iterator>

namespace kvt {

namespace {

// The rates the receivers know; the rate command's codes are the line's.
struct RateCode {
    int rate;
    const char *digits;
};

constexpr RateCode Rates[] = {
    {115200, "115200"},
    {57600, "57600"},
    {38400, "38400"},
    {9600, "9600"},
};

} // namespace

std::optional<int> AcceptedBaudAnswer(const std::optional<std::string> &answer)
{
    if (!answer)
        return std::nullopt;
    for (const RateCode &r : Rates)
        if (*answer == r.digits)
            return r.rate;
    return std::nullopt;
}

BaudChangeResult ChangeBaudRate(const std::optional<std::string> &answer, const BaudChangeSteps &steps)
{
    const std::optional<int> rate = AcceptedBaudAnswer(answer);
    if (!rate) {
        const bool entered = answer && answer->find_first_not_of(" \t") != std::string::npos;
        if (entered && steps.refused) {
            std::string rates;
            for (std::size_t i = 0; i < std::size(Rates); ++i)
                rates += std::string(i == 0 ? "" : i + 1 == std::size(Rates) ? " or " : ", ") + Rates[i].digits;
            steps.refused(rates);
        }
        return BaudChangeResult::Ignored;
    }
    if (!steps.broadcast(*rate)) {
        if (steps.notSent)
            steps.notSent();
        return BaudChangeResult::NotSent;
    }
    // From here on the receivers listen at the new rate, whatever the port
    // does: the program keeps that rate so that every later open (this one,
    // a retry, the next Auto Detect or start) reaches them.
    steps.keep(*rate);
    std::string error;
    while (!steps.reopen(*rate, error)) {
        if (!steps.tryAgain || !steps.tryAgain(*rate, error)) {
            if (steps.leftClosed)
                steps.leftClosed(*rate, error);
            return BaudChangeResult::PortClosed;
        }
        error.clear();
    }
    return BaudChangeResult::Changed;
}

} // namespace kvt
