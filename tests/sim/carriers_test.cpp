// Transmitters in the room: what a receiver reads where it is tuned, carriers
// that drift, and the time a retune takes.
#include "sim/carriers.h"
#include "sim/engine.h"

#include <gtest/gtest.h>

namespace {

using sim::Carrier;
using sim::Family;

TEST(Carriers, DriftIsATriangleAroundTheFrequency)
{
    Carrier c {32400, 0x60, 0x58, 100, 20000}; // 810.000 MHz, +-100 kHz every 20 s
    struct Case {
        std::int64_t ms;
        double kHz;
    } cases[] = {
        {0, 810000}, {5000, 810100}, {10000, 810000}, {15000, 809900},
        {20000, 810000}, {2500, 810050}, {45000, 810100}, {-5000, 809900},
    };
    for (const auto &k : cases)
        EXPECT_DOUBLE_EQ(sim::carrierKHzAt(c, k.ms), k.kHz) << k.ms;
    const Carrier still {32400, 0x60, 0x58};
    EXPECT_DOUBLE_EQ(sim::carrierKHzAt(still, 5000), 810000);
}

TEST(Carriers, HeardWithinHalfAStepAtFullLevel)
{
    sim::Receiver rx = sim::makeReceiver(Family::K26, 3, "1.20");
    sim::Air air;
    air.carriers.push_back({32400, 0x60, 0x58});
    // A drifting one, 12 kHz above 810.000 after 600 ms of a 20 s swing.
    rx.carriers.push_back({32400, 0x40, 0x70, 20, 4000});
    struct Case {
        int code;
        std::int64_t ms;
        bool heard;
        int a, b;
    } cases[] = {
        {32400, 0, true, 0x60, 0x70},     // both on 810.000: the strongest per antenna
        {32400, 600, true, 0x60, 0x70},   // drifter 12 kHz off: still heard
        {32401, 600, false, 0, 0},        // 25 kHz up: the drifter is 13 kHz off
        {32401, 1000, true, 0x40, 0x70},  // drifter at its top, 5 kHz off
        {32401, 0, false, 0, 0},          // 25 kHz up, drifter back on 810: nothing
        {32399, 3000, true, 0x40, 0x70},  // drifter 20 kHz below
    };
    for (const auto &k : cases) {
        rx.frequency = k.code;
        const auto heard = sim::carrierLevelAt(rx, air, k.ms);
        ASSERT_EQ(heard.has_value(), k.heard) << k.code << " at " << k.ms;
        if (heard) {
            EXPECT_EQ(heard->first, k.a) << k.code << " at " << k.ms;
            EXPECT_EQ(heard->second, k.b) << k.code << " at " << k.ms;
        }
    }
}

// Through the line: the status poll reports the level of the frequency the
// receiver was tuned to, noise elsewhere, and a tune is confirmed only after
// the retune time.
TEST(Carriers, StatusPollFollowsTheTunedFrequency)
{
    sim::Bank bank;
    auto rx = sim::makeReceiver(Family::K26, 3, "1.20");
    rx.bandStart = 0x7CB0;
    rx.bandSteps = 960;
    sim::makePlan(rx, 8, 12, 0x7CB5, 75, 10);
    rx.frequency = rx.channelCode(1, 1);
    rx.txFrequency = rx.frequency;
    rx.noiseA = 0x04;
    rx.noiseB = 0x05;
    rx.retuneMs = 7;
    bank.add(rx);
    bank.air.carriers.push_back({0x7E90, 0x66, 0x62, 50, 8000}); // 810.000 +-50 kHz
    sim::Engine engine(std::move(bank));

    const sim::Response tune = engine.handle("#03K7E90\r", 0);
    EXPECT_EQ(tune.bytes, "$03\r");
    EXPECT_EQ(tune.extraDelayMs, 7);
    const sim::Response poll = engine.handle("%03N\r", 0);
    EXPECT_EQ(poll.extraDelayMs, 0);
    EXPECT_EQ(poll.bytes.substr(5, 4), "6662");
    // Two seconds on the carrier has drifted 50 kHz up: 810.050 hears it.
    EXPECT_EQ(engine.handle("%03N\r", 2000).bytes.substr(5, 4), "0405");
    engine.handle("#03K7E92\r", 2000);
    EXPECT_EQ(engine.handle("%03N\r", 2000).bytes.substr(5, 4), "6662");
    // A tune the receiver refuses (outside its band) costs no retune.
    const sim::Response refused = engine.handle("#03K0001\r", 2000);
    EXPECT_TRUE(refused.bytes.empty());
}

TEST(Carriers, BankSyntax)
{
    const auto bank = sim::Bank::fromText(R"(
[air]
carrier = 810.000 0x60 0x58 drift 150 30
[receiver 3]
family = K26
firmware = 1.20
retune_ms = 5
carrier = 606.500 0x40 DRIFT 25 2
)");
    ASSERT_EQ(bank.air.carriers.size(), 1u);
    EXPECT_EQ(bank.air.carriers[0].driftKHz, 150);
    EXPECT_EQ(bank.air.carriers[0].driftPeriodMs, 30000);
    const sim::Receiver *rx = bank.find(3);
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->retuneMs, 5);
    ASSERT_EQ(rx->carriers.size(), 1u);
    EXPECT_EQ(rx->carriers[0].rfB, 0x40);
    EXPECT_EQ(rx->carriers[0].driftPeriodMs, 2000);

    for (const char *bad : {"carrier = 810.000 0x60 drift 150", "carrier = 810.000 0x60 drift 0 30",
                            "carrier = 810.000 0x60 drift 150 30 9", "carrier = 810.000 drift 150 30"}) {
        try {
            sim::Bank::fromText(std::string("[air]\n") + bad + "\n");
            ADD_FAILURE() << bad;
        } catch (const sim::BankError &e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

} // namespace
