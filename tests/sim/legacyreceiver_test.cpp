// The simulator's legacy receivers, driven through the engine.
#include "bank.h"
#include "engine.h"
#include "legacyreceiver.h"

#include "common/framing.h"

#include <gtest/gtest.h>

using namespace sim;

namespace {
// Bank address 26 is hex 1A, the address the tests below speak to it on; aux 0x12 comes back as
// "12" at place 17 of the settings reply.
Engine legacyEngine()
{
    Bank bank;
    Receiver rx = makeReceiver(Family::Legacy, 26, "1.05", "CHOIR");
    rx.aux = 0x12;
    bank.add(rx);
    return Engine(std::move(bank));
}
} // namespace

TEST(LegacyReceiver, AnswersOnItsHexAddressOnly)
{
    Engine e = legacyEngine();
    // The B reply is "$1A" and the firmware without its dot: "1.05" gives "105".
    EXPECT_EQ(e.handle("%1AB\r", 0).bytes, "$1A105\r");
    // "26" is read as hex, not as the decimal bank address, so nothing answers.
    EXPECT_TRUE(e.handle("%26B\r", 0).bytes.empty());
    EXPECT_EQ(e.handle("%1AA\r", 0).bytes.size(), 14u);
    EXPECT_EQ(e.handle("%1AA\r", 0).bytes.substr(3, 6), "QOR-K9");
    // The N status reply is 12 bytes: "$1A", four two-digit hex levels and CR, as the scan tests
    // spell out.
    EXPECT_EQ(e.handle("%1AN\r", 0).bytes.size(), 12u);
}

TEST(LegacyReceiver, SettingsReplyHasFortyOneCharactersInTheirPlaces)
{
    Engine e = legacyEngine();
    Receiver *rx = e.receiver(26, 0);
    rx->channel = 16;
    // The frequency is set from group 1, channel 16, so the frequency field below must equal the
    // legacy code of that same value.
    rx->frequency = rx->channelCode(1, 16);
    rx->muted = true;
    const std::string r = e.handle("%1AM\r", 0).bytes;
    // Layout checked below: "$1A" at 0, a six-character name at 3, group and channel at 9,
    // frequency at 11, squelch at 15, aux at 17, group count at 19, band start at 31, band steps
    // at 35, flag and CR at 39.
    ASSERT_EQ(r.size(), 41u);
    EXPECT_EQ(r.substr(0, 3), "$1A");
    EXPECT_EQ(r.substr(3, 6), "CHOIR ");
    EXPECT_EQ(r.substr(9, 2), "10") << "group 1, channel 16 written 0";
    EXPECT_EQ(r.substr(11, 4), frame::hex(legacyCode(rx->frequency), 4));
    EXPECT_EQ(r.substr(15, 2), "14") << "squelch 20";
    EXPECT_EQ(r.substr(17, 2), "12");
    EXPECT_EQ(r.substr(19, 1), "C") << "twelve groups";
    EXPECT_EQ(r.substr(31, 4), frame::hex(legacyCode(rx->bandStart), 4));
    EXPECT_EQ(r.substr(35, 4), frame::hex(rx->bandSteps, 4));
    EXPECT_EQ(r.substr(39, 2), "2\r") << "muted";
}

