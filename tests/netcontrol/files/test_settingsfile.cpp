// The receiver-settings file: its format, its checks, and the exchanges of a
// save and a load against simulated receivers.
#include "netcontrol/files/settingsfile.h"
#include "common/framing.h"
#include "platform/savefile.h"
#include "platform/clock.h"

#include "../pages/test_pagefixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace settingsfile;
using pagetest::BandReceiver;
using pagetest::Discovered;
using pagetest::SimLine;

namespace {

// K26 at 01 on firmware 1.15 (old group/channel form), tuned to group 1,
// channel 16; M4b at 02 on a user frequency, muted, encryption on, preset 3.
sim::Bank SaveBank()
{
    sim::Bank bank;
    sim::Receiver k = BandReceiver(sim::Family::K26, 1, "1.15");
    k.name = "VOCAL1";
    k.channel = 16;
    k.frequency = k.channelCode(1, 16);
    k.squelchLevel = 0x05;
    bank.add(k);
    sim::Receiver m = BandReceiver(sim::Family::M4b, 2, "2.03");
    m.name = "PASTOR";
    m.frequency = sim::codeOfMHz(810.000);
    m.userFrequency = true;
    m.muted = true;
    m.encryption = true;
    m.eqPreset = 3;
    m.squelchLevel = 0x03;
    bank.add(m);
    return bank;
}

// Fills slots as discovery does: identity, name, status (with the firmware),
// frequency, group/channel.
void Discover(SimLine &line, const std::vector<std::pair<int, std::string>> &receivers)
{
    int slot = 0;
    for (const auto &[address, model] : receivers) {
        Discovered(line.table, ++slot, address, model);
        line.table.ReadName(slot);
        line.table.ReadVersionStatus(slot);
        line.table.ReadFrequency(slot);
        line.table.ReadGroupChannel(slot);
    }
    line.simulator->clearLog();
}

std::vector<sim::LogEntry> SentEntries(const sim::Simulator &s)
{
    std::vector<sim::LogEntry> out;
    for (const auto &e : s.log())
        if (e.direction == sim::LogEntry::Direction::In)
            out.push_back(e);
    return out;
}

const std::string K26Line = "K26,01,VOCAL1,1,0,7E14,05,0";
const std::string M4bLine = "M4b,02,PASTOR,1,1,7E90,03,3,1,03";

} // namespace

TEST(SettingsFileFormat, LinesHaveTheirFixedWidths)
{
    const auto k = ParseLine(K26Line);
    const auto m = ParseLine(M4bLine);
    ASSERT_TRUE(k && m);
    EXPECT_EQ(K26Line.size(), 27u);
    EXPECT_EQ(M4bLine.size(), 32u);
    EXPECT_EQ(k->channel, "0");
    EXPECT_EQ(m->encryption, "1");
    EXPECT_EQ(m->eqPreset, "03");
    EXPECT_EQ(FormatFile({*k, *m}), K26Line + "\r\n" + M4bLine + "\r\n");
    // A file written elsewhere: the last line without its CR LF, or lines
    // ended by LF alone, read the same.
    for (const std::string &bytes : {K26Line + "\r\n" + M4bLine, K26Line + "\n" + M4bLine + "\n"}) {
        const ParsedFile f = ParseFile(bytes);
        ASSERT_TRUE(f.ok()) << RefusalText(f.refused);
        ASSERT_EQ(f.lines.size(), 2u);
        EXPECT_EQ(FormatLine(f.lines[1]), M4bLine);
    }
}

TEST(SettingsFileFormat, HostileLinesAreRefusedByNumberAndReason)
{
    struct Case {
        const char *what;
        std::string line;
        const char *reason; // part of the reason
    } cases[] = {
        {"name with CR", "K26,01,VO\rAL,1,0,7E14,05,0", "carriage return"},
        {"name with #", "K26,01,VO#AL1,1,0,7E14,05,0", "name"},
        {"name with %", "K26,01,VO%AL1,1,0,7E14,05,0", "name"},
        {"name with $", "K26,01,VO$AL1,1,0,7E14,05,0", "name"},
        {"lower-case name", "K26,01,vocal1,1,0,7E14,05,0", "name"},
        {"squelch one character", "K26,01,VOCAL1,1,0,7E14,1,0", "27 characters"},
        {"non-hex frequency", "K26,01,VOCAL1,1,0,7G14,05,0", "frequency code is not hexadecimal"},
        {"lower-case hex", "K26,01,VOCAL1,1,0,7e14,05,0", "frequency code is not hexadecimal"},
        {"separator moved", "K26,01,VOCAL1,10,7E14,05,0,", "\",\""},
        {"address 65", "K26,65,VOCAL1,1,0,7E14,05,0", "address"},
        {"address with a blank", "K26, 1,VOCAL1,1,0,7E14,05,0", "address"},
        {"status 4", "K26,01,VOCAL1,1,0,7E14,05,4", "status"},
        {"unknown model", "X99,01,VOCAL1,1,0,7E14,05,0", "model"},
        {"M4b without its tail", "M4b,02,PASTOR,1,1,7E90,03,3", "32 characters"},
        {"encryption 2", "M4b,02,PASTOR,1,1,7E90,03,3,2,03", "encryption"},
        {"preset not decimal", "M4b,02,PASTOR,1,1,7E90,03,3,1,0A", "EQ preset"},
        {"preset 10", "M4b,02,PASTOR,1,1,7E90,03,3,1,10", "EQ preset is not 00..09"},
        {"preset 99", "M4b,02,PASTOR,1,1,7E90,03,3,1,99", "EQ preset is not 00..09"},
        {"group 0", "K26,01,VOCAL1,0,1,7E14,05,0", "group is not 1..F"},
        {"non-ASCII", "K26,01,VOCAL\xC3,1,0,7E14,05,0", "printable"},
    };
    for (const Case &c : cases) {
        // The bad line sits between two good ones: the whole file is refused.
        const ParsedFile f = ParseFile(K26Line + "\r\n" + c.line + "\r\n" + M4bLine + "\r\n");
        ASSERT_EQ(f.refused.size(), 1u) << c.what;
        EXPECT_EQ(f.refused[0].line, 2) << c.what;
        EXPECT_NE(f.refused[0].reason.find(c.reason), std::string::npos) << c.what << ": " << f.refused[0].reason;
        EXPECT_TRUE(f.lines.empty()) << c.what;
    }
}

