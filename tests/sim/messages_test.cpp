// The simulated receivers' answers, driven line by line without a terminal.
#include "sim/engine.h"

#include "common/framing.h"

#include <gtest/gtest.h>

namespace {

using sim::Family;

// K26 03 (1.15, old forms, 8 groups of 12), K26 04 (1.15, 12 groups of 16),
// K26 05 (1.20, new forms), M4b 17 (2.03, new forms, encryption on),
// M4b 22 (1.50: old group/channel form, new group-limits form).
sim::Bank testBank()
{
    sim::Bank b;
    auto k = sim::makeReceiver(Family::K26, 3, "1.15", "VOCAL1");
    k.bandStart = 0x7CB0; // 798.000
    k.bandSteps = 960;    // 822.000
    sim::makePlan(k, 8, 12, 0x7CB5, 75, 10);
    k.group = 3;
    k.channel = 10;
    k.frequency = k.channelCode(3, 10);
    k.txFrequency = k.frequency;
    k.squelchLevel = 4;
    k.rfB = {0x46, 0};
    k.battery = {0x13, 0};
    b.add(k);
    b.add(sim::makeReceiver(Family::K26, 4, "1.15", "DRUMS"));
    b.add(sim::makeReceiver(Family::K26, 5, "1.20", "GUITAR"));
    auto m = sim::makeReceiver(Family::M4b, 17, "2.03", "PASTOR");
    m.encryption = true;
    m.eqPreset = 3;
    b.add(m);
    b.add(sim::makeReceiver(Family::M4b, 22, "1.50", "CHOIR"));
    b.air.carriers.push_back({0x5F00, 0x62, 0x5A});
    return b;
}

class Messages : public ::testing::Test {
protected:
    sim::Engine engine {testBank()};

