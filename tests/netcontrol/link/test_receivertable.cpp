/*
 * Checks how raw receiver values become panel bars and texts: the two-point RF calibration, the
 * K26 audio and battery scales, and the decoding of K26 and M4b status replies by a ReceiverTable.
 * The table reports receivers that send an address error through a listener, and a Recorder stands
 * in for that listener here.
 */
#include "netcontrol/link/receivertable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Counts address-error reports with their slots, and counts M4b panel updates, so tests can tell
// whether a reply reached the panel.
struct Recorder : ReceiverTableListener {
    int identityErrors = 0;
    std::vector<int> slots;
    int m4bShown = 0;
    void ReceiverAddressError(int slot) override
    {
        ++identityErrors;
        slots.push_back(slot);
    }
    void ShowM4bLevels(int, const M4bPanelLevels &) override { ++m4bShown; }
};
} // namespace

TEST(Calibration, TwoPointFormulaAndPanelBars)
{
    // The calibration pair is the raw value at 6 dBuV (0x0A) and at 40 dBuV (0x5A). In between,
    // dBuV is linear: 0x50 is 70 steps up an 80-step range, so 6 + 70 × 34 / 80 = 35.75.
    const RfPoint cal {0x0A, 0x5A};
    // Panel bar of the K26 family: 80 - trunc(trunc(10*34/80)*100/60) + 10.
    EXPECT_EQ(K26RfBar(0x50, cal), 84);
    // The pages' dBuV.
    EXPECT_NEAR(RfDbuv(0x50, cal), 35.75f, 1e-4);
    EXPECT_NEAR(RfDbuv(0x0A, cal), 6.0f, 1e-5);
    EXPECT_NEAR(RfDbuv(0x5A, cal), 40.0f, 1e-5);
    // M4b RF bar: raw above low A only.
    EXPECT_EQ(M4bRfBar(0x50, cal), 80 - (10 * 20 / 80));
    // A raw value at or below the low point gives an empty M4b bar.
    EXPECT_EQ(M4bRfBar(0x0A, cal), 0);
}

// When the low and high points are equal, the result matches the default calibration {1, 40}
// instead of dividing by zero.
TEST(Calibration, EqualLowAndHighFallsBackInsteadOfDividingByZero)
{
    const RfPoint flat {0x30, 0x30};
    const RfPoint unset {1, 40};
    EXPECT_EQ(K26RfBar(0x50, flat), K26RfBar(0x50, unset));
    EXPECT_EQ(M4bRfBar(0x50, flat), M4bRfBar(0x50, unset));
    EXPECT_TRUE(std::isfinite(RfDbuv(0x50, flat)));
    EXPECT_FLOAT_EQ(RfDbuv(0x50, flat), RfDbuv(0x50, unset));
}

TEST(K26Display, AudioBar)
{
    // Values up to 85 give 0, and from 215 up the bar is full at 127. The expected results for 87
    // and 214 are worked out with the logarithmic expressions below instead of written as
    // literals.
    const struct { int value, bar; } cases[] = {{1, 0}, {85, 0}, {86, 4}, {87, 6}, {214, 0}, {215, 127}, {255, 127}};
    for (const auto &c : cases) {
        int expected = c.bar;
        if (c.value == 87)
            expected = static_cast<int>(std::log10(130.0) * 2 / std::log10(4.0));
        if (c.value == 214)
            expected = static_cast<int>(std::log10(130.0) * 129 / std::log10(131.0));
        EXPECT_EQ(K26AfBar(c.value), expected) << c.value;
    }
}

TEST(K26Display, BatteryBands)
{
    // Battery values 17–21 read 100%, 22–26 80%, 27–31 40% and 32–35 10%. Anything outside 17–35
    // is OFF.
    const struct { int value; const char *text; bool off; } cases[] = {
        {16, "OFF", true}, {17, "100%", false}, {21, "100%", false}, {22, "80%", false}, {26, "80%", false},
        {27, "40%", false}, {31, "40%", false}, {32, "10%", false}, {35, "10%", false}, {36, "OFF", true},
        {0, "OFF", true}, {255, "OFF", true},
    };
    for (const auto &c : cases) {
        const BatteryView v = K26Battery(c.value);
        EXPECT_EQ(v.text, c.text) << c.value;
        EXPECT_EQ(v.off, c.off) << c.value;
    }
}