TEST(LegacyReceiver, CommandsChangeItsState)
{
    Engine e = legacyEngine();
    const struct {
        const char *line, *reply;
    } cases[] = {
        {"#1AA1\r", "$1A\r"}, {"#1AB1\r", "$1A\r"}, {"#1AF63\r", "$1A\r"}, {"#1AF64\r", ""},
        {"#1ACVOCAL2\r", "$1A\r"}, {"#1ANS\r", "$1A\r"}, {"%1AL\r", "$1A\r"}, {"#1AZ\r", ""},
    };
    // F63 sets squelch to 0x63 = 99 and is answered; F64 (100) and Z get no reply. Commands run in
    // order on one engine, so each sees the state the earlier ones left.
    for (const auto &c : cases)
        EXPECT_EQ(e.handle(c.line, 0).bytes, c.reply) << c.line;
    const Receiver *rx = e.receiver(26, 0);
    // State after the table: connected, muted, squelch 99 from F63 and name VOCAL2 from C.
    EXPECT_TRUE(rx->connected);
    EXPECT_TRUE(rx->muted);
    EXPECT_EQ(rx->squelchLevel, 99);
    EXPECT_EQ(rx->name, "VOCAL2");

    // "20" reads as group 2 and channel written 0, which stands for channel 16 as in the settings
    // reply; the reply is that channel's frequency code and the channel stays 16.
    const std::string gc = e.handle("#1AD20\r", 0).bytes;
    EXPECT_EQ(gc, "$1A" + frame::hex(legacyCode(rx->channelCode(2, 16)), 4) + "\r");
    EXPECT_EQ(rx->channel, 16);

    // L05 moves the receiver: 1A no longer answers, 05 does with the same firmware.
    EXPECT_EQ(e.handle("#1AL05\r", 0).bytes, "$1A\r");
    EXPECT_TRUE(e.handle("%1AB\r", 0).bytes.empty());
    EXPECT_EQ(e.handle("%05B\r", 0).bytes, "$05105\r");
}

TEST(LegacyReceiver, BroadcastsReachEveryReceiverAndAnswerNothing)
{
    Bank bank;
    bank.add(makeReceiver(Family::Legacy, 1, "2.10"));
    bank.add(makeReceiver(Family::Legacy, 2, "2.10"));
    Engine e(std::move(bank));
    // Address 00 reaches both receivers, yet neither answers.
    EXPECT_TRUE(e.handle("#00A1\r", 0).bytes.empty());
    EXPECT_TRUE(e.receiver(1, 0)->connected && e.receiver(2, 0)->connected);
    e.handle("#00O5\r", 0);
    EXPECT_EQ(e.receiver(2, 0)->displayMode, 5);
    // H17 asks for 9600 baud, returned in Response.baudRate and not as bytes; H99 leaves baudRate
    // at 0.
    const Response r = e.handle("#00H17\r", 0);
    EXPECT_EQ(r.baudRate, 9600);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(e.handle("#00H99\r", 0).baudRate, 0);
}

TEST(LegacyReceiver, QorKeepsItSilentAndScanStepReportsTheLevelsThere)
{
    Engine e = legacyEngine();
    Receiver *rx = e.receiver(26, 0);
    // After O at time 0 the receiver keeps quiet for qorMs: at 500 nothing comes, at 1001 it
    // answers.
    rx->qorMs = 1000;
    rx->rfA = {0x80, 0};
    rx->rfB = {0x70, 0};
    rx->deviation = {0x33, 0};
    rx->battery = {0x9C, 0};
    const std::string here = frame::hex(legacyCode(rx->txFrequency), 4);
    // The E reply gives deviation, rfA, rfB and battery in that order, and tunes the receiver to
    // the scanned frequency.
    EXPECT_EQ(e.handle("#1AE" + here + "\r", 0).bytes, "$1A" "33" "80" "70" "9C" "\r");
    EXPECT_EQ(rx->frequency, rx->txFrequency);
    // Out of its band the receiver cannot tune and does not answer.
    EXPECT_TRUE(e.handle("#1AE0000\r", 0).bytes.empty());
    // The O command itself gets no reply.
    EXPECT_TRUE(e.handle("%1AO\r", 0).bytes.empty());
    EXPECT_TRUE(e.handle("#1AA1\r", 500).bytes.empty());
    EXPECT_EQ(e.handle("#1AA1\r", 1001).bytes, "$1A\r");
}