    std::string ask(const std::string &line, std::int64_t nowMs = 0)
    {
        return engine.handle(line + "\r", nowMs).bytes;
    }
    sim::Receiver &rx(int address) { return *engine.receiver(address, 0); }
};

struct Exchange {
    const char *command;
    const char *reply; // without the CR; "" for silence
};

TEST_F(Messages, QueriesAnswerInTheFormOfTheirFamilyAndFirmware)
{
    const Exchange table[] = {
        // K26, firmware 1.15: old group/channel and group-limit forms.
        {"%03A", "$03K260A0A5A5A"},
        {"%03B", "$031150E1"},
        {"%03C", "$03VOCAL1"},
        {"%03D", "$033:"},           // group 3, channel 10 as ":"
        {"%03E", "$037F6C"},
        {"%03F", "$030F0420"},       // max 0F, level 04, threshold 0x10 + 4 * 4
        {"%03F04", "$030F0420"},     // the level the program holds rides along
        {"%03F1", "$030F0420"},
        {"%03H", "$038CCCCCCCC"},    // 8 groups of 12 channels
        {"%04H", "$04C000000000000"}, // 12 groups of 16: "0" stands for 16
        {"%03I", "$037CB0"},
        {"%03J", "$0303C0"},
        {"%03N", "$039A504613"},
        // K26, firmware 1.20: new forms.
        {"%05D", "$050101"},
        {"%05H", "$051010"},
        {"%05E", "$055EC4"},
        // M4b, firmware 2.03: status bit 5 clear while encryption is on.
        {"%17A", "$17M4b0A0A5A5A"},
        {"%17B", "$17203@E1"},
        {"%17D", "$170101"},
        {"%17G", "$170903"},
        {"%17H", "$171010"},
        {"%17N", "$1704500905"},     // audio 4, RF (larger antenna) 50, diversity 9, battery 5
        // M4b, firmware 1.50: old group/channel form, new group-limits form.
        {"%22B", "$221500E1"},
        {"%22D", "$2211"},
        {"%22H", "$220C10"},
        {"%22G", "$220900"},
    };
    for (const auto &e : table) {
        const std::string want = *e.reply ? std::string(e.reply) + "\r" : std::string();
        EXPECT_EQ(ask(e.command), want) << e.command;
    }
}

TEST_F(Messages, ReplyFormFollowsTheVersionThresholds)
{
    struct Case {
        Family family;
        const char *firmware;
        bool newGroupChannel;
        bool newLimits;
    };
    const Case table[] = {
        {Family::K26, "1.19", false, false}, {Family::K26, "1.20", true, true},
        {Family::K26, "1.25", true, true},   {Family::K26, "1.60", true, true},
        {Family::M4b, "1.19", false, false}, {Family::M4b, "1.20", false, true},
        {Family::M4b, "1.99", false, true},  {Family::M4b, "2.00", true, true},
    };
    for (const auto &c : table) {
        const auto r = sim::makeReceiver(c.family, 9, c.firmware);
        EXPECT_EQ(sim::newGroupChannelForm(r), c.newGroupChannel) << c.firmware;
        EXPECT_EQ(sim::newGroupLimitsForm(r), c.newLimits) << c.firmware;
    }
}

TEST_F(Messages, SetCommandsChangeTheReceiver)
{
    EXPECT_EQ(ask("#03A1"), "$03\r");
    EXPECT_TRUE(rx(3).connected);

    EXPECT_EQ(ask("#03B1"), "$03\r");
    EXPECT_TRUE(rx(3).muted);
    EXPECT_EQ(ask("%03B"), "$031152E1\r");
    EXPECT_EQ(ask("#03B0"), "$03\r");
    EXPECT_FALSE(rx(3).muted);

    EXPECT_EQ(ask("#03CLEAD 2"), "$03\r");
    EXPECT_EQ(ask("%03C"), "$03LEAD 2\r");

    EXPECT_EQ(ask("#03F0A"), "$03\r");
    EXPECT_EQ(ask("%03F"), "$030F0A38\r"); // threshold 0x10 + 10 * 4

    // Tune: user-set frequency (status bit 0), group/channel kept.
    EXPECT_EQ(ask("#03K7E90"), "$03\r");
    EXPECT_EQ(rx(3).frequency, 0x7E90);
    EXPECT_EQ(ask("%03E"), "$037E90\r");
    EXPECT_EQ(ask("%03B"), "$031151E1\r");
    EXPECT_EQ(ask("%03D"), "$033:\r");

    // Old-form group/channel command: the reply is the channel's frequency,
    // and the receiver leaves user-frequency mode.
    const int code = 0x7CB5 + (2 - 1) * 75 + (5 - 1) * 10; // group 5, channel 2
    EXPECT_EQ(ask("#03D52"), "$03" + frame::hex(code, 4) + "\r");
    EXPECT_EQ(ask("%03D"), "$0352\r");
    EXPECT_EQ(ask("%03E"), "$03" + frame::hex(code, 4) + "\r");
    EXPECT_EQ(ask("%03B"), "$031150E1\r");

    // M4b: EQ preset, encryption (bit 5), antenna (diversity code).
    EXPECT_EQ(ask("#17G07"), "$17\r");
    EXPECT_EQ(ask("%17G"), "$170907\r");
    EXPECT_EQ(ask("#17Q0"), "$17\r");
    EXPECT_EQ(ask("%17B"), "$172030E1\r");
    EXPECT_EQ(ask("#17Q1"), "$17\r");
    EXPECT_EQ(ask("%17B"), "$17203@E1\r");
    EXPECT_EQ(ask("#17R2"), "$17\r");
    EXPECT_EQ(ask("%17N"), "$1704508705\r"); // antenna A: RF A, code 135
    EXPECT_EQ(ask("#17R1"), "$17\r");
    EXPECT_EQ(ask("%17N"), "$1704482D05\r"); // antenna B: RF B, code 45
    EXPECT_EQ(ask("#17R0"), "$17\r");
    EXPECT_EQ(ask("%17N"), "$1704500905\r");

    // Release addressed to one receiver is answered (the EQ tool waits for it).
    EXPECT_EQ(ask("#03A0"), "$03\r");
    EXPECT_FALSE(rx(3).connected);
}

TEST_F(Messages, GroupChannelCommandsInBothForms)
{
    // Old form, channel 16 sent as "0" and reported as "@" (48 + 16).
    const int c16 = rx(4).channelCode(3, 16);
    EXPECT_EQ(ask("#04D30"), "$04" + frame::hex(c16, 4) + "\r");
    EXPECT_EQ(ask("%04D"), "$043@\r");
    // New form, two hex digits each.
    const int code = rx(5).channelCode(10, 15);
    EXPECT_EQ(ask("#05D0A0F"), "$05" + frame::hex(code, 4) + "\r");
    EXPECT_EQ(ask("%05D"), "$050A0F\r");
    // M4b 1.50 takes the old form, 2.03 the new one.
    EXPECT_EQ(ask("#22D2C"), "$22" + frame::hex(rx(22).channelCode(2, 12), 4) + "\r");
    EXPECT_EQ(ask("#17D0203"), "$17" + frame::hex(rx(17).channelCode(2, 3), 4) + "\r");
}

TEST_F(Messages, MalformedOrUnknownFramesGetNoReplyAndChangeNothing)
{
    const char *table[] = {
        "#03K7e90",   // lower-case hex
        "#03K7E9",    // short code
        "#03K7E900",  // long code
        "#03K0001",   // below the band
        "#03K7E91" "0", // junk after the code
        "#03D0102",   // new form to an old-form receiver
        "#05D12",     // old form to a new-form receiver
        "#03D90",     // group 9 of 8
        "#03DC1",     // group 12 of 8 (hex C)
        "#03D3D",     // channel 13 of 12
        "#05D0000",   // group 0
        "#03B2",      // mute value
        "#03B",       // no value
        "#03CSHORT",  // five characters
        "#03CTOOLONG", // seven
        "#03F10",     // squelch above the maximum 0F
        "#03Ff0",     // lower case
        "#03G01",     // EQ: not a K26 message
        "#03Q1",      // encryption: not a K26 message
        "#03R0",      // antenna: not a K26 message
        "#17G10",     // preset above the highest 09
        "#17G1",      // one digit
        "#17GA1",     // not decimal
        "#17Q2",
        "#17R3",
        "#03A2",
        "%03X",       // unknown query
        "%03NX",      // query with an argument
        "%03F123",    // squelch query with three characters
        "#03",        // no code
        "$03",        // a reply is no command
        "03N",        // no prefix
        "%3N",        // one address digit
        "%99N",       // nobody there
        "%1AN",       // hex address: nobody in a decimal bank
        "% 3N",
        "",
    };
    const auto before = engine.bank().receivers;
    for (const char *line : table)
        EXPECT_EQ(ask(line), "") << '"' << line << '"';
    // A CR inside the text or an LF in front is no frame either.
    EXPECT_EQ(engine.handle("\n%03N\r", 0).bytes, "");
    const auto &after = engine.bank().receivers;
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].frequency, before[i].frequency);
        EXPECT_EQ(after[i].group, before[i].group);
        EXPECT_EQ(after[i].channel, before[i].channel);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].muted, before[i].muted);
        EXPECT_EQ(after[i].squelchLevel, before[i].squelchLevel);
        EXPECT_EQ(after[i].eqPreset, before[i].eqPreset);
        EXPECT_EQ(after[i].encryption, before[i].encryption);
        EXPECT_EQ(after[i].antenna, before[i].antenna);
        EXPECT_EQ(after[i].connected, before[i].connected);
    }
}