TEST(SettingsFileFormat, EmptyAndOverlongFilesAreRefused)
{
    EXPECT_FALSE(ParseFile("").ok());
    EXPECT_FALSE(ParseFile(K26Line + "\r\n\r\n" + K26Line + "\r\n").ok()); // a blank slot line
    std::string many;
    for (int i = 0; i < 65; ++i)
        many += K26Line + "\r\n";
    const ParsedFile f = ParseFile(many);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.refused.back().line, 65);
}

class SettingsFileSim : public ::testing::Test {
protected:
    SimLine line;
};

TEST_F(SettingsFileSim, SaveAsksEachReceiverAndWritesItsLine)
{
    ASSERT_TRUE(line.Start(SaveBank()));
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    line.table.SquelchLevelText.clear(); // as at program start
    const SaveResult r = CollectSettings(line.link, line.table);
    ASSERT_TRUE(r.complete()) << ProblemText(r.problems);
    // The squelch query carries the level held at that moment: nothing for
    // the first, the first receiver's level for the second.
    EXPECT_EQ(line.Sent(), (std::vector<std::string> {"%01F", "%01B", "%02F05", "%02B", "%02G"}));
    ASSERT_EQ(r.lines.size(), 2u);
    const auto code16 = frame::hex(line.simulator->receiver(1)->channelCode(1, 16), 4);
    EXPECT_EQ(FormatLine(r.lines[0]), "K26,01,VOCAL1,1,0," + code16 + ",05,0");
    // The M4b on firmware 2.03 answers group/channel in two digits each.
    EXPECT_EQ(FormatLine(r.lines[1]), "M4b,02,PASTOR,1,1,7E90,03,3,1,03");
}

TEST_F(SettingsFileSim, SaveListsTheReceiverThatDidNotAnswer)
{
    ASSERT_TRUE(line.Start(SaveBank()));
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    line.simulator->makeBusy(1, 5000);
    const SaveResult r = CollectSettings(line.link, line.table);
    ASSERT_FALSE(r.complete());
    ASSERT_GE(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].address, "01");
    EXPECT_EQ(r.problems[0].what, "no squelch reply");
    for (const SaveProblem &p : r.problems)
        EXPECT_EQ(p.address, "01") << p.what;
    // The query after the failed one carries the "1" left behind, and the
    // second receiver's own level goes into its line, two characters wide.
    EXPECT_EQ(line.Sent()[2], "%02F1");
    EXPECT_EQ(r.lines[1].squelch, "03");
}

