// The simulator on a real pseudo-terminal, read the way a program reads a
// serial port: byte by byte up to CR.
//
// The simulator's thread is starved like everything else on a busy machine,
// so a reply the test waits for is read with a generous limit that only a
// reply that never comes reaches, and the line's timing is judged from the
// simulator's own time stamps (when it heard a command, when a reply was
// due to start) rather than from when this thread happened to read it. Only
// "nothing comes" is read with a short limit: a late byte cannot make
// nothing come.
#include "sim/simulator.h"

#include "platform/clock.h"
#include "platform/serialport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr double ByteUs = 1e7 / 115200.0; // 10 bits at 115200 baud
// How long a reply that is coming may take on a busy machine.
constexpr int ReplyWaitMs = 30000;

struct Read {
    std::string bytes;   // what came, CR included when it came
    bool complete = false; // ended by CR within the limit
    bool failed = false;   // the port reported an error
    std::int64_t elapsedUs = 0;
};

// Reads one reply: every byte up to CR, giving up after `limitMs`.
Read readReply(platform::SerialPort &port, int limitMs = ReplyWaitMs)
{
    Read r;
    const std::int64_t t0 = platform::monotonicUs();
    for (;;) {
        char c = 0;
        const auto res = port.readByte(c);
        if (res == platform::SerialPort::ReadResult::Failed) {
            r.failed = true;
            break;
        }
        if (res == platform::SerialPort::ReadResult::Byte) {
            r.bytes += c;
            if (c == '\r') {
                r.complete = true;
                break;
            }
        }
        if (platform::monotonicUs() - t0 > limitMs * 1000LL)
            break;
    }
    r.elapsedUs = platform::monotonicUs() - t0;
    return r;
}

// Reads whatever comes until `done` holds for it, or `limitMs` has passed.
template <typename Done>
std::string readUntil(platform::SerialPort &port, Done done, int limitMs = ReplyWaitMs)
{
    std::string got;
    for (const std::int64_t t0 = platform::monotonicUs(); !done(got) && platform::monotonicUs() - t0 < limitMs * 1000LL;) {
        char c;
        if (port.readByte(c) == platform::SerialPort::ReadResult::Byte)
            got += c;
    }
    return got;
}

// QProcess wants an application object.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "sim_line_test";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class Line : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("KESTA_COM_DIR", dir.path().toUtf8());
        sim = std::make_unique<sim::Simulator>(sim::Bank::fromFile(std::string(KESTA_SOURCE_DIR) + "/resources/demo.bank"));
        ASSERT_TRUE(sim->start(dir.path().toStdString(), "COM3")) << sim->error();
        ASSERT_TRUE(port.open("COM3")) << port.lastError();
        platform::LineSettings ls;
        ls.readTimeoutMs = 20;
        ASSERT_TRUE(port.configure(ls)) << port.lastError();
    }

    void TearDown() override
    {
        port.close();
        if (sim)
            sim->stop();
    }

    // Writes a command and reads its reply.
    Read exchange(const std::string &command, int limitMs = ReplyWaitMs)
    {
        port.purgeInput();
        const std::int64_t t0 = platform::monotonicUs();
        EXPECT_TRUE(port.write(command + "\r")) << command;
        Read r = readReply(port, limitMs);
        r.elapsedUs = platform::monotonicUs() - t0;
        return r;
    }

    QTemporaryDir dir;
    std::unique_ptr<sim::Simulator> sim;
    platform::SerialPort port;
};

