#include "baudchange.h"

namespace kvt {

namespace {

struct RateCode {
    int rate;
    const char *digits;
    const char *code; // 230400 / rate - 1, two hex digits
};

constexpr RateCode Rates[] = {
    {115200, "115200", "01"},
    {57600, "57600", "03"},
    {38400, "38400", "05"},
    {9600, "9600", "17"},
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

std::string BaudRateCode(int rate)
{
    for (const RateCode &r : Rates)
        if (r.rate == rate)
            return r.code;
    return {};
}

BaudChangeResult ChangeBaudRate(const std::optional<std::string> &answer, const BaudChangeSteps &steps)
{
    const std::optional<int> rate = AcceptedBaudAnswer(answer);
    if (!rate)
        return BaudChangeResult::Ignored;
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
