// The run-mode loop: four tests a pass, each reading RunMode afresh, and a
// wait for messages when nothing went on the line.
#include "legacy/line/module1.h"
#include "legacy/mainscreen/runloop.h"
#include "tests/legacy/scripteddevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kvt;

namespace {
struct Steps {
    std::string trace;
    Steps()
    {
        ResetModule1(std::make_unique<ScriptedDevice>());
        for (int mode = 1; mode <= 4; ++mode)
            SetRunModeStep(mode, [this, mode] { trace += std::to_string(mode); });
    }
    ~Steps()
    {
        for (int mode = 1; mode <= 4; ++mode)
            SetRunModeStep(mode, {});
    }
};
} // namespace

TEST(RunLoop, EachTestReadsRunModeAfresh)
{
    const struct {
        int start;
        int changeInStep; // the step of this mode sets `to`
        int to;
        const char *trace;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, "1"},
        {1, 1, 3, "13"},   // a higher mode runs in the same pass
        {2, 2, 4, "24"},
        {3, 3, 1, "3"},    // a lower mode ends the pass's work
        {2, 2, 3, "23"},
        {1, 1, 2, "12"},
    };
    for (const auto &c : cases) {
        Steps s;
        module1().RunMode = c.start;
        if (c.changeInStep)
            SetRunModeStep(c.changeInStep, [&s, &c] {
                s.trace += std::to_string(c.changeInStep);
                module1().RunMode = c.to;
            });
        RunSteps();
        EXPECT_EQ(s.trace, c.trace) << "from " << c.start;
    }
}

TEST(RunLoop, IdleLoopWaitsForMessagesAndReactsAtOnce)
{
    Steps s;
    module1().RunMode = RunIdle;
    ClearEndRequest();
    QElapsedTimer t;
    t.start();
    qint64 handledAt = -1;
    QTimer::singleShot(200, [&] {
        handledAt = t.elapsed();
        EndProgram(3);
    });
    EXPECT_EQ(RunLoop(), 3);
    EXPECT_GE(handledAt, 190);
    EXPECT_LT(t.elapsed() - handledAt, 50) << "the loop ends right after the handler";
    EXPECT_TRUE(s.trace.empty());
    ClearEndRequest();
}

TEST(RunLoop, EveryHandlerRunsInsideTheLoopsMessageProcessing)
{
    Steps s;
    module1().RunMode = RunMainPoll;
    ClearEndRequest();
    int passes = 0;
    SetRunModeStep(1, [&] {
        ++passes;
        s.trace += "1";
    });
    // A handler changes the mode between passes; the next pass follows it.
    QTimer::singleShot(0, [&] { module1().RunMode = RunSpectrum; });
    QTimer::singleShot(150, [] { EndProgram(0); });
    RunLoop();
    EXPECT_GE(passes, 1);
    EXPECT_NE(s.trace.find("13"), std::string::npos) << s.trace;
    EXPECT_EQ(s.trace.find("31"), std::string::npos) << s.trace;
    ClearEndRequest();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