TEST(LegacyReceiver, ScanStepTunesSoTheStatusPollHearsTheNewFrequency)
{
    // A carrier at a step point is heard there, and the status poll after
    // the sweep reports that step's frequency.
    Bank bank;
    Receiver rx = makeReceiver(Family::Legacy, 26, "1.05", "CHOIR");
    rx.deviation = {0x21, 0};
    rx.battery = {0xB0, 0};
    // A carrier 40 above band start whose levels 0x66 and 0x55 stand in for rfA and rfB while the
    // receiver is tuned there.
    const int step = rx.bandStart + 40;
    rx.carriers.push_back(Carrier {step, 0x66, 0x55});
    bank.add(rx);
    Engine e(std::move(bank));
    Receiver *r = e.receiver(26, 0);
    const int before = r->frequency;
    ASSERT_NE(before, step);
    const std::string code = frame::hex(legacyCode(step), 4);
    // At the carrier the reply has the receiver's deviation 21 and battery B0 around the carrier's
    // 66 and 55.
    EXPECT_EQ(e.handle("#1AE" + code + "\r", 0).bytes, "$1A" "21" "66" "55" "B0" "\r");
    EXPECT_EQ(r->frequency, step);
    EXPECT_TRUE(r->userFrequency);
    // The status poll repeats the step's levels because the scan left the frequency there, and the
    // settings reply carries the step's code.
    EXPECT_EQ(e.handle("%1AN\r", 0).bytes, "$1A" "21" "66" "55" "B0" "\r");
    EXPECT_EQ(e.handle("%1AM\r", 0).bytes.substr(11, 4), code);
    // The next step leaves the carrier behind: noise there.
    EXPECT_EQ(e.handle("#1AE" + frame::hex(legacyCode(step + 2), 4) + "\r", 0).bytes.substr(5, 4), "0404");
}

TEST(LegacyReceiver, FaultsSpeakTheHexAddress)
{
    Engine e = legacyEngine();
    // Faults name the decimal bank address; the wrong reply carries 27 as hex "1B".
    e.addFault(Fault::wrongAddressed(26, 27, "N", 1));
    EXPECT_EQ(e.handle("%1AN\r", 0).bytes.substr(0, 3), "$1B");
    // Silent for one M only: the first is dropped and the second is whole, 41 bytes.
    e.addFault(Fault::silent(26, "M", 1));
    EXPECT_TRUE(e.handle("%1AM\r", 0).bytes.empty());
    EXPECT_EQ(e.handle("%1AM\r", 0).bytes.size(), 41u);
}

TEST(LegacyReceiver, BankFileNamesTheFamily)
{
    // An identity shorter than six is padded with blanks; aux takes hex text; aux 300 is refused
    // with BankError.
    const Bank b = Bank::fromText("[receiver 26]\nfamily = legacy\nfirmware = 1.05\nidentity = K9X\naux = 0x20\n");
    ASSERT_EQ(b.receivers.size(), 1u);
    EXPECT_EQ(b.receivers[0].family, Family::Legacy);
    EXPECT_EQ(b.receivers[0].identity, "K9X   ");
    EXPECT_EQ(b.receivers[0].aux, 0x20);
    EXPECT_THROW(Bank::fromText("[receiver 2]\nfamily = legacy\nfirmware = 1.05\naux = 300\n"), BankError);
}

TEST(LegacyReceiver, DemoBankLoads)
{
    // Reads the demo bank from the source tree; all four receivers must be legacy.
    const Bank b = Bank::fromFile(std::string(KESTA_SOURCE_DIR) + "/resources/legacy.bank");
    EXPECT_EQ(b.receivers.size(), 4u);
    for (const auto &rx : b.receivers)
        EXPECT_EQ(rx.family, Family::Legacy);
}