TEST_F(Line, AnswersAndLogsBothWays)
{
    const Read a = exchange("#03A1");
    EXPECT_TRUE(a.complete);
    EXPECT_EQ(a.bytes, "$03\r");
    const Read b = exchange("%17C");
    EXPECT_EQ(b.bytes, "$17PASTOR\r");
    EXPECT_TRUE(sim->receiver(3)->connected);

    ASSERT_TRUE(sim->waitForLog(4, ReplyWaitMs));
    const auto log = sim->log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].direction, sim::LogEntry::Direction::In);
    EXPECT_EQ(log[0].bytes, "#03A1\r");
    EXPECT_EQ(log[1].direction, sim::LogEntry::Direction::Out);
    EXPECT_EQ(log[1].bytes, "$03\r");
    EXPECT_EQ(log[2].bytes, "%17C\r");
    EXPECT_EQ(log[3].bytes, "$17PASTOR\r");
    // The reply starts no sooner than the command's line time plus the
    // turnaround (3 ms) after the command.
    EXPECT_GE(log[1].timeUs - log[0].timeUs, 3000 + static_cast<std::int64_t>(6 * ByteUs));
    EXPECT_LE(log[0].timeUs, log[1].timeUs);
    EXPECT_LE(log[1].timeUs, log[2].timeUs);
    EXPECT_NE(sim::formatLogEntry(log[0]).find("<- #03A1\\r"), std::string::npos);
}

TEST_F(Line, BytesArePacedAtTheLineRate)
{
    sim->setTurnaroundUs(0);
    // A 5-byte query and its 12-byte reply: 17 bytes of 10 bits.
    for (int i = 0; i < 5; ++i) {
        const Read r = exchange("%05N");
        ASSERT_TRUE(r.complete);
        ASSERT_EQ(r.bytes.size(), 12u);
        EXPECT_GE(r.elapsedUs, static_cast<std::int64_t>(17 * ByteUs)) << i;
    }
}

TEST_F(Line, TurnaroundDelaysTheReply)
{
    sim->setTurnaroundMs(40);
    const Read r = exchange("%03E");
    EXPECT_TRUE(r.complete);
    EXPECT_GE(r.elapsedUs, 40000);
    // From the command heard to the reply's start: the turnaround and the
    // command's line time, however late the reader or the simulator woke.
    const auto log = sim->log();
    ASSERT_EQ(log.size(), 2u);
    const std::int64_t gap = log[1].timeUs - log[0].timeUs;
    EXPECT_GE(gap, 40000);
    EXPECT_LT(gap, 40000 + static_cast<std::int64_t>(5 * ByteUs) + 1000);
}

TEST_F(Line, LateReplyMissesTheReaderAndArrivesAfter)
{
    sim->addFault(sim::Fault::late(5, 350, "N", 1));
    const Read late = exchange("%05N", 300);
    EXPECT_FALSE(late.complete);
    EXPECT_TRUE(late.bytes.empty());
    // It comes all the same, 0.35 s after the command.
    const Read after = readReply(port);
    EXPECT_TRUE(after.complete);
    EXPECT_EQ(after.bytes.substr(0, 3), "$05");
    const auto log = sim->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_GE(log[1].timeUs - log[0].timeUs, 350000);
    // Used up: the next poll is on time.
    EXPECT_TRUE(exchange("%05N").complete);
}

TEST_F(Line, CutReplyNeverCompletes)
{
    sim->addFault(sim::Fault::truncated(3, "%B"));
    port.purgeInput();
    ASSERT_TRUE(port.write("%03B\r"));
    // The cut reply, and no CR behind it.
    const std::string cut = readUntil(port, [](const std::string &got) { return got.size() >= 9; });
    EXPECT_EQ(cut, "$031150E1");
    EXPECT_FALSE(readReply(port, 300).complete);
    EXPECT_TRUE(exchange("%03C").complete);
}

TEST_F(Line, SilentAddressAndStrayBytes)
{
    sim->addFault(sim::Fault::silent(22));
    EXPECT_TRUE(exchange("%22N", 300).bytes.empty());
    sim->addFault(sim::Fault::junkBefore(17, "\x7F?", "N", 1));
    EXPECT_EQ(exchange("%17N").bytes.substr(0, 5), "\x7F?$17");
    sim->sendUnsolicited("noise\r");
    const Read r = readReply(port);
    EXPECT_EQ(r.bytes, "noise\r");
}

