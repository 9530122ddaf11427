// Reading bank files: the demo bank, every key, and files that must be refused.
#include "sim/bank.h"
#include "sim/engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string demoPath()
{
    // The demo bank is read from the source tree, so KESTA_SOURCE_DIR must name that tree.
    return std::string(KESTA_SOURCE_DIR) + "/resources/demo.bank";
}

std::string readAll(const std::string &path)
{
    // Binary mode keeps CR bytes as they are, so the cut test below sees the file exactly as
    // stored.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The error text of a bank that must be refused ("" when it was accepted).
std::string refusal(const std::string &text)
{
    // Only BankError is caught; any other exception leaves this helper and fails the calling test.
    try {
        sim::Bank::fromText(text);
    } catch (const sim::BankError &e) {
        return e.what();
    }
    return {};
}

TEST(BankFile, DemoBankHoldsItsFourReceivers)
{
    const auto bank = sim::Bank::fromFile(demoPath());
    ASSERT_EQ(bank.receivers.size(), 4u);

    const auto *k3 = bank.find(3);
    ASSERT_NE(k3, nullptr);
    EXPECT_EQ(k3->family, sim::Family::K26);
    EXPECT_EQ(k3->firmware, "1.15");
    EXPECT_EQ(k3->name, "VOCAL1");
    // Codes count 25 kHz steps: 0x7CB0 = 31920, and 31920 × 25 kHz = 798.000 MHz.
    EXPECT_EQ(k3->bandStart, 0x7CB0);
    EXPECT_EQ(k3->bandSteps, 960);
    EXPECT_EQ(k3->groupCount(), 8);
    EXPECT_EQ(k3->channelCount(8), 12);
    EXPECT_EQ(k3->channel, 10);
    EXPECT_FALSE(k3->userFrequency);
    // The tuned code is a channel of the plan, which is why userFrequency stays false.
    EXPECT_EQ(k3->frequency, k3->channelCode(3, 10));
    EXPECT_EQ(k3->txFrequency, k3->frequency);
    EXPECT_EQ(k3->rfA.wander, 6);

    const auto *m17 = bank.find(17);
    ASSERT_NE(m17, nullptr);
    EXPECT_EQ(m17->family, sim::Family::M4b);
    EXPECT_TRUE(m17->encryption);
    EXPECT_TRUE(m17->userFrequency); // 478.850 is no channel of its plan
    // 478850 kHz / 25 = code 19154, which is no channel code of its plan, so userFrequency is set.
    EXPECT_EQ(m17->frequency, 478850 / 25);
    EXPECT_EQ(m17->eqPreset, 3);

    const auto *m22 = bank.find(22);
    ASSERT_NE(m22, nullptr);
    EXPECT_EQ(m22->firmware, "1.50");
    EXPECT_TRUE(m22->muted);
    EXPECT_EQ(m22->antenna, sim::Antenna::A);
    EXPECT_EQ(m22->qorMs, 4000);
    EXPECT_EQ(m22->rfB.base, 0x30);

    EXPECT_NE(bank.find(5), nullptr);
    EXPECT_EQ(bank.find(4), nullptr);
    EXPECT_EQ(bank.air.carriers.size(), 6u);
    // The last carrier in the demo file gives only RF A, so its RF B takes the same 0x58.
    EXPECT_EQ(bank.air.carriers.back().rfB, 0x58); // RF B defaults to RF A
}

TEST(BankFile, EveryKeyReachesTheReceiver)
{
    const auto bank = sim::Bank::fromText(R"(
; a comment
[receiver 9]
Family = m4b
firmware = 2.10
name = AB
band_code = X9
band = 500.000 510.000
plan = 2 3 500.100 1000 25
group.2 = 505.000 505.025 505.050
group = 2
channel = 3
tx = 505.000
muted = yes
calibration = 1 2 0x30 0x31
squelch = 5 3 0x20 2
eq = 8 8
antenna = B
encryption = off
audio = 5 ~1
rf_a = 0x40 ~2
rf_b = 64
battery = 2
diversity = 27
noise = 3 4
carrier = 501.000 0x11
qor_ms = 0
)");
    const auto &r = bank.receivers.at(0);
    EXPECT_EQ(r.address, 9);
    EXPECT_EQ(r.family, sim::Family::M4b);
    EXPECT_EQ(r.firmware, "2.10");
    // Names are padded with spaces to six characters; "AB" becomes "AB" plus four spaces.
    EXPECT_EQ(r.name, "AB    ");
    EXPECT_EQ(r.bandCode, "X9");
    // band 500.000 to 510.000 gives start 500000 / 25 = 20000 and (510000 − 500000) / 25 = 400
    // steps.
    EXPECT_EQ(r.bandStart, 20000);
    EXPECT_EQ(r.bandSteps, 400);
    // The plan starts at 500.100 MHz = code 20004, and the second channel of group 1 lies 1000
    // kHz, or 40 codes, above it.
    EXPECT_EQ(r.channelCode(1, 2), 20004 + 40);
    // group.2 lists 505.000, 505.025 and 505.050, which are codes 20200, 20201 and 20202, so
    // channel 3 is 20202.
    EXPECT_EQ(r.channelCode(2, 3), 20202); // replaced by group.2
    EXPECT_EQ(r.frequency, 20202);
    EXPECT_FALSE(r.userFrequency);
    // tx = 505.000 gives 505000 / 25 = 20200, apart from the receive frequency.
    EXPECT_EQ(r.txFrequency, 20200);
    EXPECT_TRUE(r.muted);
    // calLowB and calHighB come from the second and fourth calibration values.
    EXPECT_EQ(r.calLowB, 2);
    EXPECT_EQ(r.calHighB, 0x31);
    EXPECT_EQ(r.squelchMax, 5);
    EXPECT_EQ(r.squelchLevel, 3);
    EXPECT_EQ(r.squelchThresholdBase, 0x20);
    EXPECT_EQ(r.squelchThresholdStep, 2);
    EXPECT_EQ(r.eqMax, 8);
    EXPECT_EQ(r.eqPreset, 8);
    EXPECT_EQ(r.antenna, sim::Antenna::B);
    EXPECT_FALSE(r.encryption);
    EXPECT_EQ(r.deviation.base, 5);
    EXPECT_EQ(r.deviation.wander, 1);
    // A "~n" part sets the wander; the base 0x40 comes before it.
    EXPECT_EQ(r.rfA.wander, 2);
    EXPECT_EQ(r.rfB.base, 64);
    EXPECT_EQ(r.battery.base, 2);
    EXPECT_EQ(r.diversity, 27);
    EXPECT_EQ(r.noiseA, 3);
    EXPECT_EQ(r.noiseB, 4);
    ASSERT_EQ(r.carriers.size(), 1u);
    // carrier 501.000 gives 501000 / 25 = 20040.
    EXPECT_EQ(r.carriers[0].code, 20040);
    EXPECT_EQ(r.qorMs, 0);
}

TEST(BankFile, MinimalSectionGetsPlausibleDefaults)
{
    const auto bank = sim::Bank::fromText("[receiver 03]\nfamily=K26\nfirmware=1.15\r\n");
    const auto &r = bank.receivers.at(0);
    EXPECT_EQ(r.name, "      ");
    EXPECT_EQ(r.groupCount(), 12); // one hex digit of groups for old firmware
    EXPECT_EQ(r.channelCount(1), 16);
    EXPECT_TRUE(r.inBand(r.channelCode(12, 16)));
    // The engine answers it at once.
    sim::Engine e(bank);
    // A bank with only family and firmware must already answer a command on the line.
    EXPECT_EQ(e.handle("#03A1\r", 0).bytes, "$03\r");
}

TEST(BankFile, RefusedWithTheLineAndTheReason)
{
    const std::string head = "[receiver 03]\nfamily = K26\nfirmware = 1.20\n";
    struct Case {
        std::string text;
        const char *expect; // a piece of the message
    };
    // Each entry pairs a text with a piece of its message; for example, band 1600.000 to 1700.000
    // is refused because 1700000 / 25 = 68000 exceeds the four-hex-digit limit of 65535.
    const Case table[] = {
        {"", "no [receiver"},
        {"# only a comment\n", "no [receiver"},
        {"family = K26\n", "line 1: \"family\" outside a section"},
        {"[receiver 65]\n", "line 1: receiver address: 65 is outside 1..64"},
        {"[receiver 0]\n", "outside 1..64"},
        {"[receiver x]\n", "not a number"},
        {"[receiver 03\n", "without \"]\""},
        {"[transmitter 3]\n", "unknown section"},
        {"[receiver 3]\nfirmware = 1.20\n", "no family"},
        {"[receiver 3]\nfamily = K26\n", "no firmware"},
        {"[receiver 3]\nfamily = K27\n", "line 2: family"},
        {head + "firmware = 1.2\n", "line 4: firmware"},
        {head + "firmware = v120\n", "firmware"},
        {head + "colour = red\n", "line 4: unknown key \"colour\""},
        {head + "just words\n", "line 4: expected key = value"},
        {head + "= 5\n", "empty key"},
        {head + "name = SEVENCH\n", "name"},
        {head + "name = A#B\n", "name"},
        {head + "band_code = E\n", "band_code"},
        {head + "band = 606.010 630.000\n", "25 kHz grid"},
        {head + "band = 630.000 606.000\n", "stop must lie above"},
        {head + "band = 606.0000 630.000\n", "at most three decimals"},
        {head + "band = 99999999.000 1\n", "not a frequency"},
        {head + "band = 1600.000 1700.000\n", "four-digit frequency code"},
        {head + "band = -5 630.000\n", "not a frequency"},
        {head + "band = 606.000\n", "band: expected start and stop"},
        {head + "calibration = 1 2 3\n", "calibration"},
        {head + "calibration = 1 2 3 256\n", "outside 0..255"},
        {head + "calibration = 1 2 3 0xZZ\n", "not a number"},
        {head + "calibration = 1 2 3 99999999999999\n", "not a number"},
        {head + "rf_a = 0x50 6\n", "~n"},
        {head + "rf_a = 0x50 ~\n", "~n"},
        {head + "squelch = 5 6 0 0\n", "squelch level"},
        {head + "eq = 9 10\n", "EQ preset"},
        {head + "muted = maybe\n", "yes or no"},
        {head + "antenna = C\n", "antenna"},
        {head + "group = 17\n", "not in the plan"},
        {head + "channel = 0\n", "outside 1..255"},
        {head + "plan = 4 4 606.000 1000\n", "plan"},
        {head + "plan = 4 4 606.000 1010 0\n", "multiples of 25"},
        {head + "plan = 4 4 629.000 1000 25\n", "outside the band"},
        {head + "group.2 = 606.000\n", "group 1 has no channels"},
        {head + "group.1 = 606.000\ngroup.1 = 607.000\n", "given twice"},
        {head + "frequency = 700.000\n", "frequency outside the band"},
        {head + "carrier = 606.000\n", "carrier"},
        {"[air]\nnoise = 4\n", "unknown key \"noise\" in [air]"},
        {head + "[receiver 3]\nfamily = K26\nfirmware = 1.20\n", "line 4: receiver 3 given twice"},
        // Old reply forms carry at most 15 groups of at most 16 channels.
        {"[receiver 3]\nfamily = K26\nfirmware = 1.19\nplan = 16 4 606.000 100 400\n", "at most 15 groups"},
        {"[receiver 3]\nfamily = K26\nfirmware = 1.19\nplan = 2 17 606.000 100 25\n", "1..16 channels"},
        // The new group-limits form reports one channel count for all groups.
        {head + "plan = 2 4 606.000 100 25\ngroup.2 = 610.000\n", "one channel count"},
        {head + "name = A\x01" "B\n", "control character"},
        {head + std::string("name = A\0B\n", 11), "control character"},
        {head + "name = " + std::string(5000, 'A') + "\n", "line too long"},
    };
    // Only a piece of the message is matched, so the wording around it may change; an accepted
    // text yields "", which fails every non-empty piece.
    for (const auto &c : table) {
        const std::string msg = refusal(c.text);
        EXPECT_NE(msg.find(c.expect), std::string::npos) << "text: " << c.text << "\nmessage: " << msg;
    }
}

TEST(BankFile, EveryCutOfTheDemoBankParsesOrIsRefusedCleanly)
{
    // A truncated file: whatever the cut, a bank or a BankError, nothing else.
    const std::string text = readAll(demoPath());
    ASSERT_FALSE(text.empty());
    int accepted = 0, refused = 0;
    // n runs up to and including text.size(), so both the empty prefix and the whole file are
    // among the cuts.
    for (size_t n = 0; n <= text.size(); ++n) {
        try {
            sim::Bank::fromText(text.substr(0, n));
            ++accepted;
        } catch (const sim::BankError &) {
            ++refused;
        }
    }
    // The whole demo file is accepted and the empty text is refused, so both counters must grow.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(BankFile, GarbageIsRefusedCleanly)
{
    std::string noise;
    // A fixed seed makes the generator produce the same noise on every run.
    unsigned v = 12345;
    for (int i = 0; i < 20000; ++i) {
        v = v * 1103515245u + 12345u;
        // Bits 16 to 23 of the state are taken, so any byte value, including NUL and control
        // characters, can appear.
        noise += static_cast<char>((v >> 16) & 0xFF);
    }
    EXPECT_THROW(sim::Bank::fromText(noise), sim::BankError);
    // 2 << 20 = 2,097,152 blank lines still hold no receiver section and must be refused.
    EXPECT_THROW(sim::Bank::fromText(std::string(2 << 20, '\n')), sim::BankError);
    // A single line of 100000 '=' characters must also be refused rather than parsed.
    EXPECT_THROW(sim::Bank::fromText("[receiver 3]\n" + std::string(100000, '=')), sim::BankError);
}

TEST(BankFile, MissingFileIsNamed)
{
    try {
        // The error text must include the path so the user can tell which file failed.
        sim::Bank::fromFile("/nonexistent/folder/x.bank");
        FAIL() << "no error";
    } catch (const sim::BankError &e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/x.bank"), std::string::npos);
    }
}

// add must refuse a receiver for the same kinds of fault that reading a file refuses.
TEST(BankInCode, AddChecksTheReceiver)
{
    sim::Bank b;
    b.add(sim::makeReceiver(sim::Family::K26, 3, "1.15"));
    // Address 3 is already taken, even though the family differs.
    EXPECT_THROW(b.add(sim::makeReceiver(sim::Family::M4b, 3, "2.00")), sim::BankError);
    EXPECT_THROW(b.add(sim::makeReceiver(sim::Family::M4b, 65, "2.00")), sim::BankError);
    auto bad = sim::makeReceiver(sim::Family::K26, 4, "1.20");
    bad.name = "A%B   ";
    EXPECT_THROW(b.add(bad), sim::BankError);
    bad = sim::makeReceiver(sim::Family::K26, 4, "1.20");
    // One code below bandStart puts the frequency just outside the band.
    bad.frequency = bad.bandStart - 1;
    EXPECT_THROW(b.add(bad), sim::BankError);
    bad = sim::makeReceiver(sim::Family::K26, 4, "12.0");
    EXPECT_THROW(b.add(bad), sim::BankError);
    // Every refused add leaves the bank as it was, so only the first receiver remains.
    EXPECT_EQ(b.receivers.size(), 1u);
}

TEST(BankInCode, FrequencyCodes)
{
    // 606000 kHz / 25 = 24240 = 0x5EB0.
    EXPECT_EQ(sim::codeOfMHz(606.000), 0x5EB0);
    EXPECT_EQ(sim::codeOfMHz(810.000), 0x7E90);
    // 606.010 MHz lies off the 25 kHz grid, so the result is −1 rather than a rounded code.
    EXPECT_EQ(sim::codeOfMHz(606.010), -1);
}

} // namespace