TEST(LegacyReceiver, ANameHoldingACrIsWrittenWithAnEscapeAndReportedAsItIs)
{
    // A legacy receiver's name set by other means than the name command
    // may hold a CR; a bank writes it "\r" ("\\" a backslash, any other
    // backslash itself). The settings reply carries it at its place.
    const struct {
        const char *written;
        std::string name;
    } cases[] = {
        {"AB\\rCDE", "AB\rCDE"},
        {"\\r", "\r     "},
        {"A\\\\B", "A\\B   "},
        {"A\\B", "A\\B   "},
        {"C:\\\\rx", "C:\\rx "},
    };
    // Each case gives the name as written in the bank text and as stored, padded to six: "\\r"
    // alone is CR plus five blanks, "\\\\" is one backslash, a backslash before another letter
    // stays, and "C:\\\\rx" keeps "\\r" as a backslash and r, not a CR.
    for (const auto &c : cases) {
        Engine e(Bank::fromText(std::string("[receiver 03]\nfamily = legacy\nfirmware = 2.10\nname = ") + c.written
                                + "\n"));
        EXPECT_EQ(e.bank().find(3)->name, c.name) << c.written;
        const std::string r = e.handle("%03M\r", 0).bytes;
        ASSERT_EQ(r.size(), 41u) << c.written;
        // Even with a CR in the name the reply stays 41 bytes, the name at places 3 to 8.
        EXPECT_EQ(r.substr(3, 6), c.name) << c.written;
    }
    std::string why;
    try {
        // "ABCDE\\r\\r" decodes to seven characters, one more than six, so the bank is refused
        // with a message about six characters.
        Bank::fromText("[receiver 03]\nfamily = legacy\nfirmware = 2.10\nname = ABCDE\\r\\r\n");
    } catch (const BankError &err) {
        why = err.what();
    }
    EXPECT_NE(why.find("six characters"), std::string::npos) << why;
}

TEST(LegacyReceiver, ReportsWhatItHoldsAndTakesItsSettingsBack)
{
    // A legacy receiver's name and squelch sit at fixed places of its
    // settings reply: a bank may give it any name byte from blank up and a
    // squelch its own squelch command would not set.
    Engine e(Bank::fromText("[receiver 05]\nfamily = legacy\nfirmware = 2.10\nname = A#$%\xE9\"\n"
                            "squelch = 99 200 0x10 1\n"));
    // Name bytes #, $, % and 0xE9 come back as they are, and the squelch field reads C8, which is
    // 200, the bank's second squelch number.
    const std::string r = e.handle("%05M\r", 0).bytes;
    ASSERT_EQ(r.size(), 41u);
    EXPECT_EQ(r.substr(3, 6), "A#$%\xE9\"");
    EXPECT_EQ(r.substr(15, 2), "C8");

    // Settings for M are six name characters, "11", the frequency code, two hex squelch digits and
    // three more characters; a taken line is answered "$05", a refused one gets nothing.
    const std::string tail = "11" + frame::hex(legacyCode(e.receiver(5, 0)->frequency), 4);
    const struct {
        std::string settings;
        bool taken;
    } cases[] = {
        {"A    Z" + tail + "C8000", true},  // its own squelch comes back
        {"A    Z" + tail + "FF000", true},
        {"A#   Z" + tail + "14000", false}, // a frame character in the name
        {"A\xE9   Z" + tail + "14000", false},
        {"A    Z" + tail + "14004", false}, // flags 0..3 only
    };
    for (const auto &c : cases)
        EXPECT_EQ(e.handle("#05M" + c.settings + "\r", 0).bytes, c.taken ? "$05\r" : "") << c.settings;
    // The last taken case wrote FF, 255, a level the F command refuses, as FC8 (200) shows next.
    EXPECT_EQ(e.receiver(5, 0)->squelchLevel, 255);
    // The squelch command keeps to 0..99.
    EXPECT_EQ(e.handle("#05FC8\r", 0).bytes, "");

    // No control character, and the frame characters only where the reply
    // does not depend on them.
    for (const char *text : {"[receiver 05]\nfamily = legacy\nfirmware = 2.10\nname = A\x7F\n",
                             "[receiver 05]\nfamily = K26\nfirmware = 1.20\nname = A$B\n",
                             "[receiver 05]\nfamily = K26\nfirmware = 1.20\nname = AB\\rCDE\n"}) {
        // Each bank fails with a message naming the name: 0x7F in a legacy name, "$" in a K26 name
        // and an escaped CR in a K26 name.
        std::string why;
        try {
            Bank::fromText(text);
        } catch (const BankError &err) {
            why = err.what();
        }
        EXPECT_NE(why.find("name"), std::string::npos) << text << " gave: " << why;
    }
}