TEST_F(Line, ChatterHoldsTheLineAfterTheReplyAndTheReceiverHearsNothing)
{
    // 05 keeps talking for 100 ms after its reply: about 1150 bytes of junk,
    // none of them "$" or CR. A command to 05 meanwhile is lost; one to 03
    // is answered once the line is free, after the last junk byte.
    sim->addFault(sim::Fault::chatter(5, 100, "N", 1));
    const Read r = exchange("%05N");
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.bytes.substr(0, 3), "$05");
    ASSERT_TRUE(port.write("%05C\r%03C\r"));
    // Up to the CR of the first reply behind the junk, and what else comes.
    std::string after = readUntil(port, [](const std::string &got) {
        return got.find('$') != std::string::npos && got.back() == '\r';
    });
    after += readReply(port, 50).bytes;
    const std::size_t reply = after.find('$');
    ASSERT_NE(reply, std::string::npos) << "03 never answered";
    EXPECT_EQ(after.substr(reply), "$03VOCAL1\r");
    const std::string junk = after.substr(0, reply);
    EXPECT_EQ(junk.find('\r'), std::string::npos);
    // 100 ms at 115200 baud, give or take the reply's own bytes.
    EXPECT_GT(junk.size(), 1000u);
    EXPECT_LT(junk.size(), 1300u);
    // Used up: 05 answers again, and nothing follows.
    const Read again = exchange("%05C");
    EXPECT_TRUE(again.complete);
    EXPECT_TRUE(readReply(port, 50).bytes.empty());
}