TEST_F(Messages, BroadcastIsNeverAnsweredButTakesEffect)
{
    for (int a : {3, 5, 17})
        ASSERT_EQ(ask("#" + frame::decimalAddress(a) + "A1"), "$" + frame::decimalAddress(a) + "\r");
    EXPECT_EQ(ask("#00A0"), "");
    for (const auto &r : engine.bank().receivers)
        EXPECT_FALSE(r.connected) << r.address;
    EXPECT_EQ(ask("#00B1"), "");
    for (const auto &r : engine.bank().receivers)
        EXPECT_TRUE(r.muted) << r.address;
    // Only the M4b receivers know the antenna command.
    EXPECT_EQ(ask("#00R2"), "");
    EXPECT_EQ(rx(17).antenna, sim::Antenna::A);
    EXPECT_EQ(ask("%00N"), "");
    EXPECT_EQ(rx(3).polls, 0u);
}

TEST_F(Messages, QorKeepsTheReceiverSilentThenItSyncsItsTransmitter)
{
    rx(3).qorMs = 3000;
    // Retune away from its transmitter: only noise is heard there.
    ASSERT_EQ(ask("#03K7E00", 0), "$03\r");
    EXPECT_EQ(ask("%03N", 0), "$039A040413\r");

    EXPECT_EQ(ask("%03O", 100), "");
    EXPECT_EQ(ask("%03N", 200), "");
    EXPECT_EQ(ask("#03B1", 3099), ""); // deaf as well as silent
    EXPECT_FALSE(rx(3).muted);
    EXPECT_EQ(ask("%05N", 200), "$059A504814\r"); // the others answer meanwhile
    EXPECT_EQ(ask("%03N", 3100), "$039A504613\r");
    EXPECT_EQ(rx(3).txFrequency, 0x7E00);
}

