// The serial class on real pseudo-terminals reached through the COM device
// folder.
#include "platform/clock.h"
#include "platform/comdir.h"
#include "platform/pty.h"
#include "platform/serialport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class DeviceFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string folder;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        ::setenv("KESTA_COM_DIR", folder.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("KESTA_COM_DIR"); }
};

} // namespace

TEST_F(DeviceFolder, OnlyEntriesLeadingToATerminalArePorts)
{
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    ASSERT_TRUE(pty.linkAs(folder, "COM3"));
    std::ofstream(folder + "/plainfile") << "not a device";
    fs::create_symlink(folder + "/plainfile", folder + "/COM4");
    fs::create_symlink(folder + "/nowhere", folder + "/COM5");
    fs::create_directory(folder + "/COM6");
    fs::create_symlink("/dev/null", folder + "/COM7"); // a device, but no terminal

    EXPECT_EQ(platform::ComDirectory::folder(), folder);
    EXPECT_EQ(platform::ComDirectory::resolve("COM3"), pty.slavePath());
    const struct { const char *name; bool exists; } cases[] = {
        {"COM3", true}, {"COM1", false}, {"COM4", false}, {"COM5", false},
        {"COM6", false}, {"COM7", false}, {"COM", false}, {"COM3/../COM3", false}, {"../COM3", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::SerialPort::probe(c.name), c.exists) << c.name;
        platform::SerialPort port;
        EXPECT_EQ(port.open(c.name), c.exists) << c.name;
        if (!c.exists) {
            EXPECT_FALSE(port.lastError().empty()) << c.name;
        }
    }
}

TEST_F(DeviceFolder, DefaultFolderIsInTheUsersConfiguration)
{
    ::unsetenv("KESTA_COM_DIR");
    const std::string f = platform::ComDirectory::folder();
    EXPECT_NE(f.find("/.config/KESTA/com"), std::string::npos) << f;
}

TEST_F(DeviceFolder, BytesCrossTheLineBothWaysUnchanged)
{
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    ASSERT_TRUE(pty.linkAs(folder, "COM2"));
    platform::SerialPort port;
    ASSERT_TRUE(port.open("COM2"));
    platform::LineSettings ls;
    ls.readTimeoutMs = 50;
    ASSERT_TRUE(port.configure(ls));

    // CR must stay CR in both directions (no terminal translation).
    ASSERT_TRUE(port.write("%07N\r"));
    char buf[16] = {};
    int got = 0;
    const auto t0 = platform::monotonicMs();
    // Generous: the bytes are there at once, but a busy machine may hold
    // this thread up.
    while (got < 5 && platform::monotonicMs() - t0 < 30000) {
        const int n = pty.read(buf + got, 16 - got, 100);
        ASSERT_GE(n, 0);
        got += n;
    }
    EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), "%07N\r");

    ASSERT_TRUE(pty.write("$07\r\n", 5));
    std::string in;
    char c;
    while (port.readByte(c) == platform::SerialDevice::ReadResult::Byte)
        in += c;
    EXPECT_EQ(in, "$07\r\n");

    // Nothing there: a read waits its time-out and reports it.
    const auto t1 = platform::monotonicMs();
    EXPECT_EQ(port.readByte(c), platform::SerialDevice::ReadResult::Timeout);
    EXPECT_GE(platform::monotonicMs() - t1, 45);

    // A purge drops what arrived and was not read.
    ASSERT_TRUE(pty.write("junk", 4));
    platform::sleepMs(30);
    EXPECT_TRUE(port.purgeInput());
    EXPECT_EQ(port.readByte(c), platform::SerialDevice::ReadResult::Timeout);
}

TEST_F(DeviceFolder, APortHeldByAnotherIsNotOpened)
{
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    ASSERT_TRUE(pty.linkAs(folder, "COM9"));
    platform::SerialPort first, second;
    ASSERT_TRUE(first.open("COM9"));
    EXPECT_FALSE(second.open("COM9"));
    EXPECT_FALSE(platform::SerialPort::probe("COM9"));
    first.close();
    EXPECT_TRUE(second.open("COM9"));
}

// Exclusive use ends with the close: the same port opens again at once, for
// an ordinary user too (root would open a port left in exclusive mode, so
// this only bites when the suite runs unprivileged, as it does in CI).
TEST_F(DeviceFolder, APortOpensAgainAfterEveryKindOfClose)
{
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    ASSERT_TRUE(pty.linkAs(folder, "COM9"));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(platform::SerialPort::probe("COM9")) << "round " << round;
        {
            platform::SerialPort port;
            ASSERT_TRUE(port.open("COM9")) << port.lastError();
            ASSERT_TRUE(port.configure({}));
        } // closed by its destructor
        platform::SerialPort again;
        ASSERT_TRUE(again.open("COM9")) << again.lastError();
        again.close();
    }
}

// A port that cannot be opened says which port and why; a port that is not
// there at all is no fault to report.
TEST_F(DeviceFolder, AFailedOpenNamesThePortAndTheReason)
{
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    ASSERT_TRUE(pty.linkAs(folder, "COM9"));
    fs::create_symlink(folder + "/nowhere", folder + "/COM5");
    fs::create_symlink("/dev/null", folder + "/COM7");
    platform::SerialPort holder;
    ASSERT_TRUE(holder.open("COM9"));

    const struct { const char *name; const char *reason; } cases[] = {
        {"COM9", "in use"},
        {"COM5", "leads nowhere"},
        {"COM7", "not a serial device"},
        {"COM2", ""}, // absent
    };
    for (const auto &c : cases) {
        platform::SerialPort port;
        EXPECT_FALSE(port.open(c.name)) << c.name;
        const std::string why = port.openFailure();
        if (*c.reason == 0) {
            EXPECT_EQ(why, "") << c.name;
            continue;
        }
        EXPECT_EQ(why.rfind(std::string(c.name) + ": ", 0), 0u) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    platform::SerialPort port;
    holder.close();
    EXPECT_TRUE(port.open("COM9"));
    EXPECT_EQ(port.openFailure(), "");
}

TEST_F(DeviceFolder, HangUpFailsReadsAndWritesWithoutBlocking)
{
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    ASSERT_TRUE(pty.linkAs(folder, "COM8"));
    platform::SerialPort port;
    ASSERT_TRUE(port.open("COM8"));
    platform::LineSettings ls;
    ls.readTimeoutMs = 200;
    ASSERT_TRUE(port.configure(ls));
    pty.hangUp();

    const auto t0 = platform::monotonicMs();
    char c;
    platform::SerialDevice::ReadResult r = platform::SerialDevice::ReadResult::Timeout;
    // At most one time-out may pass before the hang-up is seen.
    for (int i = 0; i < 3 && r != platform::SerialDevice::ReadResult::Failed; ++i)
        r = port.readByte(c);
    EXPECT_EQ(r, platform::SerialDevice::ReadResult::Failed);
    bool wrote = true;
    for (int i = 0; i < 3 && wrote; ++i)
        wrote = port.write("%01N\r");
    EXPECT_FALSE(wrote);
    EXPECT_LT(platform::monotonicMs() - t0, 1500);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