TEST_F(Line, DribbleAddsSingleJunkBytesBehindRepliesNeverInsideThem)
{
    // Legacy receivers at 01 and 03; 01 lets out a junk byte every 1 ms for
    // a second after its status reply, hearing and answering meanwhile (a
    // second, so that a busy machine cannot hold the next exchange past it).
    // 03's 41-byte settings reply takes longer than that step: the byte that
    // falls due while it goes out comes in the same write right behind its
    // CR, and nothing comes inside it.
    constexpr int DribbleMs = 1000;
    sim::Bank bank;
    bank.add(sim::makeReceiver(sim::Family::Legacy, 1, "2.10", "RX1"));
    bank.add(sim::makeReceiver(sim::Family::Legacy, 3, "2.10", "RX3"));
    sim::Simulator legacy(std::move(bank));
    ASSERT_TRUE(legacy.start(dir.path().toStdString(), "COM4")) << legacy.error();
    platform::SerialPort p4;
    ASSERT_TRUE(p4.open("COM4")) << p4.lastError();
    platform::LineSettings ls;
    ls.readTimeoutMs = 20;
    ASSERT_TRUE(p4.configure(ls));
    legacy.addFault(sim::Fault::dribble(1, DribbleMs, 1, "N", 1));

    ASSERT_TRUE(p4.write("%01N\r"));
    const Read status = readReply(p4);
    ASSERT_TRUE(status.complete);
    EXPECT_EQ(status.bytes.substr(0, 3), "$01");
    EXPECT_EQ(status.bytes.size(), 12u);

    ASSERT_TRUE(p4.write("%03M\r"));
    const Read settings = readReply(p4);
    ASSERT_TRUE(settings.complete);
    const std::size_t dollar = settings.bytes.find('$');
    ASSERT_NE(dollar, std::string::npos);
    const std::string before = settings.bytes.substr(0, dollar);
    EXPECT_EQ(before.find('\r'), std::string::npos);
    EXPECT_EQ(settings.bytes.substr(dollar, 3), "$03");
    EXPECT_EQ(settings.bytes.size() - dollar, 41u) << "junk inside the reply";
    // Already there when the CR is: the program finds it without waiting.
    p4.setReadTimeout(0);
    char behind = 0;
    ASSERT_EQ(p4.readByte(behind), platform::SerialPort::ReadResult::Byte);
    EXPECT_NE(behind, '$');
    EXPECT_NE(behind, '\r');

    // 01 still answers while it dribbles.
    p4.setReadTimeout(20);
    ASSERT_TRUE(p4.write("%01A\r"));
    const Read identity = readReply(p4);
    ASSERT_TRUE(identity.complete);
    EXPECT_NE(identity.bytes.find("$01"), std::string::npos);

    // Single bytes, never "$" or CR, at most one a step, and then it stops:
    // everything is read until well past the end the simulator set for it
    // (a second from the end of 01's status reply, on its own clock).
    const auto log = legacy.log();
    const auto started = std::find_if(log.begin(), log.end(), [](const sim::LogEntry &e) {
        return e.note.find("dribble") != std::string::npos && e.bytes.compare(0, 3, "$01") == 0;
    });
    ASSERT_NE(started, log.end());
    const std::int64_t endUs = started->timeUs + static_cast<std::int64_t>(started->bytes.size() * ByteUs) + DribbleMs * 1000LL;
    const std::string junk = readUntil(p4, [&](const std::string &) { return platform::monotonicUs() > endUs + 500'000; });
    EXPECT_EQ(junk.find('$'), std::string::npos);
    EXPECT_EQ(junk.find('\r'), std::string::npos);
    EXPECT_LE(junk.size(), static_cast<std::size_t>(DribbleMs));
    EXPECT_TRUE(readUntil(p4, [](const std::string &) { return false; }, 200).empty())
        << "the dribble went on past its time";
}

TEST_F(Line, BurstPutsJunkBytesWhereTheyFallInsideRepliesToo)
{
    // Legacy receivers at 01 and 03; after 01's status reply the line
    // carries a junk byte every 1 ms for 300 ms, as interference would. 03's
    // 41-byte settings reply takes longer than that step, so junk lands
    // inside it; 03 and 01 still hear and answer, and the burst ends.
    sim::Bank bank;
    bank.add(sim::makeReceiver(sim::Family::Legacy, 1, "2.10", "RX1"));
    bank.add(sim::makeReceiver(sim::Family::Legacy, 3, "2.10", "RX3"));
    sim::Simulator legacy(std::move(bank));
    ASSERT_TRUE(legacy.start(dir.path().toStdString(), "COM4")) << legacy.error();
    platform::SerialPort p4;
    ASSERT_TRUE(p4.open("COM4")) << p4.lastError();
    platform::LineSettings ls;
    ls.readTimeoutMs = 20;
    ASSERT_TRUE(p4.configure(ls));
    legacy.addFault(sim::Fault::burst(1, 300, 1, "N", 1));

    ASSERT_TRUE(p4.write("%01N\r"));
    const Read status = readReply(p4);
    ASSERT_TRUE(status.complete);
    EXPECT_EQ(status.bytes.size(), 12u) << "the burst began inside its own reply";

    // Inside 03's reply: more bytes from its "$" to its CR than it has,
    // and with the junk taken out, the reply itself.
    ASSERT_TRUE(p4.write("%03M\r"));
    std::string got;
    for (const std::int64_t t0 = platform::monotonicUs(); platform::monotonicUs() - t0 < 5'000'000;) {
        char c;
        if (p4.readByte(c) == platform::SerialPort::ReadResult::Byte)
            got += c;
        if (got.find('$') != std::string::npos && got.find('\r', got.find('$')) != std::string::npos)
            break;
    }
    const std::size_t dollar = got.find('$');
    ASSERT_NE(dollar, std::string::npos) << "03 never answered";
    const std::size_t cr = got.find('\r', dollar);
    ASSERT_NE(cr, std::string::npos);
    EXPECT_EQ(got.find('\r'), cr) << "junk holds a CR";
    const std::string span = got.substr(dollar, cr + 1 - dollar);
    EXPECT_GT(span.size(), 41u) << "no junk inside the reply";
    std::string reply; // the junk is of bytes no settings reply of RX3 holds
    std::copy_if(span.begin(), span.end(), std::back_inserter(reply),
                 [](char c) { return std::string("\x7F?\xFFxU\xAA~", 7).find(c) == std::string::npos && c != '\0'; });
    EXPECT_EQ(reply.size(), 41u) << sim::escapeBytes(span);
    EXPECT_EQ(reply.substr(0, 9), "$03RX3   ") << sim::escapeBytes(span);
    const auto log = legacy.log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const sim::LogEntry &e) {
        // 03's reply, its "$" and address perhaps apart (01's came before the burst).
        return e.direction == sim::LogEntry::Direction::Out && e.note.find("burst byte inside") != std::string::npos;
    }));

    // It ends: 300 ms of line at most, then nothing more.
    const auto gather = [&](int ms) {
        std::string out;
        for (const std::int64_t t0 = platform::monotonicUs(); platform::monotonicUs() - t0 < ms * 1000LL;) {
            char c;
            if (p4.readByte(c) == platform::SerialPort::ReadResult::Byte)
                out += c;
        }
        return out;
    };
    const std::string junk = gather(600);
    EXPECT_EQ(junk.find('$'), std::string::npos);
    EXPECT_EQ(junk.find('\r'), std::string::npos);
    EXPECT_LE(junk.size(), 300u);
    EXPECT_TRUE(gather(200).empty()) << "the burst went on past its time";
}