TEST_F(Messages, StatusPollReportsTheCarrierOfTheTunedFrequency)
{
    // A sweep: own transmitter, a carrier of the air, an empty channel.
    EXPECT_EQ(ask("%05N"), "$059A504814\r");
    ASSERT_EQ(ask("#05K5F00"), "$05\r");
    EXPECT_EQ(ask("%05N"), "$059A625A14\r");
    ASSERT_EQ(ask("#05K5F01"), "$05\r");
    EXPECT_EQ(ask("%05N"), "$059A040414\r");
    rx(5).carriers.push_back({0x5F01, 0x33, 0x22});
    EXPECT_EQ(ask("%05N"), "$059A332214\r");
    ASSERT_EQ(ask("#05K5EC4"), "$05\r");
    EXPECT_EQ(ask("%05N"), "$059A504814\r");
}

TEST(Level, WandersAsADeterministicTriangle)
{
    const sim::Level fixed {0x50, 0};
    const sim::Level w {0x50, 2};
    const int want[] = {0x50, 0x51, 0x52, 0x51, 0x50, 0x4F, 0x4E, 0x4F, 0x50, 0x51};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(fixed.at(static_cast<std::uint64_t>(n)), 0x50);
        EXPECT_EQ(w.at(static_cast<std::uint64_t>(n)), want[n]) << n;
    }
    // Bounded to a byte at both ends.
    EXPECT_EQ((sim::Level {254, 5}).at(5), 255);
    EXPECT_EQ((sim::Level {1, 5}).at(15), 0);
}

TEST_F(Messages, WanderAdvancesOncePerStatusPoll)
{
    rx(3).rfA = {0x50, 3};
    EXPECT_EQ(ask("%03N"), "$039A504613\r");
    EXPECT_EQ(ask("%03A"), "$03K260A0A5A5A\r"); // other queries do not move it
    EXPECT_EQ(ask("%03N"), "$039A514613\r");
    EXPECT_EQ(ask("%03N"), "$039A524613\r");
}

// --- faults ---------------------------------------------------------------

TEST_F(Messages, SilentFaultForTheNextRepliesOnly)
{
    engine.addFault(sim::Fault::silent(3, "", 2));
    EXPECT_EQ(ask("#03B1"), "");
    EXPECT_FALSE(rx(3).muted); // an absent receiver does nothing
    EXPECT_EQ(ask("%05N"), "$059A504814\r");
    EXPECT_EQ(ask("%03N"), "");
    EXPECT_EQ(ask("%03N"), "$039A504613\r");
}