TEST(StatusDecoding, K26RepliesWithDefaultsAndClamping)
{
    ComLink link;
    ReceiverTable t(link);
    t.RfScale = {0x0A, 0x0A, 0x5A, 0x5A};
    // A K26 reply carries four two-hex-digit fields after the address: deviation, RF A, RF B and
    // battery. A field that does not parse takes its default, and RF bars are clamped to 100.
    const struct { const char *reply; int af, a, b; const char *battery; } cases[] = {
        {"$03565050" "11\r", 4 * 0 + K26AfBar(0x56), 84, 84, "100%"},
        {"$03ZZ5050" "11\r", 0, 84, 84, "100%"},          // deviation default 1
        {"$0301ZZZZ" "11\r", 0, 100, 100, "100%"},        // RF default 100 -> 104, clamped
        {"$030100FF" "ZZ\r", 0, 4, 100, "OFF"},           // battery default 1; 0 - 6 + 10 = 4
        {"$03\r", 0, 100, 100, "OFF"},                    // nothing converts
    };
    for (const auto &c : cases) {
        const K26PanelLevels l = t.DecodeK26Status(c.reply);
        EXPECT_EQ(l.afBar, c.af) << c.reply;
        EXPECT_EQ(l.barA, c.a) << c.reply;
        EXPECT_EQ(l.barB, c.b) << c.reply;
        EXPECT_EQ(l.batteryText, c.battery) << c.reply;
    }
}

TEST(StatusDecoding, M4bRepliesAndTheDiversityError)
{
    ComLink link;
    ReceiverTable t(link);
    Recorder rec;
    t.setListener(&rec);
    t.RfScale = {0x0A, 0x0A, 0x5A, 0x5A};
    // An M4b reply carries AF, RF, a diversity mode code and battery. AF is clamped to 6, the RF
    // bar to 150, and an RF value below the low point (05) gives 0.
    const struct { const char *reply; int af, rf; const char *mode; int battery; } cases[] = {
        {"$17035027" "04\r", 3, 78, "D", 4},
        {"$1706502D" "05\r", 6, 78, "B", 5},
        {"$170950870" "6\r", 6, 78, "A", 0}, // AF 9 clamped to 6; battery 6 counts as 0
        {"$170005" "00" "03\r", 0, 0, "D", 3},
        {"$1701FF12" "01\r", 1, 150, "D", 1}, // 255 - 2 clamped to 150
    };
    for (const auto &c : cases) {
        const M4bPanelLevels l = t.DecodeM4bStatus(c.reply);
        EXPECT_EQ(l.afBar, c.af) << c.reply;
        EXPECT_EQ(l.rfBar, c.rf) << c.reply;
        EXPECT_EQ(l.modeText, c.mode) << c.reply;
        EXPECT_EQ(l.batteryBar, c.battery) << c.reply;
    }
    // None of these mode codes counts as an identity error.
    EXPECT_EQ(rec.identityErrors, 0);
    // Code 55 shows "D" and counts; the second one is the address error of
    // the receiver that sent it: its slot leaves the poll, nothing is shown.
    t.ModelCodeText = "M4b";
    // Slot 4 is set up as an M4b at address 17 before its reply goes through DecodeStatus.
    t.RxAddress[4] = "17";
    EXPECT_EQ(t.DecodeM4bStatus("$1703503704\r").modeText, "D");
    EXPECT_EQ(t.IdentityErrorCount, 1);
    EXPECT_TRUE(t.DecodeStatus(4, "$1703503704\r"));
    EXPECT_EQ(rec.slots, std::vector<int> {4});
    EXPECT_EQ(t.RxOffline[4], 1);
    EXPECT_EQ(rec.m4bShown, 0);
    // A reply without a diversity field is no status reply: it neither
    // counts nor shows.
    EXPECT_FALSE(t.DecodeStatus(4, "$1703\r"));
    // The count stays at 2, the value left by the second code-55 decode.
    EXPECT_EQ(t.IdentityErrorCount, 2);
}