TEST_F(Line, NoiseRunsThroughEveryReplyUntilItStops)
{
    sim->setNoise(true);
    port.purgeInput();
    const std::int64_t t0 = platform::monotonicUs();
    ASSERT_TRUE(port.write("%05C\r"));
    // Read until the reply has gone through and more than 500 bytes came
    // (at the line rate about 45 ms; a starved simulator may take longer).
    const std::string heard = readUntil(port, [](const std::string &got) {
        const std::size_t dollar = got.find('$');
        return got.size() > 500 && dollar != std::string::npos && got.size() >= dollar + 20;
    });
    const std::int64_t tookUs = platform::monotonicUs() - t0;
    ASSERT_GT(heard.size(), 500u);
    // Paced: never faster than the line, give or take a few bytes that a
    // late wake-up sends at once.
    EXPECT_LE(static_cast<double>(heard.size()), static_cast<double>(tookUs) / ByteUs + 64) << tookUs << " us";
    // The reply's bytes are all there, but never two of them side by side.
    const std::size_t dollar = heard.find('$');
    ASSERT_NE(dollar, std::string::npos);
    EXPECT_EQ(heard.find("$05"), std::string::npos);
    EXPECT_EQ(heard[dollar + 2], '0');
    EXPECT_EQ(heard[dollar + 4], '5');
    const auto log = sim->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].note.find("noise"), std::string::npos);
    EXPECT_EQ(log[1].bytes.size(), 20u);
    // Off: once the line has been quiet a while, the reply comes clean.
    sim->setNoise(false);
    const std::int64_t offAt = platform::monotonicUs();
    while (!readReply(port, 100).bytes.empty())
        ASSERT_LT(platform::monotonicUs() - offAt, ReplyWaitMs * 1000LL) << "the noise went on";
    EXPECT_EQ(exchange("%05C").bytes, "$05GUITAR\r");
}

TEST_F(Line, TwoCommandsInOneWriteAreAnsweredInTurn)
{
    port.purgeInput();
    ASSERT_TRUE(port.write("%03C\r%05C\r"));
    EXPECT_EQ(readReply(port).bytes, "$03VOCAL1\r");
    EXPECT_EQ(readReply(port).bytes, "$05GUITAR\r");
}

TEST_F(Line, NoiseWithoutCarriageReturnIsDroppedAndTheLineRecovers)
{
    port.purgeInput();
    ASSERT_TRUE(port.write(std::string(2000, 'x') + "\r"));
    EXPECT_TRUE(readReply(port, 100).bytes.empty());
    EXPECT_EQ(exchange("%22C").bytes, "$22CHOIR \r");
    const auto log = sim->log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().bytes, "$22CHOIR \r");
}