TEST_F(Messages, FaultsMatchAddressAndCommand)
{
    const int id = engine.addFault(sim::Fault::silent(0, "%N"));
    EXPECT_EQ(ask("%03N"), "");
    EXPECT_EQ(ask("%17N"), "");
    EXPECT_EQ(ask("%03A"), "$03K260A0A5A5A\r");
    EXPECT_EQ(ask("#03K7F6C"), "$03\r"); // its own frequency, by tune
    EXPECT_TRUE(engine.removeFault(id));
    EXPECT_FALSE(engine.removeFault(id));
    EXPECT_EQ(ask("%03N"), "$039A504613\r");

    engine.addFault(sim::Fault::silent(5, "K")); // either prefix
    EXPECT_EQ(ask("#05K5F00"), "");
    EXPECT_EQ(ask("%03N"), "$039A504613\r");
    EXPECT_EQ(ask("%05E"), "$055EC4\r");
}

TEST_F(Messages, FaultsThatSpoilTheReply)
{
    struct Case {
        sim::Fault fault;
        const char *reply;
        std::int64_t delayMs;
        const char *after = ""; // what follows the reply on the line
    };
    const Case table[] = {
        {sim::Fault::late(3, 350, "N", 1), "$039A504613\r", 350},
        {sim::Fault::truncated(3, "N", 1), "$039A504613", 0},
        {sim::Fault::truncated(3, "N", 1, 5), "$039A", 0},
        {sim::Fault::wrongAddressed(3, 0, "N", 1), "$049A504613\r", 0},
        {sim::Fault::wrongAddressed(3, 17, "N", 1), "$179A504613\r", 0},
        {sim::Fault::nonHex(3, "N", 1), "$03ZA504613\r", 0},
        {sim::Fault::nonHex(3, "N", 1, 8), "$039A50Z613\r", 0},
        {sim::Fault::junkBefore(3, "\xFF\x7F", "N", 1), "\xFF\x7F$039A504613\r", 0},
        {sim::Fault::innerCr(3, 5, "N", 1), "$039A\r504613\r", 0},
        {sim::Fault::twice(3, "N", 1), "$039A504613\r", 0, "$039A504613\r"},
    };
    for (const auto &c : table) {
        engine.addFault(c.fault);
        const auto r = engine.handle("%03N\r", 0);
        EXPECT_EQ(r.bytes, c.reply) << static_cast<int>(c.fault.kind);
        EXPECT_EQ(r.after, c.after) << static_cast<int>(c.fault.kind);
        EXPECT_EQ(r.extraDelayMs, c.delayMs);
        EXPECT_FALSE(r.note.empty());
        // Used up: the next poll is clean.
        EXPECT_EQ(ask("%03N"), "$039A504613\r");
    }
}

TEST_F(Messages, JunkAfterTheReplyComesSeparately)
{
    sim::Fault f = sim::Fault::junkBefore(5, "", "C", 1);
    f.junkAfter = std::string(2, '\0');
    engine.addFault(f);
    const auto r = engine.handle("%05C\r", 0);
    EXPECT_EQ(r.bytes, "$05GUITAR\r");
    EXPECT_EQ(r.after, std::string(2, '\0'));
}

TEST_F(Messages, WrongAddressOfTheTopReceiverWrapsToOne)
{
    sim::Bank b;
    b.add(sim::makeReceiver(Family::K26, 64, "1.20"));
    sim::Engine e(b);
    e.addFault(sim::Fault::wrongAddressed(64));
    EXPECT_EQ(e.handle("#64A1\r", 0).bytes, "$01\r");
}

TEST_F(Messages, NonHexSparesTheCarriageReturnOfAShortReply)
{
    engine.addFault(sim::Fault::nonHex(3, "", 1));
    EXPECT_EQ(ask("#03A1"), "$03\r");
    // Not used up by a reply it could not spoil.
    EXPECT_EQ(ask("%03E"), "$03ZF6C\r");
}

TEST_F(Messages, BusyReceiverIsSilentForItsTime)
{
    ASSERT_TRUE(engine.makeBusy(17, 500, 1000));
    EXPECT_FALSE(engine.makeBusy(9, 500, 1000));
    EXPECT_EQ(ask("%17N", 1000), "");
    EXPECT_EQ(ask("%17N", 1499), "");
    EXPECT_EQ(ask("%17N", 1500), "$1704500905\r");
}

} // namespace
