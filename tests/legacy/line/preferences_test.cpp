/*
 * Checks the settings store. Stored texts are turned into comm port, retry count, baud rate and TV
 * type with fallbacks, loaded into module1, used for port probing, and a store that cannot be
 * written is reported only once. A temporary config folder is set before any test runs, so every
 * store the tests create lives there.
 */
#include "legacy/line/module1.h"
#include "legacy/line/preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvt;

namespace {
// Every settings store of this test lives in its own folder.
struct ConfigHome {
    // The QTemporaryDir deletes its folder, and every store inside it, when the program ends.
    QTemporaryDir dir;
    // On Unix, Qt looks for its settings folder under XDG_CONFIG_HOME, so pointing that variable
    // at the temporary folder moves the store there.
    ConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit()); }
};
ConfigHome &configHome()
{
    // As a function-local static, the folder is made once and lives for the whole run; the
    // unwritable-store test finds it again through configHome().dir.
    static ConfigHome home;
    return home;
}
// This namespace-scope initialiser runs before main and so before any test, which ensures the
// variable is set before the first Preferences exists. The comma drops the reference and yields
// true.
const bool homeSet = (configHome(), true);
} // namespace

TEST(Preferences, StoredTextsTakeTheirFallbacks)
{
    const struct {
        const char *text;
        int port, retry, baud, tv;
    } cases[] = {
        {"", 2, 2, 115200, 4},
        {"abc", 2, 2, 115200, 4},
        {"0", 2, 0, 115200, 0},
        {"1", 1, 1, 115200, 1},
        {"5", 5, 2, 115200, 5},
        {"6", 6, 2, 115200, 4},
        {"7", 2, 2, 115200, 4},
        {"8", 2, 2, 115200, 4},
        {"-1", 2, 2, 115200, 4},
        {" 3 ", 3, 3, 115200, 3},
        {"3.5", 2, 2, 115200, 4},
        {"x", 2, 2, 115200, 4},
        {"9600", 2, 2, 9600, 4},
        {"19200", 2, 2, 115200, 4},
        {"38400", 2, 2, 38400, 4},
        {"57600", 2, 2, 57600, 4},
        {"115200", 2, 2, 115200, 4},
        {"99999999999999999999", 2, 2, 115200, 4},
    };
    // Fallbacks: the port keeps 1..6 and otherwise becomes 2. The retry count keeps 0, 1 and 3,
    // while 5 or more becomes 2. The baud rate keeps 9600, 38400, 57600 and 115200, and anything
    // else, including 19200, becomes 115200. The TV type keeps 0..5 and otherwise becomes 4.
    // Spaces around a number are ignored, while fractions, signs and overflowing numbers take the
    // fallback.
    for (const auto &c : cases) {
        EXPECT_EQ(CommPortFromText(c.text), c.port) << '"' << c.text << '"';
        EXPECT_EQ(RetryFromText(c.text), c.retry) << '"' << c.text << '"';
        EXPECT_EQ(BaudrateFromText(c.text), c.baud) << '"' << c.text << '"';
        EXPECT_EQ(TvTypeFromText(c.text), c.tv) << '"' << c.text << '"';
    }
}

TEST(Preferences, ReadFromTheStoreWithFallbacks)
{
    Preferences &p = preferences();
    ASSERT_TRUE(p.write("MSComm", "CommPort", "6"));
    ASSERT_TRUE(p.write("MSComm", "Retry", "5"));
    ASSERT_TRUE(p.write("MSComm", "Baudrate", "38400"));
    // Module1 is reset before loading, so every value checked below comes from the store. The
    // stored retry of 5 is out of range and comes back as 2.
    ResetModule1();
    ReadPreferences();
    EXPECT_EQ(module1().CommPort, 6);
    EXPECT_EQ(module1().Retry, 2);
    EXPECT_EQ(module1().Baudrate, 38400);
    EXPECT_NE(p.fileName().find("KESTA_KVT"), std::string::npos);
}

TEST(Preferences, ProbeKeepsAPresentPortAndOtherwiseTakesTheLowest)
{
    const struct {
        int stored;
        std::vector<int> present;
        bool any;
        int port;
    } cases[] = {
        {2, {5}, true, 5},
        {2, {2, 5}, true, 2},
        {6, {3, 7, 8}, true, 3},
        {2, {8}, true, 8},
        {2, {}, false, 2},
    };
    for (const auto &c : cases) {
        ResetModule1();
        module1().CommPort = c.stored;
        // The probe reports whether port n exists. The stored port is kept if it is present,
        // otherwise the lowest present port is taken, and with none present the stored port stays
        // and the result is false. PortAvailable[1..8] records what the probe reported.
        const bool any = ProbePorts([&](int n) { return std::count(c.present.begin(), c.present.end(), n) > 0; });
        EXPECT_EQ(any, c.any);
        EXPECT_EQ(module1().CommPort, c.port);
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(module1().PortAvailable[static_cast<size_t>(n)],
                      std::count(c.present.begin(), c.present.end(), n) > 0);
    }
}

TEST(Preferences, AStoreThatCannotBeWrittenIsReportedOnce)
{
    // A plain file where the store's folder should be: nothing can be saved.
    const QString folder = configHome().dir.filePath("KESTA");
    // A folder left by an earlier test is removed so that a plain file can take its name.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        Preferences p;
        std::vector<std::string> reports;
        // Three writes fail but the sink hears only once, and that one message names the store
        // file.
        p.setFailureSink([&](const std::string &m) { reports.push_back(m); });
        EXPECT_FALSE(p.write("MSComm", "CommPort", "3"));
        EXPECT_FALSE(p.write("MSComm", "CommPort", "4"));
        EXPECT_FALSE(p.write("Function", "TVtype", "2"));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("KESTA_KVT"), std::string::npos);
    }
    // The blocking file is removed so later tests in the same run can create the folder again.
    QFile::remove(folder);
}
