// The *.kvt receiver-settings file: the line as written byte for byte, names
// that cannot break a line, the checks a whole file passes before anything
// is sent, and the save that never leaves a half-written file.
#include "legacy/files/settingsfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kvt;

namespace kvt {
// googletest finds this overload by argument-dependent lookup in the record's own namespace. A
// failing EXPECT_EQ on two KvtRecords then prints each one as its file line, so all ten fields
// show in the failure message.
void PrintTo(const KvtRecord &r, std::ostream *os)
{
    *os << FormatKvtLine(r);
}
} // namespace kvt

namespace {

// This is the reference record the other tests start from; its file line is the literal checked in
// WrittenByteForByte. Its address is 12, which is why most loads pass {12} as the receivers found.
KvtRecord Mic1()
{
    KvtRecord r;
    r.address = 12;
    // Names are held at six characters. The trailing blank is part of the name and is written
    // inside the quotes.
    r.name = "MIC 1 ";
    r.group = 2;
    r.channel = 5;
    r.freqCode = "46FA";
    r.userFreqCode = "46FA";
    r.squelch = 40;
    r.auxSetting = 0;
    r.userFreqMode = false;
    r.muted = true;
    return r;
}

// Returns the file's bytes unchanged, CR LF included. If the file cannot be opened it returns
// "<missing>" instead of an empty string, so a test that expects an emptied file still fails when
// the file is gone.
std::string Slurp(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// A failing ASSERT_TRUE inside this void helper only returns from the helper; the test goes on and
// fails later on the contents it expected.
void Spit(const QString &path, const std::string &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// Builds limits for every address 1..64 by pushing plain ints, so ReceiverLimits must be
// constructible from an address alone. A record is then never skipped for a missing receiver, and
// only the file's own checks decide.
const std::vector<ReceiverLimits> AllAddresses = [] {
    std::vector<ReceiverLimits> v;
    for (int a = 1; a <= 64; ++a)
        v.push_back(a);
    return v;
}();

} // namespace

// The fields are written in this order: address, quoted name, group, channel, quoted frequency
// code, quoted user frequency code, squelch, auxiliary setting, user-frequency mode, mute. The
// last two are #TRUE# or #FALSE#, and each line ends in CR LF.
TEST(KvtLine, WrittenByteForByte)
{
    EXPECT_EQ(FormatKvtLine(Mic1()), "12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n");

    KvtRecord r = Mic1();
    r.address = 3;
    r.name = "VOX   ";
    r.group = 11;
    r.channel = 16;
    r.freqCode = "0000";
    r.userFreqCode = "5A3C";
    r.squelch = 255;
    r.auxSetting = 7;
    r.userFreqMode = true;
    r.muted = false;
    EXPECT_EQ(FormatKvtLine(r), "3,\"VOX   \",11,16,\"0000\",\"5A3C\",255,7,#TRUE#,#FALSE#\r\n");
    // Texts are written as held, blanks and all; a blank name stays six blanks.
    r.name = "      ";
    // The first 11 characters are the address, a comma, a quote, six blanks, a quote and a comma;
    // the name is not trimmed.
    EXPECT_EQ(FormatKvtLine(r).substr(0, 11), "3,\"      \",");
}

// Each character that cannot be written becomes one blank, so the name keeps its byte length. For
// example, "AB\r\nCD" gives "AB  CD". `unchanged` is what TextsWriteUnchanged should report, and
// only the name with a plain comma goes out as held.
TEST(KvtLine, NamesThatWouldBreakTheLineAreWrittenSafely)
{
    const struct {
        const char *name, *written;
        bool unchanged;
    } cases[] = {
        {"A,B C ", "A,B C ", true},    // a comma inside quotes is read back as part of the name
        {"A\"B,C ", "A B,C ", false},  // a quote would end the field early
        {"AB\r\nCD", "AB  CD", false}, // a line end would start a new record
        {"\"\"\"\"\"\"", "      ", false},
        {"T\x1a\tB\x7f", "T  B ", false}, // other control characters
        // What a receiver may report but cannot be sent back: the line's
        // frame characters and bytes beyond 7-bit ASCII.
        {"A#B$C%", "A B C ", false},
        {"Caf\xe9 \xff", "Caf   ", false},
    };
    for (const auto &c : cases) {
        KvtRecord r = Mic1();
        r.name = c.name;
        const std::string line = FormatKvtLine(r);
        EXPECT_EQ(line, "12,\"" + std::string(c.written) + "\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n")
            << c.name;
        EXPECT_EQ(TextsWriteUnchanged(r), c.unchanged) << c.name;
        // Whatever the name was, the line reads back as one record with the
        // other nine fields intact.
        const LoadPlan plan = PlanSettingLoad(line + FormatKvtLine(Mic1()), {12});
        ASSERT_TRUE(plan.accepted()) << c.name << ": " << plan.refused.front().reason;
        ASSERT_EQ(plan.records.size(), 2u);
        KvtRecord expected = Mic1();
        // Read back, the written name is padded with blanks and cut to six. For example, the
        // five-byte "T  B " comes back as "T  B  ".
        expected.name = (std::string(c.written) + "      ").substr(0, 6);
        EXPECT_EQ(plan.records[0].record, expected) << c.name;
        EXPECT_EQ(plan.records[1].record, Mic1());
        EXPECT_EQ(plan.records[1].line, 2);
    }
}

// Line numbers in a plan count from 1. Receivers other than the record's own address do not matter
// to the load.
TEST(KvtLoad, ExampleLineReadsBackAsWritten)
{
    const LoadPlan plan = PlanSettingLoad("12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n", {3, 12, 40});
    ASSERT_TRUE(plan.accepted());
    ASSERT_EQ(plan.records.size(), 1u);
    EXPECT_EQ(plan.records[0].line, 1);
    EXPECT_EQ(plan.records[0].record, Mic1());
}

// The file's user frequency code 5000 differs from the frequency code. With user-frequency mode
// off, the command carries 46FA.
TEST(KvtLoad, ExampleLineSendsOneSettingsCommand)
{
    const LoadPlan plan = PlanSettingLoad("12,\"MIC 1 \",2,5,\"46FA\",\"5000\",40,0,#FALSE#,#TRUE#\r\n", {12});
    ASSERT_EQ(plan.records.size(), 1u);
    EXPECT_EQ(SettingsCommandFor(plan.records[0].record), "#0CMMIC 1 2546FA28002\r");

    // A command is built as follows: "#", the address in two hex digits, "M", the six-character
    // name, the group in one hex digit, the channel in one hex digit, the four-character code,
    // squelch and auxiliary setting in two hex digits each, one flag digit, and CR. For the first
    // case that gives #, 0C, M, "MIC 1 ", 2, 5, 46FA, 28, 00, 2. The flag digit is 2 for mute plus
    // 1 for user mode.
    const struct {
        int address, group, channel, squelch, aux;
        bool user, muted;
        const char *command;
    } cases[] = {
        {12, 2, 5, 40, 0, false, true, "#0CMMIC 1 2546FA28002\r"},
        {12, 2, 5, 40, 0, true, true, "#0CMMIC 1 25500028003\r"},  // user frequency code in user mode
        {12, 2, 5, 40, 0, true, false, "#0CMMIC 1 25500028001\r"},
        {12, 2, 5, 40, 0, false, false, "#0CMMIC 1 2546FA28000\r"},
        {64, 11, 16, 99, 255, false, false, "#40MMIC 1 B046FA63FF0\r"}, // channel 16 goes out as "0"
        {1, 15, 0, 0, 16, false, false, "#01MMIC 1 F046FA00100\r"},
    };
    // Each case changes only the numeric fields of the parsed record. Address 64 goes out as "40",
    // group 11 as "B", and squelch 99 as "63".
    for (const auto &c : cases) {
        KvtRecord r = plan.records[0].record;
        r.address = c.address;
        r.group = c.group;
        r.channel = c.channel;
        r.squelch = c.squelch;
        r.auxSetting = c.aux;
        r.userFreqMode = c.user;
        r.muted = c.muted;
        const std::string command = SettingsCommandFor(r);
        EXPECT_EQ(command, c.command);
        // The total is 1+2+1+6+1+1+4+2+2+1+1 = 22 characters, whatever the values, because every
        // field has a fixed width.
        EXPECT_EQ(command.size(), 22u);
    }
}

// Each case is a file the reader must accept, with the fields it should yield. An empty ninth
// field reads as #FALSE#, an empty squelch as 0, a name is padded or cut to six characters, and a
// lower-case code is raised to capitals.
TEST(KvtLoad, ReaderToleratesWhatTheFormatAllows)
{
    const struct {
        const char *what, *text;
        std::size_t records;
        const char *name, *freqCode;
        int channel, squelch;
        bool userFreqMode;
    } cases[] = {
        {"no line end after the last line", "12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", 1,
         "MIC 1 ", "46FA", 5, 40, false},
        {"bare LF line ends and blank lines", "\n12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\n\n  \n", 1,
         "MIC 1 ", "46FA", 5, 40, false},
        {"a record over two lines", "12,\"MIC 1 \",2,5\r\n\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n", 1, "MIC 1 ",
         "46FA", 5, 40, false},
        {"blanks around fields", " 12 , \"MIC 1 \" ,2, 5 ,\"46FA\",\"46FA\", 40,0, #TRUE# ,#TRUE#\r\n", 1,
         "MIC 1 ", "46FA", 5, 40, true},
        {"short name padded, long name cut", "12,\"AB\",2,5,\"46FA\",\"46FA\",40,0,,#TRUE#\r\n", 1, "AB    ",
         "46FA", 5, 40, false},
        {"long name cut", "12,\"ABCDEFGH\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n", 1, "ABCDEF", "46FA", 5,
         40, false},
        {"channel 16 and 0, empty squelch", "12,\"MIC 1 \",2,16,\"46FA\",\"46FA\",,0,#FALSE#,#TRUE#\r\n", 1,
         "MIC 1 ", "46FA", 16, 0, false},
        {"lower-case code in capitals", "12,\"MIC 1 \",2,5,\"46fa\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n", 1, "MIC 1 ",
         "46FA", 5, 40, false},
        {"unquoted texts", "12,MIC1,2,5,46FA,46FA,40,0,#FALSE#,#TRUE#\r\n", 1, "MIC1  ", "46FA", 5, 40, false},
        {"empty file", "", 0, "", "", 0, 0, false},
    };
    for (const auto &c : cases) {
        const LoadPlan plan = PlanSettingLoad(c.text, {12});
        // googletest builds the text after << only when the assertion fails. So refused.front() is
        // read only on a failed accept.
        ASSERT_TRUE(plan.accepted()) << c.what << ": line " << plan.refused.front().line << " "
                                     << plan.refused.front().reason;
        ASSERT_EQ(plan.records.size(), c.records) << c.what;
        if (!c.records)
            continue;
        const KvtRecord &r = plan.records[0].record;
        EXPECT_EQ(r.name, c.name) << c.what;
        EXPECT_EQ(r.freqCode, c.freqCode) << c.what;
        EXPECT_EQ(r.channel, c.channel) << c.what;
        EXPECT_EQ(r.squelch, c.squelch) << c.what;
        EXPECT_EQ(r.userFreqMode, c.userFreqMode) << c.what;
        EXPECT_EQ(plan.records[0].line, c.what == std::string("bare LF line ends and blank lines") ? 2 : 1);
    }
}

// Two records for the same address are both kept, in file order, with no merging.
TEST(KvtLoad, DuplicatesAreKeptInFileOrder)
{
    KvtRecord later = Mic1();
    later.name = "LATER ";
    const LoadPlan plan = PlanSettingLoad(FormatKvtLine(Mic1()) + FormatKvtLine(later), {12});
    ASSERT_TRUE(plan.accepted());
    ASSERT_EQ(plan.records.size(), 2u);
    EXPECT_EQ(plan.records[1].record.name, "LATER ");
}

// Each expected reason is matched as a fragment by find, so it need not be the whole message.
// Address 99999999999 is too big for an int and is still reported as out of range, not as a
// non-number. A frequency code must be four hex digits, so "G6FA" is refused like "46F".
TEST(KvtLoad, HostileLinesAreRefusedWithLineAndReason)
{
    const std::string good = "12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n";
    const struct {
        const char *line, *reason;
    } cases[] = {
        {"0,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "address 0 is outside 1..64"},
        {"65,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "address 65 is outside 1..64"},
        {"-12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "address -12 is outside 1..64"},
        {"abc,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "address \"abc\" is not a whole number"},
        {"12.5,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "address \"12.5\" is not a whole number"},
        {",\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "address (empty) is outside 1..64"},
        {"99999999999,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "address 99999999999 is outside 1..64"},
        {"12,\"MIC#1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "holds \"#\""},
        {"12,\"MIC%1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "holds \"%\""},
        {"12,\"MIC$1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "holds \"$\""},
        {"12,MI\"C 1,2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "holds \"\"\""},
        {"12,\"Mic 1 \x7f\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "holds \"\\x7F\""},
        {"12,\"Mic 1 \xe9\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "holds \"\\xE9\"; a receiver's name takes only printable 7-bit"},
        {"12,\"MI\tC1\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "holds \"\\x09\""},
        {"12,\"MI\"C1\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "text follows a closing double quote"},
        {"12,\"MIC 1 ,2,5,46FA,46FA,40,0,#FALSE#,#TRUE#", "a double quote is not closed on its line"},
        {"12,\"MIC 1 \",0,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "group 0 is outside 1..15"},
        {"12,\"MIC 1 \",16,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "group 16 is outside 0..15"},
        {"12,\"MIC 1 \",2,17,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "channel 17 is outside 0..16"},
        {"12,\"MIC 1 \",2,x,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "channel \"x\" is not a whole number"},
        {"12,\"MIC 1 \",2,5,\"46F\",\"46FA\",40,0,#FALSE#,#TRUE#", "frequency code \"46F\" is not four"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FAB\",40,0,#FALSE#,#TRUE#", "user frequency code \"46FAB\" is not four"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"\",40,0,#FALSE#,#TRUE#", "user frequency code \"\" is not four"},
        {"12,\"MIC 1 \",2,5,\"G6FA\",\"46FA\",40,0,#FALSE#,#TRUE#", "frequency code \"G6FA\" is not four"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",256,0,#FALSE#,#TRUE#", "squelch 256 is outside 0..255"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,300,#FALSE#,#TRUE#", "auxiliary setting 300 is outside 0..255"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,TRUE,#TRUE#", "user-frequency mode \"TRUE\" is not #TRUE#"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,1", "mute \"1\" is not #TRUE#"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#,", "holds 11 fields"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#", "holds 9 fields"},
    };
    for (const auto &c : cases) {
        // The bad line sits between two good ones: it alone is refused, and
        // the lines after it are still read as records.
        const LoadPlan plan = PlanSettingLoad(good + c.line + "\r\n" + good, {12});
        ASSERT_EQ(plan.refused.size(), 1u) << c.line;
        EXPECT_EQ(plan.refused[0].line, 2) << c.line;
        EXPECT_NE(plan.refused[0].reason.find(c.reason), std::string::npos)
            << c.line << " gave: " << plan.refused[0].reason;
        EXPECT_FALSE(plan.accepted());
        ASSERT_FALSE(plan.records.empty()) << c.line;
        EXPECT_EQ(plan.records.back().line, 3) << c.line;
    }
}

// Every name here is printable 7-bit text without the frame characters, so it must survive saving,
// loading and the command unchanged. In the limits string, the first digit is the number of groups
// and each following digit is the channel count of one group, so group 2 has 10 channels. The band
// starts at 4600 and spans 0x200 steps, which puts Mic1's 46FA inside it.
TEST(KvtLoad, EveryNameSaveWritesLoadsBack)
{
    // What receivers call themselves: lower case, punctuation, blanks.
    const char *names[] = {"Lead 2", "mic-a ", "a.b,c ", "x'y(z)", "~_@!&?", "[1]<2>", "      ", "Ab\\/{}"};
    std::string file;
    std::vector<ReceiverLimits> receivers;
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
        KvtRecord r = Mic1();
        r.address = i + 1;
        r.name = names[i];
        file += FormatKvtLine(r);
        receivers.push_back(LimitsFromSettings(i + 1, "8AAAAAAAAAAA", "4600", 0x200));
    }
    const LoadPlan plan = PlanSettingLoad(file, receivers);
    ASSERT_TRUE(plan.accepted()) << plan.refused.front().reason;
    ASSERT_EQ(plan.records.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(plan.records[i].record.name, names[i]);
        KvtRecord expected = Mic1();
        expected.address = static_cast<int>(i) + 1;
        expected.name = names[i];
        EXPECT_EQ(plan.records[i].record, expected);
        // Characters 4..9 of a command are the name, after "#", two address digits and "M".
        EXPECT_EQ(SettingsCommandFor(plan.records[i].record).substr(4, 6), names[i]);
    }
    // Each record's address has limits in the list, so no record is skipped.
    EXPECT_TRUE(plan.skipped.empty());
}

// Receivers 13 and 20 are not among those found. Their lines are not refused; they are skipped,
// keeping line number and address for the report.
TEST(KvtLoad, RecordsForAbsentReceiversAreSkippedAndNamed)
{
    const std::string text = "12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n"
                             "13,\"Off   \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n"
                             "40,\"MIC 4 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n"
                             "20,\"Gone  \",15,16,\"FFFF\",\"0000\",255,255,#TRUE#,#FALSE#\r\n";
    const LoadPlan plan = PlanSettingLoad(text, {12, 40});
    ASSERT_TRUE(plan.accepted()) << plan.refused.front().reason;
    ASSERT_EQ(plan.records.size(), 2u);
    EXPECT_EQ(plan.records[0].record.address, 12);
    EXPECT_EQ(plan.records[1].record.address, 40);
    ASSERT_EQ(plan.skipped.size(), 2u);
    EXPECT_EQ(plan.skipped[0].line, 2);
    EXPECT_EQ(plan.skipped[0].address, 13);
    EXPECT_EQ(plan.skipped[1].line, 4);
    // LoadReport lists the skipped lines and their addresses in file order. Its second argument
    // names receivers that did not answer, and with neither it returns an empty string.
    EXPECT_EQ(LoadReport(plan.skipped, {}),
              "Lines 2, 4 of the file were skipped: the last scan found no receiver at addresses 13, 20.");
    EXPECT_EQ(LoadReport(plan.skipped, {40}),
              "Lines 2, 4 of the file were skipped: the last scan found no receiver at addresses 13, 20.\n"
              "The receiver at address 40 did not answer its settings; its panel shows the file's values all "
              "the same.");
    EXPECT_EQ(LoadReport({}, {}), "");

    // A malformed line still stops the whole file, absent receiver or not.
    const LoadPlan bad = PlanSettingLoad(text + "13,\"Off\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#\r\n", {12, 40});
    EXPECT_FALSE(bad.accepted());
}

// Limits learnt from a scan can carry the values the receiver reported itself in squelch, group,
// channel and codes. A file value equal to one of these is accepted even outside the learnt
// limits, and it is listed in ownValues. Squelch 200 is accepted because it was reported; 201 is
// refused against 0..99.
TEST(KvtLoad, ValuesTheReceiverReportedGoBackToIt)
{
    // The receiver at 12 reported squelch 200, group 0, channel 16 in a group
    // of four and a code below its band; the limits of its scan say 8 groups,
    // group 3 of four channels, band 4600..4800.
    ReceiverLimits rx12 = LimitsFromSettings(12, "8A04AAAAAAAA", "4600", 0x200);
    rx12.squelch = 200;
    rx12.group = 3;
    rx12.channel = 16;
    rx12.codes = {"45F0", "46FA"};
    const struct {
        const char *line;
        const char *refused; // nothing: accepted
        // `own` holds the values the plan should list as reported by the receiver, in the order
        // given.
        std::vector<std::string> own;
    } cases[] = {
        {"12,\"MIC 1 \",3,0,\"45F0\",\"45F0\",200,0,#FALSE#,#FALSE#", nullptr,
         {"squelch 200", "channel 0 of group 3", "frequency code 45F0"}},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",200,0,#FALSE#,#FALSE#", nullptr, {"squelch 200"}},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"45F0\",40,0,#TRUE#,#FALSE#", nullptr, {"user frequency code 45F0"}},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", nullptr, {}},
        // Values the receiver did not report are checked as before.
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",201,0,#FALSE#,#FALSE#", "squelch 201 is outside 0..99", {}},
        {"12,\"MIC 1 \",0,5,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", "group 0 is outside 1..8", {}},
        {"12,\"MIC 1 \",2,5,\"45F1\",\"46FA\",40,0,#FALSE#,#FALSE#", "frequency code 45F1 lies outside", {}},
        // Its channel in its own group only.
        {"12,\"MIC 1 \",4,0,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", "channel 0 is outside 1..10 of group 4", {}},
    };
    for (const auto &c : cases) {
        const LoadPlan plan = PlanSettingLoad(std::string(c.line) + "\r\n", {rx12});
        if (c.refused) {
            ASSERT_EQ(plan.refused.size(), 1u) << c.line;
            EXPECT_NE(plan.refused[0].reason.find(c.refused), std::string::npos)
                << c.line << " gave: " << plan.refused[0].reason;
            continue;
        }
        ASSERT_TRUE(plan.accepted()) << c.line << " gave: " << plan.refused.front().reason;
        ASSERT_EQ(plan.records.size(), 1u);
        EXPECT_EQ(plan.records[0].ownValues, c.own) << c.line;
    }

    // A receiver that reported group 0 gets it back too.
    ReceiverLimits rx5 = LimitsFromSettings(5, "8AAAAAAAAAAA", "4600", 0x200);
    rx5.group = 0;
    const LoadPlan zero = PlanSettingLoad("5,\"A     \",0,1,\"46FA\",\"46FA\",10,0,#FALSE#,#FALSE#\r\n", {rx5});
    ASSERT_TRUE(zero.accepted()) << zero.refused.front().reason;
    // The command is address 05, name "A     ", group 0, channel 1, 46FA, squelch 10 as 0A,
    // auxiliary 00, and flag 0.
    EXPECT_EQ(SettingsCommandFor(zero.records[0].record), "#05MA     0146FA0A000\r");

    // After the load, a receiver that did not acknowledge is named with the
    // values of its own it may have refused; one that has none is named alone.
    const LoadPlan plan = PlanSettingLoad(
        "12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",200,0,#FALSE#,#FALSE#\r\n5,\"A     \",0,1,\"46FA\",\"46FA\",10,0,#FALSE#,#FALSE#\r\n",
        {rx12, rx5});
    ASSERT_TRUE(plan.accepted());
    // With the records passed, each receiver that did not answer also gets a line naming the own
    // values it may have refused. The first sentence turns plural for two addresses and keeps the
    // given order.
    EXPECT_EQ(LoadReport({}, {12, 5}, plan.records),
              "The receivers at addresses 12, 5 did not answer their settings; their panels show the file's values "
              "all the same.\nThe receiver at address 12 may refuse squelch 200, which it reported itself and the "
              "file holds.\nThe receiver at address 5 may refuse group 0, which it reported itself and the file "
              "holds.");
    // If every receiver answered, nothing is reported, even when records carry own values.
    EXPECT_EQ(LoadReport({}, {}, plan.records), "");
}

// Limits learnt for a receiver narrow the file checks for that address: group, channel within its
// group, squelch, and the band of the code that is sent.
TEST(KvtLoad, ValuesEachReceiverWouldRefuseStopTheFile)
{
    // Eight groups; group 1 has 10 channels, group 2 sixteen ("0"), group 3
    // four; band codes 4600..4800.
    const ReceiverLimits rx12 = LimitsFromSettings(12, "8A04AAAAAAAA", "4600", 0x200);
    // From "8A04...", the groups are 8, group 1 has A = 10 channels, group 2 has "0" = 16
    // channels, and group 3 has 4. The band runs from 0x4600 for 0x200 steps, so the codes
    // 4600..4800 are accepted at both ends.
    EXPECT_EQ(rx12.groups, 8);
    EXPECT_EQ(rx12.channels[1], 10);
    EXPECT_EQ(rx12.channels[2], 16);
    EXPECT_EQ(rx12.channels[3], 4);
    EXPECT_EQ(rx12.bandStart, 0x4600);
    EXPECT_EQ(rx12.bandSteps, 0x200);

    const struct {
        const char *line, *reason; // no reason: accepted
    } cases[] = {
        {"12,\"MIC 1 \",1,10,\"4600\",\"4600\",99,0,#FALSE#,#FALSE#", nullptr},
        {"12,\"MIC 1 \",8,1,\"4800\",\"4800\",0,0,#FALSE#,#FALSE#", nullptr},
        {"12,\"MIC 1 \",2,16,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", nullptr},
        {"12,\"MIC 1 \",2,0,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", nullptr},
        {"12,\"MIC 1 \",12,3,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", "group 12 is outside 1..8"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",150,0,#FALSE#,#FALSE#", "squelch 150 is outside 0..99 of the receiver at address 12"},
        {"12,\"MIC 1 \",15,5,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", "group 15 is outside 1..8"},
        {"12,\"MIC 1 \",1,11,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", "channel 11 is outside 1..10 of group 1"},
        {"12,\"MIC 1 \",3,0,\"46FA\",\"46FA\",40,0,#FALSE#,#FALSE#", "channel 0 is outside 1..4 of group 3"},
        {"12,\"MIC 1 \",2,5,\"45FF\",\"46FA\",40,0,#FALSE#,#FALSE#", "frequency code 45FF lies outside the band"},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"4801\",40,0,#TRUE#,#FALSE#", "user frequency code 4801 lies outside"},
        // Only the code that is sent must lie in the band.
        {"12,\"MIC 1 \",2,5,\"0000\",\"47ab\",40,0,#TRUE#,#FALSE#", nullptr},
        {"12,\"MIC 1 \",2,5,\"46FA\",\"FFFF\",40,0,#FALSE#,#FALSE#", nullptr},
    };
    for (const auto &c : cases) {
        const LoadPlan plan = PlanSettingLoad(std::string(c.line) + "\r\n", {rx12});
        if (!c.reason) {
            EXPECT_TRUE(plan.accepted()) << c.line << " gave: " << plan.refused.front().reason;
            continue;
        }
        ASSERT_EQ(plan.refused.size(), 1u) << c.line;
        EXPECT_NE(plan.refused[0].reason.find(c.reason), std::string::npos)
            << c.line << " gave: " << plan.refused[0].reason;
        // Limits not learnt are not checked; only the squelch is common to all.
        const LoadPlan unknown = PlanSettingLoad(std::string(c.line) + "\r\n", {12});
        EXPECT_EQ(unknown.accepted(), std::string(c.reason).find("squelch") == std::string::npos) << c.line;
    }
}

TEST(KvtLoad, EveryFaultOfEveryLineIsReported)
{
    const std::string text = "12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n"
                             "70,\"mi#\",20,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n"
                             "12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n"
                             "12,\"MIC 1 \",2,5\r\n"; // the file ends inside a record
    const LoadPlan plan = PlanSettingLoad(text, {12});
    ASSERT_EQ(plan.refused.size(), 2u);
    EXPECT_EQ(plan.refused[0].line, 2);
    EXPECT_NE(plan.refused[0].reason.find("address 70"), std::string::npos);
    EXPECT_NE(plan.refused[0].reason.find("name \"mi#\""), std::string::npos);
    EXPECT_NE(plan.refused[0].reason.find("group 20"), std::string::npos);
    EXPECT_EQ(plan.refused[1].line, 4);
    EXPECT_NE(plan.refused[1].reason.find("the file ends inside"), std::string::npos);

    // RefusalMessage says that nothing was sent and starts each refused line on a new line of its
    // own, as "line N: ".
    const std::string message = RefusalMessage(plan.refused);
    EXPECT_NE(message.find("nothing was sent"), std::string::npos);
    EXPECT_NE(message.find("\nline 2: "), std::string::npos);
    EXPECT_NE(message.find("\nline 4: "), std::string::npos);
}

TEST(KvtLoad, LineEndInsideAQuotedFieldBreaksOnlyItsOwnLines)
{
    const std::string good = "12,\"MIC 1 \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n";
    const LoadPlan plan = PlanSettingLoad(good + "12,\"MI\r\nC1\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n" + good, {12});
    ASSERT_EQ(plan.refused.size(), 2u);
    EXPECT_EQ(plan.refused[0].line, 2);
    EXPECT_EQ(plan.refused[0].reason, "a double quote is not closed on its line");
    EXPECT_EQ(plan.refused[1].line, 3);
    ASSERT_EQ(plan.records.size(), 2u);
    EXPECT_EQ(plan.records[1].line, 4);
}

TEST(KvtLoad, LongListsOfRefusalsAreShortened)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "99,\"X\",1,1,\"0000\",\"0000\",0,0,#FALSE#,#FALSE#\r\n";
    const LoadPlan plan = PlanSettingLoad(text, AllAddresses);
    EXPECT_EQ(plan.refused.size(), 100u);
    const std::string message = RefusalMessage(plan.refused, 5);
    EXPECT_NE(message.find("line 5: "), std::string::npos);
    EXPECT_EQ(message.find("line 6: "), std::string::npos);
    EXPECT_NE(message.find("and 95 more"), std::string::npos);
}

TEST(KvtFile, SaveReplacesTheFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path has no extension, and the save writes to exactly that name.
    const QString path = dir.filePath("bank"); // no extension: used as typed
    // The old contents are longer than the new ones, so a save that only overwrote in place would
    // leave a tail behind.
    Spit(path, "old contents that are longer than the new ones, much longer, really\r\n");

    KvtRecord second = Mic1();
    second.address = 40;
    // This name is five bytes. The quote, CR and LF each become a blank, so "A B  " is written and
    // "A B   " is read back.
    second.name = "A\"B\r\n";
    ASSERT_TRUE(SaveSettingFile(path.toStdString(), {Mic1(), second}).ok);
    EXPECT_EQ(Slurp(path), FormatKvtLine(Mic1()) + "40,\"A B  \",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n");
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bank"});

    // No receiver: the file is emptied.
    ASSERT_TRUE(SaveSettingFile(path.toStdString(), {}).ok);
    // Saving no records leaves an empty file rather than removing it; a missing file would read as
    // "<missing>".
    EXPECT_EQ(Slurp(path), "");

    // What was saved loads back.
    ASSERT_TRUE(SaveSettingFile(path.toStdString(), {Mic1(), second}).ok);
    std::string text;
    ASSERT_TRUE(ReadSettingFile(path.toStdString(), text).ok);
    const LoadPlan plan = PlanSettingLoad(text, {12, 40});
    ASSERT_TRUE(plan.accepted());
    ASSERT_EQ(plan.records.size(), 2u);
    EXPECT_EQ(plan.records[1].record.name, "A B   ");
}

TEST(KvtFile, FailedSaveSaysSoAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A save into a folder that does not exist must fail with an error text, not create the
    // folders.
    const FileResult missingFolder = SaveSettingFile(dir.filePath("no/such/folder/bank.kvt").toStdString(), {Mic1()});
    EXPECT_FALSE(missingFolder.ok);
    EXPECT_FALSE(missingFolder.error.empty());

    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    const QString path = locked + "/bank.kvt";
    Spit(path, "old\r\n");
    // The folder is made read-only, so no new file can be created in it. The existing bank.kvt
    // inside stays there.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    {
        QFile probe(locked + "/probe");
        // Some users, root for example, can still create files in a read-only folder. In that case
        // write permission is restored first, so the temporary folder can be removed, and the test
        // is skipped.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            GTEST_SKIP() << "this user may write into a read-only folder";
        }
    }
    const FileResult result = SaveSettingFile(path.toStdString(), {Mic1()});
    // Write permission is restored before the checks, so the temporary folder can be removed
    // whatever the outcome.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    // The old contents survive the failed save byte for byte.
    EXPECT_EQ(Slurp(path), "old\r\n");
}

TEST(KvtFile, ReadRefusesWhatIsNoSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string text = "stale";

    // A failed read clears `text`, so a caller never goes on with the contents of an earlier file.
    FileResult r = ReadSettingFile(dir.filePath("missing.kvt").toStdString(), text);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(text, "");

    // A folder's path is refused with an error that names it as a folder.
    r = ReadSettingFile(dir.path().toStdString(), text);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("folder"), std::string::npos);

    const QString big = dir.filePath("big.kvt");
    // One byte over MaxSettingFileSize is enough to be refused as too large.
    Spit(big, std::string(MaxSettingFileSize + 1, ','));
    r = ReadSettingFile(big.toStdString(), text);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("too large"), std::string::npos);

    const QString nul = dir.filePath("nul.kvt");
    // The explicit length of 50 covers the whole line. Without it, the string would stop at the
    // NUL byte.
    Spit(nul, std::string("12,\"MI\0C1\",2,5,\"46FA\",\"46FA\",40,0,#FALSE#,#TRUE#\r\n", 50));
    // Reading keeps the NUL and all 50 bytes. It is the planner that refuses the line and names
    // the byte as \x00.
    ASSERT_TRUE(ReadSettingFile(nul.toStdString(), text).ok);
    EXPECT_EQ(text.size(), 50u);
    const LoadPlan plan = PlanSettingLoad(text, {12});
    ASSERT_EQ(plan.refused.size(), 1u);
    EXPECT_NE(plan.refused[0].reason.find("\\x00"), std::string::npos);
}