TEST_F(Line, QorSilenceEndsAfterItsTime)
{
    sim->updateReceiver(3, [](sim::Receiver &r) { r.qorMs = 500; });
    port.purgeInput();
    ASSERT_TRUE(port.write("%03O\r"));
    ASSERT_TRUE(sim->waitForLog(1, ReplyWaitMs));
    EXPECT_TRUE(exchange("%03N", 300).bytes.empty());
    // Asked until it answers again.
    bool answered = false;
    for (const std::int64_t t0 = platform::monotonicUs(); !answered && platform::monotonicUs() - t0 < ReplyWaitMs * 1000LL;)
        answered = exchange("%03N", 300).complete;
    EXPECT_TRUE(answered);
    // On the simulator's clock (in the order of its time stamps: a reply
    // sent late is logged after a poll heard meanwhile): the QOR command has
    // no reply, no poll heard within 0.5 s of it was answered, and the first
    // one heard after that was.
    auto log = sim->log();
    std::stable_sort(log.begin(), log.end(), [](const sim::LogEntry &a, const sim::LogEntry &b) { return a.timeUs < b.timeUs; });
    ASSERT_GE(log.size(), 3u);
    ASSERT_EQ(log[0].bytes, "%03O\r");
    const std::int64_t quietUntil = log[0].timeUs + 500'000;
    ASSERT_EQ(log[1].bytes, "%03N\r");
    EXPECT_LT(log[1].timeUs, quietUntil) << "the first poll came after the silence";
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i].direction != sim::LogEntry::Direction::In)
            continue;
        const bool replied = i + 1 < log.size() && log[i + 1].direction == sim::LogEntry::Direction::Out;
        EXPECT_EQ(replied, log[i].timeUs >= quietUntil) << "poll " << i << " heard "
                                                          << (log[i].timeUs - log[0].timeUs) << " us after";
    }
}

TEST_F(Line, HangUpMakesReadsFailWithoutHanging)
{
    ASSERT_TRUE(exchange("#03A1").complete);
    sim->hangUp();
    EXPECT_TRUE(sim->isHungUp());
    const std::int64_t t0 = platform::monotonicMs();
    const bool wrote = port.write("%03N\r");
    const Read r = readReply(port, 300);
    EXPECT_TRUE(!wrote || r.failed);
    EXPECT_FALSE(r.complete);
    EXPECT_LT(platform::monotonicMs() - t0, 2000);
    // The simulator stops cleanly after a hang-up.
    sim->stop();
    EXPECT_FALSE(sim->isRunning());
}

TEST_F(Line, StopRemovesTheComEntry)
{
    const std::string link = sim->linkPath();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
    port.close();
    sim->stop();
    EXPECT_FALSE(QFileInfo(QString::fromStdString(link)).isSymLink());
}

// --- the program --------------------------------------------------------

class Program : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }
};