// Why a receiver cannot be saved: a query whose write failed (the line
// lost) never reached it, and is not said to be one it left unanswered.
// Either way its line is kept out of the file.
TEST_F(SettingsFileSim, SaveTellsAQueryNotWrittenFromOneNotAnswered)
{
    struct Case {
        const char *what;
        std::vector<sim::Fault> faults;
        bool hangUp;
        std::vector<std::string> problems;
        std::vector<std::string> kept; // addresses of the lines still saved
    } cases[] = {
        {"the line lost before the save", {}, true,
         {"Receiver 01 (slot 1): its squelch query could not be written",
          "Receiver 01 (slot 1): its status query could not be written",
          "Receiver 02 (slot 2): its squelch query could not be written",
          "Receiver 02 (slot 2): its status query could not be written",
          "Receiver 02 (slot 2): its EQ preset query could not be written"},
         {}},
        {"one receiver silent", {sim::Fault::silent(1)}, false,
         {"Receiver 01 (slot 1): no squelch reply", "Receiver 01 (slot 1): no status reply"},
         {"02"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(line.Start(SaveBank()));
        Discover(line, {{1, "K26"}, {2, "M4b"}});
        for (const sim::Fault &f : c.faults)
            line.simulator->addFault(f);
        if (c.hangUp)
            line.simulator->hangUp();
        const SaveResult r = CollectSettings(line.link, line.table);
        std::string expected;
        for (const std::string &p : c.problems)
            expected += p + "\n";
        EXPECT_EQ(ProblemText(r.problems), expected);
        std::vector<std::string> kept;
        for (const Line &l : AnsweredLines(r))
            kept.push_back(l.address);
        EXPECT_EQ(kept, c.kept);
        if (c.hangUp) {
            EXPECT_TRUE(line.Sent().empty());
        }
    }
}

TEST_F(SettingsFileSim, LoadRestoresBothFamiliesInTheirOrder)
{
    ASSERT_TRUE(line.Start(SaveBank()));
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    const SaveResult saved = CollectSettings(line.link, line.table);
    ASSERT_TRUE(saved.complete());
    const std::string bytes = FormatFile(saved.lines);

    // The show changed everything.
    line.simulator->updateReceiver(1, [](sim::Receiver &rx) {
        rx.name = "XXXXXX";
        rx.channel = 2;
        rx.frequency = rx.channelCode(1, 2);
        rx.squelchLevel = 9;
        rx.muted = true;
    });
    line.simulator->updateReceiver(2, [](sim::Receiver &rx) {
        rx.name = "YYYYYY";
        rx.frequency = rx.channelCode(1, 1);
        rx.userFrequency = false;
        rx.muted = false;
        rx.eqPreset = 0;
        rx.encryption = false;
        rx.antenna = sim::Antenna::A;
    });
    line.simulator->clearLog();

    const ParsedFile f = ParseFile(bytes);
    ASSERT_TRUE(f.ok());
    const LoadResult r = ApplySettings(line.link, line.table, f.lines);
    EXPECT_EQ(r.appliedSlots, (std::vector<int> {1, 2}));
    EXPECT_TRUE(r.unconfirmed.empty());
    // Channel 16 goes back as "0" in the one-character form; status 3 sends
    // "B1" and then a tune, which the page follows with one level poll.
    EXPECT_EQ(line.Sent(), (std::vector<std::string> {
                               "#01F05", "#01B0", "#01CVOCAL1", "#01D10",
                               "#02F03", "#02B1", "#02CPASTOR", "#02K7E90", "%02N", "#02G03", "#02R0", "#02Q1",
                               "%02B"}));
    const auto k = *line.simulator->receiver(1);
    EXPECT_EQ(k.name, "VOCAL1");
    EXPECT_EQ(k.channel, 16);
    EXPECT_EQ(k.squelchLevel, 5);
    EXPECT_FALSE(k.muted);
    const auto m = *line.simulator->receiver(2);
    EXPECT_EQ(m.frequency, sim::codeOfMHz(810.000));
    EXPECT_TRUE(m.userFrequency);
    EXPECT_TRUE(m.muted);
    EXPECT_EQ(m.eqPreset, 3);
    EXPECT_TRUE(m.encryption);
    EXPECT_EQ(m.antenna, sim::Antenna::Diversity);

    // The pauses after the commands whose replies are not read.
    const auto e = SentEntries(*line.simulator);
    ASSERT_EQ(e.size(), 13u);
    // The simulator stamps a line when it reads its CR, which a busy machine
    // may delay by a few milliseconds; a pause that was left out would show
    // as a gap of well under a millisecond.
    auto gapMs = [&](size_t i) { return (e[i + 1].timeUs - e[i].timeUs) / 1000.0; };
    const double slack = 6.0;
    EXPECT_GE(gapMs(0), 10.0 - slack);  // squelch -> mute
    EXPECT_GE(gapMs(1), 20.0 - slack);  // mute -> name
    EXPECT_GE(gapMs(3), 20.0 - slack);  // next line starts 20 ms later
    EXPECT_GE(gapMs(9), 10.0 - slack);  // EQ preset -> antenna
    EXPECT_GE(gapMs(10), 20.0 - slack); // antenna -> encryption
}

TEST_F(SettingsFileSim, ShortFileKeepsTheOtherReceiversAndExtraLinesAreSkipped)
{
    sim::Bank bank;
    for (int a = 1; a <= 5; ++a)
        bank.add(BandReceiver(sim::Family::K26, a, "1.15"));
    ASSERT_TRUE(line.Start(std::move(bank)));
    Discover(line, {{1, "K26"}, {2, "K26"}, {3, "K26"}, {4, "K26"}, {5, "K26"}});
    const SaveResult saved = CollectSettings(line.link, line.table);
    ASSERT_TRUE(saved.complete());

    std::vector<Line> three(saved.lines.begin(), saved.lines.begin() + 3);
    line.simulator->clearLog();
    LoadResult r = ApplySettings(line.link, line.table, three);
    EXPECT_EQ(r.appliedSlots, (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(line.table.ReceiverCount, 5); // slots 4 and 5 are still polled
    for (const std::string &s : line.Sent())
        EXPECT_TRUE(s.compare(1, 2, "04") != 0 && s.compare(1, 2, "05") != 0) << s;

    // Five lines while two receivers are found: nothing beyond slot 2.
    line.table.ReceiverCount = 2;
    line.simulator->clearLog();
    r = ApplySettings(line.link, line.table, saved.lines);
    EXPECT_EQ(r.appliedSlots, (std::vector<int> {1, 2}));
    EXPECT_EQ(r.skippedLines, (std::vector<int> {3, 4, 5}));
    EXPECT_EQ(line.table.ReceiverCount, 2);
    for (const std::string &s : line.Sent())
        EXPECT_TRUE(s.compare(1, 2, "01") == 0 || s.compare(1, 2, "02") == 0) << s;
}

TEST_F(SettingsFileSim, LineForAnotherReceiverSendsNothing)
{
    ASSERT_TRUE(line.Start(SaveBank()));
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    struct Case {
        const char *what;
        std::string second;
    } cases[] = {
        {"other address", "M4b,03,PASTOR,1,1,7E90,03,3,1,03"},
        {"other model", "K26,02,PASTOR,1,1,7E90,03,3"},
    };
    for (const Case &c : cases) {
        const ParsedFile f = ParseFile(c.second + "\r\n");
        ASSERT_TRUE(f.ok()) << c.what;
        // The line stands in slot 1 now, against the K26 at 01.
        line.simulator->clearLog();
        const LoadResult r = ApplySettings(line.link, line.table, f.lines);
        EXPECT_TRUE(r.appliedSlots.empty()) << c.what;
        EXPECT_TRUE(line.Sent().empty()) << c.what;
    }
    // In slot 2, with an address that is not the receiver's there.
    const ParsedFile f = ParseFile(K26Line + "\r\nM4b,03,PASTOR,1,1,7E90,03,3,1,03\r\n");
    line.simulator->clearLog();
    ApplySettings(line.link, line.table, f.lines);
    for (const std::string &s : line.Sent())
        EXPECT_EQ(s.substr(1, 2), "01") << s;
}

TEST(SettingsFileSave, FailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string old = K26Line + "\r\n";
    // Two ways a save fails after the old file exists: the new file cannot be
    // made beside it because its name would be too long for the file system,
    // or because the folder may not be written by this user.
    struct Case {
        const char *what;
        QString name;
        bool readOnlyFolder;
    } cases[] = {
        {"name at the file system's limit", QString(250, QLatin1Char('s')) + QStringLiteral(".kvn"), false},
        {"read-only folder", QStringLiteral("show.kvn"), true},
    };
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(platform::WriteFileReplacing(path.toStdString(), old)) << c.what;
        if (c.readOnlyFolder) {
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QFile probe(dir.filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) { // permissions not enforced (administrator)
                probe.remove();
                QFile::setPermissions(dir.path(), writable);
                QFile::remove(path);
                continue;
            }
        }
        std::string error;
        EXPECT_FALSE(platform::WriteFileReplacing(path.toStdString(), M4bLine + "\r\n", &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        QFile::setPermissions(dir.path(), writable);
        std::string now;
        ASSERT_TRUE(platform::ReadWholeFile(path.toStdString(), MaxFileBytes, now)) << c.what;
        EXPECT_EQ(now, old) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {c.name}) << c.what;
        QFile::remove(path);
    }

    // A successful save replaces the content whole.
    const std::string path = dir.filePath(QStringLiteral("show.kvn")).toStdString();
    ASSERT_TRUE(platform::WriteFileReplacing(path, old));
    ASSERT_TRUE(platform::WriteFileReplacing(path, M4bLine + "\r\n"));
    std::string now;
    ASSERT_TRUE(platform::ReadWholeFile(path, MaxFileBytes, now));
    EXPECT_EQ(now, M4bLine + "\r\n");
}

namespace {

// A K26 at 05 and an M4b at 06 on new firmware (two digits each for group and
// channel), tuned to group 2 channel 5 and group 3 channel 16.
sim::Bank NewFirmwareBank()
{
    sim::Bank bank;
    sim::Receiver k = BandReceiver(sim::Family::K26, 5, "1.20");
    k.name = "GUITAR";
    k.group = 2;
    k.channel = 5;
    k.frequency = k.channelCode(2, 5);
    bank.add(k);
    sim::Receiver m = BandReceiver(sim::Family::M4b, 6, "2.03");
    m.name = "BASS  ";
    m.group = 3;
    m.channel = 16;
    m.frequency = m.channelCode(3, 16);
    bank.add(m);
    return bank;
}

} // namespace

TEST_F(SettingsFileSim, NewFirmwareGroupAndChannelAreSavedAndLoadedInTheirOwnForm)
{
    ASSERT_TRUE(line.Start(NewFirmwareBank()));
    Discover(line, {{5, "K26"}, {6, "M4b"}});
    EXPECT_EQ(line.table.RxGroup[1], "2");
    EXPECT_EQ(line.table.RxChannel[1], "5");
    EXPECT_EQ(line.table.RxGroup[2], "3");
    EXPECT_EQ(line.table.RxChannel[2], "10"); // channel 16, as the old form keeps it

    const SaveResult saved = CollectSettings(line.link, line.table);
    ASSERT_TRUE(saved.complete()) << ProblemText(saved.problems);
    EXPECT_EQ(FormatLine(saved.lines[0]).substr(0, 17), "K26,05,GUITAR,2,5");
    EXPECT_EQ(FormatLine(saved.lines[1]).substr(0, 17), "M4b,06,BASS  ,3,0");

    for (int a : {5, 6})
        line.simulator->updateReceiver(a, [](sim::Receiver &rx) {
            rx.group = 1;
            rx.channel = 1;
            rx.frequency = rx.channelCode(1, 1);
        });
    line.simulator->clearLog();
    const ParsedFile f = ParseFile(FormatFile(saved.lines));
    ASSERT_TRUE(f.ok()) << RefusalText(f.refused);
    const LoadResult r = ApplySettings(line.link, line.table, f.lines);
    EXPECT_TRUE(r.unconfirmed.empty()) << UnconfirmedText(r.unconfirmed);
    const auto sent = line.Sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "#05D0205"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "#06D0310"), sent.end());
    EXPECT_EQ(line.simulator->receiver(5)->group, 2);
    EXPECT_EQ(line.simulator->receiver(5)->channel, 5);
    EXPECT_EQ(line.simulator->receiver(6)->group, 3);
    EXPECT_EQ(line.simulator->receiver(6)->channel, 16);
}

TEST_F(SettingsFileSim, GroupOrChannelTooWideForTheFileIsNamedAsTheReasonTheReceiverCannotBeSaved)
{
    struct Case {
        const char *what;
        int group, channel;
        std::vector<std::string> problems;
    } cases[] = {
        {"group 18", 18, 1, {"group 18 does not fit the file, which holds groups 1 to 15"}},
        {"channel 17", 2, 17, {"channel 17 does not fit the file, which holds channels 1 to 16"}},
        {"both", 16, 20,
         {"group 16 does not fit the file, which holds groups 1 to 15",
          "channel 20 does not fit the file, which holds channels 1 to 16"}},
    };
    ASSERT_TRUE(line.Start(NewFirmwareBank()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        line.simulator->updateReceiver(6, [&](sim::Receiver &rx) {
            rx.group = c.group;
            rx.channel = c.channel;
        });
        Discover(line, {{5, "K26"}, {6, "M4b"}});
        const SaveResult saved = CollectSettings(line.link, line.table);
        std::vector<std::string> named;
        for (const SaveProblem &p : saved.problems) {
            EXPECT_EQ(p.address, "06");
            named.push_back(p.what);
        }
        EXPECT_EQ(named, c.problems);
        // The others can still be saved.
        ASSERT_EQ(AnsweredLines(saved).size(), 1u);
        EXPECT_EQ(AnsweredLines(saved)[0].address, "05");
    }
}

namespace {

// The whole load as the menu runs it: the check, then the lines.
LoadResult Load(SimLine &line, const std::vector<Line> &lines)
{
    const LoadCheck check = CheckAgainstReceivers(line.link, line.table, lines);
    EXPECT_TRUE(check.ok()) << RefusalText(check.refused);
    return ApplySettings(line.link, line.table, lines, nullptr, check.unanswered);
}

// The lines sent to one address, in order.
std::vector<std::string> SentTo(const SimLine &line, const std::string &address)
{
    std::vector<std::string> out;
    for (const std::string &s : line.Sent())
        if (s.size() >= 3 && s.compare(1, 2, address) == 0)
            out.push_back(s);
    return out;
}

} // namespace

TEST_F(SettingsFileSim, ReceiverIsSentNothingMoreAfterItsFirstUnansweredExchange)
{
    // The receiver at 02 leaves one exchange of the load unanswered (a
    // receiver switched off, or one that refuses a value and so stays
    // silent); the simulator would answer everything after it, so any later
    // frame to 02 in its log was sent after the receiver had gone quiet.
    const std::string m4bNew = "M4b,02,NEWNAM,1,1,7E90,03,3,1,03";
    const std::string m4bNewOnChannel = "M4b,02,NEWNAM,1,2,7E90,03,0,1,03";
    struct Case {
        const char *what;
        sim::Fault fault;
        std::string second; // the line of receiver 02
        const char *lastSent;
        const char *named;
        bool settingsSent;
        bool nameTaken;
    } cases[] = {
        {"switched off", sim::Fault::silent(2), m4bNew, "%02F", "did not answer the squelch query", false, false},
        {"EQ preset query", sim::Fault::silent(2, "%G"), m4bNew, "%02G", "did not answer the EQ preset query", false,
         false},
        {"group limits query", sim::Fault::silent(2, "%H"), m4bNewOnChannel, "%02H",
         "did not answer the group limits query", false, false},
        {"group limits unreadable", sim::Fault::nonHex(2, "%H", -1, 4), m4bNewOnChannel, "%02H",
         "gave a reply to the group limits query that cannot be read", false, false},
        {"squelch", sim::Fault::silent(2, "#F"), m4bNew, "#02F03", "did not answer the squelch command", true, false},
        {"squelch from another address", sim::Fault::wrongAddressed(2, 3, "#F"), m4bNew, "#02F03",
         "did not answer the squelch command", true, false},
        {"mute", sim::Fault::silent(2, "#B"), m4bNew, "#02B1", "did not answer the mute command", true, false},
        {"name", sim::Fault::silent(2, "#C"), m4bNew, "#02CNEWNAM", "did not answer the name command", true, false},
        {"tune", sim::Fault::silent(2, "#K"), m4bNew, "#02K7E90", "did not answer the tune command", true, true},
        {"group/channel", sim::Fault::silent(2, "#D"), m4bNewOnChannel, "#02D0102",
         "did not answer the group/channel command", true, true},
        {"EQ preset", sim::Fault::silent(2, "#G"), m4bNew, "#02G03", "did not answer the EQ preset command", true,
         true},
        {"antenna cut short", sim::Fault::truncated(2, "#R"), m4bNew, "#02R0", "did not answer the antenna command",
         true, true},
        {"status after the encryption", sim::Fault::silent(2, "%B"), m4bNew, "%02B",
         "did not answer the status query", true, true},
    };
    sim::Bank bank = SaveBank();
    sim::Receiver third = BandReceiver(sim::Family::K26, 3, "1.20");
    third.name = "DRUMS ";
    bank.add(third);
    ASSERT_TRUE(line.Start(std::move(bank)));
    Discover(line, {{1, "K26"}, {2, "M4b"}, {3, "K26"}});
    const std::string k26Third = "K26,03,DRUMS ,1,2,7E14,05,0";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedFile f = ParseFile(K26Line + "\r\n" + c.second + "\r\n" + k26Third + "\r\n");
        ASSERT_TRUE(f.ok()) << RefusalText(f.refused);
        line.simulator->clearFaults();
        line.simulator->updateReceiver(2, [](sim::Receiver &rx) { rx.name = "PASTOR"; });
        line.table.RxName[2] = "PASTOR";
        line.simulator->addFault(c.fault);
        line.simulator->clearLog();
        const LoadResult r = Load(line, f.lines);

        const std::vector<std::string> to02 = SentTo(line, "02");
        ASSERT_FALSE(to02.empty());
        const auto isLast = [&](const std::string &sent) { return sent.rfind(c.lastSent, 0) == 0; };
        EXPECT_TRUE(isLast(to02.back())) << to02.back();
        EXPECT_EQ(std::count_if(to02.begin(), to02.end(), isLast), 1);
        ASSERT_EQ(r.unanswered.size(), 1u);
        EXPECT_EQ(r.unanswered[0].address, "02");
        EXPECT_EQ(r.unanswered[0].slot, 2);
        EXPECT_EQ(r.unanswered[0].what, c.named);
        EXPECT_EQ(r.unanswered[0].settingsSent, c.settingsSent);
        EXPECT_TRUE(r.unconfirmed.empty()) << UnconfirmedText(r.unconfirmed);
        const std::string report = LoadReport(r, f.lines);
        EXPECT_NE(report.find(std::string("Receiver 02 (slot 2) ") + c.named), std::string::npos) << report;
        EXPECT_NE(report.find(c.settingsSent ? "nothing more was sent to it" : "no setting was sent to it"),
                  std::string::npos)
            << report;
        // The receivers around it get their whole lines.
        EXPECT_EQ(r.appliedSlots, c.settingsSent ? std::vector<int>({1, 2, 3}) : std::vector<int>({1, 3}));
        EXPECT_EQ(line.simulator->receiver(3)->channel, 2);
        // The table (and so the panel) holds the name only when the receiver
        // took it.
        EXPECT_EQ(line.table.RxName[2], c.nameTaken ? "NEWNAM" : "PASTOR");
        line.simulator->updateReceiver(3, [](sim::Receiver &rx) {
            rx.channel = 1;
            rx.frequency = rx.channelCode(1, 1);
        });
    }
    line.simulator->clearFaults();
}

TEST_F(SettingsFileSim, LateAcknowledgementIsNotTakenForTheNextCommands)
{
    // The K26 at 01 acknowledges its squelch 560 ms late: after the reader
    // has given up, and while the next exchanges are on the line.
    sim::Bank bank = SaveBank();
    sim::Receiver third = BandReceiver(sim::Family::K26, 3, "1.20");
    third.name = "DRUMS ";
    bank.add(third);
    ASSERT_TRUE(line.Start(std::move(bank)));
    Discover(line, {{1, "K26"}, {2, "M4b"}, {3, "K26"}});
    line.simulator->updateReceiver(1, [](sim::Receiver &rx) { rx.muted = true; });
    line.simulator->addFault(sim::Fault::late(1, 560, "#F", 1));
    const ParsedFile f = ParseFile(K26Line + "\r\n" + M4bLine + "\r\nK26,03,DRUMS ,1,2,7E14,05,0\r\n");
    ASSERT_TRUE(f.ok());
    line.simulator->clearLog();
    const LoadResult r = Load(line, f.lines);

    // No mute went to 01, so none can be counted as taken; the receiver is
    // named, and the others' answers are their own.
    EXPECT_EQ(SentTo(line, "01").back(), "#01F05");
    EXPECT_TRUE(line.simulator->receiver(1)->muted);
    ASSERT_EQ(r.unanswered.size(), 1u);
    EXPECT_EQ(r.unanswered[0].address, "01");
    EXPECT_EQ(r.unanswered[0].what, "did not answer the squelch command");
    EXPECT_TRUE(r.unconfirmed.empty()) << UnconfirmedText(r.unconfirmed);
    EXPECT_EQ(r.appliedSlots, (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(line.simulator->receiver(3)->channel, 2);
    // The late acknowledgement did come, during the load.
    bool lateSeen = false;
    for (const sim::LogEntry &e : line.simulator->log())
        lateSeen = lateSeen || (e.direction == sim::LogEntry::Direction::Out && e.bytes == "$01\r");
    EXPECT_TRUE(lateSeen);
}

TEST_F(SettingsFileSim, EncryptionIsJudgedByTheStatusAndItsAnswerIsNeverRequired)
{
    // The line asks for encryption on; the receiver has it off before the
    // load.
    struct Case {
        const char *what;
        std::optional<sim::Fault> fault;
        bool taken;
    } cases[] = {
        {"answers the command", std::nullopt, true},
        {"takes it without a word", sim::Fault::truncated(2, "#Q", -1, 0), true},
        {"answers it after the pause", sim::Fault::late(2, 60, "#Q"), true},
        // The answer comes just before the status reply.
        {"answers it as the status is asked", sim::Fault::late(2, 39, "#Q"), true},
        {"does not take it", sim::Fault::silent(2, "#Q"), false},
    };
    ASSERT_TRUE(line.Start(SaveBank()));
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    const ParsedFile f = ParseFile(K26Line + "\r\n" + M4bLine + "\r\n");
    ASSERT_TRUE(f.ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        line.simulator->clearFaults();
        line.simulator->updateReceiver(2, [](sim::Receiver &rx) { rx.encryption = false; });
        if (c.fault)
            line.simulator->addFault(*c.fault);
        line.simulator->clearLog();
        const LoadResult r = Load(line, f.lines);
        EXPECT_TRUE(r.unanswered.empty()) << LoadReport(r, f.lines);
        EXPECT_EQ(line.simulator->receiver(2)->encryption, c.taken);
        // One status query follows the command, whenever its answer comes:
        // a second one would leave its reply on the line for whatever is
        // sent next.
        int after = -1;
        for (const sim::LogEntry &e : line.simulator->log()) {
            if (e.direction != sim::LogEntry::Direction::In)
                continue;
            if (e.bytes == "#02Q1\r")
                after = 0;
            else if (after >= 0 && e.bytes == "%02B\r")
                ++after;
        }
        EXPECT_EQ(after, 1);
        // A late answer belongs to this case: it has left the receiver
        // before the next case begins, however long a busy PC kept it.
        auto answered = [&] {
            bool sent = false;
            for (const sim::LogEntry &e : line.simulator->log()) {
                if (e.direction == sim::LogEntry::Direction::In)
                    sent = sent || e.bytes == "#02Q1\r";
                else if (sent && e.bytes == "$02\r")
                    return true;
            }
            return false;
        };
        for (int waited = 0; c.fault && c.fault->kind == sim::FaultKind::Late && !answered() && waited < 30000; waited += 10)
            platform::sleepMs(10);
        if (c.taken) {
            EXPECT_TRUE(r.unconfirmed.empty()) << UnconfirmedText(r.unconfirmed);
        } else {
            ASSERT_EQ(r.unconfirmed.size(), 1u);
            EXPECT_EQ(r.unconfirmed[0].what, "encryption");
        }
    }
    line.simulator->clearFaults();
}

TEST_F(SettingsFileSim, GroupOrChannelBeyondTheReceiverRefusesTheFileBeforeAnythingIsSent)
{
    // K26 at 01 on old firmware: 12 groups, group 2 with only 6 channels.
    // M4b at 02 on new firmware: 4 groups of 8 channels.
    sim::Bank bank;
    sim::Receiver k = BandReceiver(sim::Family::K26, 1, "1.15");
    k.plan[1].resize(6);
    bank.add(k);
    sim::Receiver m = BandReceiver(sim::Family::M4b, 2, "2.03");
    sim::makePlan(m, 4, 8, sim::codeOfMHz(798.500), 1, 40);
    bank.add(m);
    ASSERT_TRUE(line.Start(std::move(bank)));
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    const std::string k26Ok = "K26,01,VOCAL1,2,6,7E14,05,0", m4bOk = "M4b,02,VOCAL1,4,8,7E90,03,0,1,03";
    struct Case {
        const char *what;
        std::string k26, m4b;
        bool forgetFirmware;
        const char *reason; // empty: the file passes
    } cases[] = {
        {"inside every limit", k26Ok, m4bOk, false, ""},
        {"old form: group beyond", "K26,01,VOCAL1,D,1,7E14,05,0", m4bOk, false,
         "group 13 is beyond the 12 groups of receiver 01"},
        {"old form: channel beyond its group", "K26,01,VOCAL1,2,7,7E14,05,0", m4bOk, false,
         "channel 7 is beyond the 6 channels of group 2 of receiver 01"},
        {"old form: channel 16", "K26,01,VOCAL1,2,0,7E14,05,2", m4bOk, false,
         "channel 16 is beyond the 6 channels of group 2 of receiver 01"},
        {"new form: group beyond", k26Ok, "M4b,02,VOCAL1,5,1,7E90,03,0,1,03", false,
         "group 5 is beyond the 4 groups of receiver 02"},
        {"new form: channel beyond", k26Ok, "M4b,02,VOCAL1,2,9,7E90,03,2,1,03", false,
         "channel 9 is beyond the 8 channels of group 2 of receiver 02"},
        {"firmware asked first", k26Ok, "M4b,02,VOCAL1,2,9,7E90,03,2,1,03", true,
         "channel 9 is beyond the 8 channels of group 2 of receiver 02"},
        // A line on a user frequency sends no group or channel.
        {"user frequency", "K26,01,VOCAL1,D,1,7E14,05,1", "M4b,02,VOCAL1,5,9,7E90,03,3,1,03", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.forgetFirmware)
            line.table.RxVersion[2].clear();
        const ParsedFile f = ParseFile(c.k26 + "\r\n" + c.m4b + "\r\n");
        ASSERT_TRUE(f.ok()) << RefusalText(f.refused);
        line.simulator->clearLog();
        const LoadCheck check = CheckAgainstReceivers(line.link, line.table, f.lines);
        EXPECT_TRUE(check.unanswered.empty());
        for (const std::string &sent : line.Sent())
            EXPECT_EQ(sent[0], '%') << "only queries: " << sent;
        if (*c.reason == 0) {
            EXPECT_TRUE(check.ok()) << RefusalText(check.refused);
            continue;
        }
        ASSERT_EQ(check.refused.size(), 1u) << RefusalText(check.refused);
        EXPECT_EQ(check.refused[0].reason, c.reason);
        if (c.forgetFirmware) {
            EXPECT_EQ(line.table.RxVersion[2], "2.03");
            const auto sent = line.Sent();
            EXPECT_NE(std::find(sent.begin(), sent.end(), "%02B"), sent.end());
        }
    }
}

TEST_F(SettingsFileSim, SkippedLinesAreNamedWithTheirReceivers)
{
    ASSERT_TRUE(line.Start(SaveBank()));
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    // A file from another installation: none of its receivers is here.
    const ParsedFile foreign =
        ParseFile("K26,05,VOCAL1,1,0,7E14,05,0\r\nK26,02,PASTOR,1,1,7E90,03,3\r\nM4b,07,PASTOR,1,1,7E90,03,3,1,03\r\n");
    ASSERT_TRUE(foreign.ok()) << RefusalText(foreign.refused);
    line.simulator->clearLog();
    const LoadResult r = Load(line, foreign.lines);
    EXPECT_TRUE(line.Sent().empty());
    EXPECT_TRUE(r.appliedSlots.empty());
    EXPECT_EQ(r.skippedLines, (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(LoadReport(r, foreign.lines),
              "Line 1 was skipped: no K26 receiver at address 05 was found on the line.\n"
              "Line 2 was skipped: no K26 receiver at address 02 was found on the line.\n"
              "Line 3 was skipped: no M4b receiver at address 07 was found on the line.\n");
    // A load that went as the file says has nothing to report.
    const ParsedFile own = ParseFile(K26Line + "\r\n" + M4bLine + "\r\n");
    const LoadResult ok = Load(line, own.lines);
    EXPECT_EQ(LoadReport(ok, own.lines), "");
}

TEST_F(SettingsFileSim, ValuesBeyondTheReceiversRangeRefuseTheFileBeforeAnythingIsSent)
{
    ASSERT_TRUE(line.Start(SaveBank()));
    line.simulator->updateReceiver(2, [](sim::Receiver &rx) { rx.eqMax = 5; });
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    struct Case {
        const char *what;
        std::string file;
        int line;
        const char *reason;
    } cases[] = {
        {"squelch above the maximum", "K26,01,VOCAL1,1,0,7E14,1F,0\r\n" + M4bLine + "\r\n", 1,
         "squelch level 1F is above the maximum 0F of receiver 01"},
        {"preset above the highest", K26Line + "\r\nM4b,02,PASTOR,1,1,7E90,03,3,1,07\r\n", 2,
         "EQ preset 07 is above the highest preset 05 of receiver 02"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedFile f = ParseFile(c.file);
        ASSERT_TRUE(f.ok());
        line.simulator->clearLog();
        const std::vector<Refusal> refused = CheckAgainstReceivers(line.link, line.table, f.lines).refused;
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].line, c.line);
        EXPECT_EQ(refused[0].reason, c.reason);
        for (const std::string &sent : line.Sent())
            EXPECT_EQ(sent[0], '%') << "only queries: " << sent;
    }
    // A file inside every range passes.
    const LoadCheck passed = CheckAgainstReceivers(line.link, line.table, ParseFile(K26Line + "\r\n" + M4bLine + "\r\n").lines);
    EXPECT_TRUE(passed.ok());
    EXPECT_TRUE(passed.unanswered.empty());
}

TEST_F(SettingsFileSim, BankSavedWithoutASilentReceiverLoadsIntoTheOthers)
{
    sim::Bank bank = SaveBank();
    sim::Receiver third = BandReceiver(sim::Family::K26, 3, "1.20");
    third.name = "DRUMS ";
    bank.add(third);
    ASSERT_TRUE(line.Start(std::move(bank)));
    Discover(line, {{1, "K26"}, {2, "M4b"}, {3, "K26"}});
    line.simulator->makeBusy(2, 3000);
    const SaveResult saved = CollectSettings(line.link, line.table);
    ASSERT_FALSE(saved.complete());
    for (const SaveProblem &p : saved.problems)
        EXPECT_EQ(p.address, "02") << p.what;
    const std::vector<Line> answered = AnsweredLines(saved);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].address, "01");
    EXPECT_EQ(answered[1].address, "03");

    // The second line of that file belongs to the receiver in slot 3.
    line.simulator->updateReceiver(3, [](sim::Receiver &rx) { rx.name = "XXXXXX"; });
    const ParsedFile f = ParseFile(FormatFile(answered));
    ASSERT_TRUE(f.ok());
    line.simulator->clearLog();
    const LoadResult r = ApplySettings(line.link, line.table, f.lines);
    EXPECT_EQ(r.appliedSlots, (std::vector<int> {1, 3}));
    EXPECT_EQ(line.simulator->receiver(3)->name, "DRUMS ");
    for (const std::string &sent : line.Sent())
        EXPECT_NE(sent.substr(1, 2), "02") << sent;
}

TEST_F(SettingsFileSim, LineUnpluggedBeforeTheLoadNamesEveryReceiverAndSendsNoSetting)
{
    ASSERT_TRUE(line.Start(SaveBank()));
    Discover(line, {{1, "K26"}, {2, "M4b"}});
    line.simulator->hangUp();
    const ParsedFile f = ParseFile(K26Line + "\r\n" + M4bLine + "\r\n");
    ASSERT_TRUE(f.ok());
    const LoadResult r = Load(line, f.lines);
    EXPECT_TRUE(r.appliedSlots.empty());
    ASSERT_EQ(r.unanswered.size(), 2u);
    // The queries never went out: nobody is said not to have answered them.
    EXPECT_EQ(LoadReport(r, f.lines),
              "Receiver 01 (slot 1): its squelch query could not be written; no setting was sent to "
              "it.\n"
              "Receiver 02 (slot 2): its squelch query could not be written; no setting was sent to "
              "it.\n");
}

// What a load changed, receiver by receiver: the settings that went out and
// those acknowledged. A load in which nobody took anything is told from one
// that changed part of the bank, and a command that could not be written
// (the line lost after the check) is never said to be unanswered.
TEST_F(SettingsFileSim, LoadTellsWhatWentOutFromWhatWasTaken)
{
    struct Case {
        const char *what;
        std::vector<sim::Fault> faults; // switched on after the check
        bool hangUpAfterTheCheck;
        std::vector<int> applied, taken;
        std::string report;
    } cases[] = {
        {"every receiver refuses its first setting", {sim::Fault::silent(0, "#F")}, false, {1, 2}, {},
         "Receiver 01 (slot 1) did not answer the squelch command; nothing more was sent to it.\n"
         "Receiver 02 (slot 2) did not answer the squelch command; nothing more was sent to it.\n"},
        {"line lost between the check and the first command", {}, true, {}, {},
         "Receiver 01 (slot 1): its squelch command could not be written; no setting was sent to "
         "it.\n"
         "Receiver 02 (slot 2): its squelch command could not be written; no setting was sent to "
         "it.\n"},
        {"one receiver refuses, the other takes its line", {sim::Fault::silent(2, "#F")}, false, {1, 2}, {1},
         "Receiver 02 (slot 2) did not answer the squelch command; nothing more was sent to it.\n"},
        {"a receiver takes part of its line", {sim::Fault::silent(1, "#C")}, false, {1, 2}, {1, 2},
         "Receiver 01 (slot 1) did not answer the name command; nothing more was sent to it.\n"},
        {"everything taken", {}, false, {1, 2}, {1, 2}, ""},
    };
    const ParsedFile f = ParseFile(K26Line + "\r\n" + M4bLine + "\r\n");
    ASSERT_TRUE(f.ok()) << RefusalText(f.refused);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(line.Start(SaveBank()));
        Discover(line, {{1, "K26"}, {2, "M4b"}});
        const LoadCheck check = CheckAgainstReceivers(line.link, line.table, f.lines);
        ASSERT_TRUE(check.ok()) << RefusalText(check.refused);
        ASSERT_TRUE(check.unanswered.empty());
        for (const sim::Fault &fault : c.faults)
            line.simulator->addFault(fault);
        if (c.hangUpAfterTheCheck)
            line.simulator->hangUp();
        line.simulator->clearLog();
        const LoadResult r = ApplySettings(line.link, line.table, f.lines, nullptr, check.unanswered);
        EXPECT_EQ(r.appliedSlots, c.applied);
        EXPECT_EQ(r.takenSlots, c.taken);
        EXPECT_EQ(LoadReport(r, f.lines), c.report);
        if (c.hangUpAfterTheCheck) {
            EXPECT_TRUE(line.Sent().empty());
        }
    }
}
