// The baud-rate change: which answers are taken, what goes out in which
// order, and that a port that will not reopen never leaves the program at a
// rate its receivers have left.
#include "legacy/menus/baudchange.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvt;

namespace {

// Records the steps in the order they ran.
struct Line {
    // Each step appends one text such as "broadcast 9600", so a test checks both which steps ran
    // and their order with a single comparison.
    std::vector<std::string> log;
    // Returned by the broadcast step; with false the change stops after the broadcast, logs "not
    // sent" and never calls keep.
    bool portOpen = true;
    int opensToFail = 0; // reopens that fail before one succeeds
    // How many times the tryAgain step answers yes; once it reaches zero the answer is no, and the
    // change ends with "closed".
    int retriesGranted = 0;
    // Starts at 115200, so a test can tell whether keep ran and with which rate.
    int keptRate = 115200;

    // The lambdas capture this, so the returned steps must not outlive the Line that made them.
    BaudChangeSteps steps()
    {
        BaudChangeSteps s;
        s.broadcast = [this](int rate) {
            log.push_back("broadcast " + std::to_string(rate));
            return portOpen;
        };
        s.reopen = [this](int rate, std::string &error) {
            log.push_back("reopen " + std::to_string(rate));
            // Each failing reopen uses up one of opensToFail and reports "device gone", which the
            // ask step then logs with the rate.
            if (opensToFail > 0) {
                --opensToFail;
                error = "device gone";
                return false;
            }
            return true;
        };
        s.keep = [this](int rate) {
            log.push_back("keep " + std::to_string(rate));
            keptRate = rate;
        };
        s.tryAgain = [this](int rate, const std::string &error) {
            log.push_back("ask " + std::to_string(rate) + " " + error);
            if (retriesGranted == 0)
                return false;
            --retriesGranted;
            return true;
        };
        s.leftClosed = [this](int rate, const std::string &) { log.push_back("closed " + std::to_string(rate)); };
        s.notSent = [this] { log.push_back("not sent"); };
        s.refused = [this](const std::string &rates) { log.push_back("refused: " + rates); };
        return s;
    }
};

using Log = std::vector<std::string>;

} // namespace

// Only the exact digits of the four rates pass; blanks, a leading zero, a sign, a decimal part, a
// hex form or a trailing NUL each give no rate.
TEST(BaudAnswer, OnlyTheFourRatesInCanonicalDigits)
{
    const struct {
        std::optional<std::string> answer;
        std::optional<int> rate;
    } cases[] = {
        {"115200", 115200}, {"57600", 57600}, {"38400", 38400}, {"9600", 9600},
        {std::nullopt, std::nullopt}, // Cancel
        {"", std::nullopt},           {"4800", std::nullopt},   {"19200", std::nullopt},
        {" 9600", std::nullopt},      {"9600 ", std::nullopt},  {"09600", std::nullopt},
        {"+9600", std::nullopt},      {"9600.0", std::nullopt}, {"115,200", std::nullopt},
        {"1.152E5", std::nullopt},    {"&H2580", std::nullopt}, {"abc", std::nullopt},
        {std::string("9600\0", 5), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AcceptedBaudAnswer(c.answer), c.rate) << (c.answer ? "\"" + *c.answer + "\"" : "Cancel");
}

// Cancel, an empty answer and a blank one are dropped silently; any other refused answer logs the
// list of accepted rates once.
TEST(BaudChange, RefusedAnswersTouchNothingAndSayWhichRatesAreTaken)
{
    const struct {
        std::optional<std::string> answer;
        bool told;
    } cases[] = {
        {std::nullopt, false}, {std::string(""), false}, {std::string("  "), false},
        {std::string("4800"), true}, {std::string("abc"), true}, {std::string(" 9600"), true},
    };
    for (const auto &c : cases) {
        Line line;
        EXPECT_EQ(ChangeBaudRate(c.answer, line.steps()), BaudChangeResult::Ignored);
        EXPECT_EQ(line.log, c.told ? Log{"refused: 115200, 57600, 38400 or 9600"} : Log{})
            << c.answer.value_or("(cancel)");
    }
}

// Keep runs before reopen, so the kept rate is already the receivers' new one when the port opens
// again.
TEST(BaudChange, BroadcastThenKeepThenReopen)
{
    Line line;
    EXPECT_EQ(ChangeBaudRate("9600", line.steps()), BaudChangeResult::Changed);
    EXPECT_EQ(line.log, (Log{"broadcast 9600", "keep 9600", "reopen 9600"}));
}

TEST(BaudChange, PortThatWillNotReopenKeepsTheReceiversRate)
{
    // Given up at once: the receivers already run at 38400, so that is the
    // rate kept, and the user is told the port is closed.
    Line line;
    line.opensToFail = 5;
    EXPECT_EQ(ChangeBaudRate("38400", line.steps()), BaudChangeResult::PortClosed);
    EXPECT_EQ(line.log, (Log{"broadcast 38400", "keep 38400", "reopen 38400", "ask 38400 device gone", "closed 38400"}));
    EXPECT_EQ(line.keptRate, 38400);

    // Tried again until it opens, always at the receivers' rate.
    Line retry;
    // Traced: the first reopen fails (one left to fail), asked yes (4 grants left), the second
    // fails, asked yes (3 left), and the third opens, giving Changed.
    retry.opensToFail = 2;
    retry.retriesGranted = 5;
    EXPECT_EQ(ChangeBaudRate("57600", retry.steps()), BaudChangeResult::Changed);
    EXPECT_EQ(retry.log, (Log{"broadcast 57600", "keep 57600", "reopen 57600", "ask 57600 device gone",
                              "reopen 57600", "ask 57600 device gone", "reopen 57600"}));
}

TEST(BaudChange, CommandThatCouldNotGoOutChangesNothing)
{
    Line line;
    // The broadcast fails, so keep never runs and keptRate stays at its starting 115200.
    line.portOpen = false;
    EXPECT_EQ(ChangeBaudRate("9600", line.steps()), BaudChangeResult::NotSent);
    EXPECT_EQ(line.log, (Log{"broadcast 9600", "not sent"}));
    EXPECT_EQ(line.keptRate, 115200);
}