TEST_F(Program, ListensUntilTerminated)
{
    QTemporaryDir com;
    ASSERT_TRUE(com.isValid());
    qputenv("KESTA_COM_DIR", com.path().toUtf8());
    QProcess p;
    p.start(KESTA_SIM_EXE, {"--bank", QString(KESTA_SOURCE_DIR) + "/resources/demo.bank", "--com-dir",
                            com.path(), "--port", "COM7", "--no-pacing", "--turnaround", "1"});
    // A busy machine may take a while to start a process.
    ASSERT_TRUE(p.waitForStarted(ReplyWaitMs));
    ASSERT_TRUE(p.waitForReadyRead(ReplyWaitMs));
    const QString line = QString::fromUtf8(p.readLine()).trimmed();
    EXPECT_TRUE(line.startsWith("kesta-sim: listening on " + com.path() + "/COM7 -> /dev/")) << line.toStdString();

    {
        platform::SerialPort port;
        ASSERT_TRUE(port.open("COM7")) << port.lastError();
        ASSERT_TRUE(port.configure({}));
        ASSERT_TRUE(port.write("%22C\r"));
        const Read r = readReply(port);
        EXPECT_EQ(r.bytes, "$22CHOIR \r");
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(ReplyWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(com.path() + "/COM7").isSymLink());
}

TEST_F(Program, DribbleAndBurstSwitchesPutJunkOnTheLineAfterEachReply)
{
    // The faults a user switches on from the command line: after 22's reply,
    // single junk bytes (never "$" nor CR) for a while, then none.
    for (const QStringList &fault : {QStringList {"--dribble", "22:300:2"}, QStringList {"--burst", "22:300:1:C"},
                                     QStringList {"--burst", "22:300:1:%C"}}) {
        const std::string what = fault.join(' ').toStdString();
        QTemporaryDir com;
        ASSERT_TRUE(com.isValid());
        qputenv("KESTA_COM_DIR", com.path().toUtf8());
        QProcess p;
        p.start(KESTA_SIM_EXE, QStringList {"--bank", QString(KESTA_SOURCE_DIR) + "/resources/demo.bank",
                                            "--com-dir", com.path(), "--port", "COM7"}
                                   + fault);
        ASSERT_TRUE(p.waitForStarted(5000)) << what;
        ASSERT_TRUE(p.waitForReadyRead(5000)) << what;
        {
            platform::SerialPort port;
            ASSERT_TRUE(port.open("COM7")) << port.lastError();
            platform::LineSettings ls;
            ls.readTimeoutMs = 20;
            ASSERT_TRUE(port.configure(ls));
            ASSERT_TRUE(port.write("%22C\r"));
            const Read r = readReply(port, 5000);
            EXPECT_EQ(r.bytes, "$22CHOIR \r") << what;
            std::string junk;
            std::int64_t lastUs = platform::monotonicUs();
            // Until the line has been quiet a good while (the junk lasts
            // 300 ms of line time; a starved simulator may stretch it).
            while (platform::monotonicUs() - lastUs < 1'000'000) {
                char c;
                if (port.readByte(c) == platform::SerialPort::ReadResult::Byte) {
                    junk += c;
                    lastUs = platform::monotonicUs();
                }
            }
            EXPECT_FALSE(junk.empty()) << what;
            EXPECT_LE(junk.size(), 300u) << what;
            EXPECT_EQ(junk.find('$'), std::string::npos) << what;
            EXPECT_EQ(junk.find('\r'), std::string::npos) << what;
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(5000)) << what;
        EXPECT_EQ(p.exitCode(), 0) << what;
    }
}

TEST_F(Program, RefusesABadBankOrBadArguments)
{
    QTemporaryDir com;
    ASSERT_TRUE(com.isValid());
    const QString bank = com.path() + "/bad.bank";
    {
        QFile f(bank);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[receiver 03]\nfamily = K99\n");
    }
    struct Case {
        QStringList args;
        int exitCode;
        const char *message;
    };
    const Case table[] = {
        {{"--bank", bank, "--com-dir", com.path(), "--port", "COM3"}, 1, "line 2"},
        {{"--bank", com.path() + "/none.bank", "--com-dir", com.path(), "--port", "COM3"}, 1, "cannot open"},
        {{"--com-dir", com.path(), "--port", "COM3"}, 2, "required"},
        {{"--bank", bank, "--com-dir", com.path(), "--port", "LPT1"}, 2, "--port"},
        {{"--bank", bank, "--com-dir", com.path(), "--port", "COM3", "--turnaround", "x"}, 2, "--turnaround"},
        {{"--bank"}, 2, "--bank"},
        {{"--frobnicate"}, 2, "unknown argument"},
        {{"--bank", bank, "--com-dir", com.path(), "--port", "COM3", "--burst", "3:30"}, 2, "--burst takes"},
        {{"--bank", bank, "--com-dir", com.path(), "--port", "COM3", "--burst", "65:30:1"}, 2, "--burst takes"},
        {{"--bank", bank, "--com-dir", com.path(), "--port", "COM3", "--burst", "3:30:0"}, 2, "--burst takes"},
        {{"--bank", bank, "--com-dir", com.path(), "--port", "COM3", "--dribble", "3:x:10"}, 2, "--dribble takes"},
        {{"--bank", bank, "--com-dir", com.path(), "--port", "COM3", "--dribble", "3:1500:10:N1"}, 2,
         "--dribble takes"},
        {{"--bank", bank, "--com-dir", com.path(), "--port", "COM3", "--burst"}, 2, "--burst takes"},
    };
    for (const auto &c : table) {
        QProcess p;
        p.start(KESTA_SIM_EXE, c.args);
        ASSERT_TRUE(p.waitForFinished(ReplyWaitMs));
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
    EXPECT_FALSE(QFileInfo(com.path() + "/COM3").exists());
}

} // namespace
