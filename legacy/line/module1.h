#pragma once
#include "leveltable.h"
#include "legacyline.h"
#include "receiverrecord.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The legacy program's program-wide state, shared by all its forms. One
// instance, reached through module1(); a test may replace the line's device
// with ResetModule1.
namespace kvt {

// What each pass of the run-mode loop does.
enum RunModes : int {
    RunIdle = 0,        // only window messages
    RunMainPoll = 1,    // frmMain.ReadAllAD
    RunDetailPoll = 2,  // frmMore.ReadOneAD
    RunSpectrum = 3,    // frmMore.ScanFreq
    RunRecorder = 4,    // frmMore.RFRecorder
};

constexpr int MaxPanels = 64;

struct Module1 {
    int RunMode = RunIdle;
    bool QorRunning = false;
    int CommPort = 2;
    int Retry = 2;
    int Baudrate = 115200;
    int TvType = 4;
    std::array<bool, 9> PortAvailable {}; // entries 1..8 (COM1..COM8)
    LevelTableType LevelTable {};
    std::vector<ReceiverRecord> ReceiverTable;
    int ReceiverCount = 0;
    int PanelCount = 0;
    int CurrentPanel = 0;

    // The serial control of the hidden form (frmX.MSComm1).
    std::unique_ptr<LegacyLine> MSComm1;

    // Depth of the scans and poll passes now processing window messages
    // inside them. While it is above 0, commands that would start a scan or
    // end the program are refused: an exchange in progress must finish first.
    int LongOperationDepth = 0;
    bool Busy() const { return LongOperationDepth > 0; }
};

Module1 &module1();
// Fresh state around a line on the given device (a real port when none).
void ResetModule1(std::unique_ptr<platform::SerialDevice> device = {});

// The one exchange routine, on the program's line with its Retry.
bool SendAndReceive(const std::string &command, int replyLength, std::string &reply, int timeoutMs,
                    const HexFields &hexFields = {});

// Marks a scan or poll pass that processes window messages; ends with scope.
class LongOperation {
public:
    LongOperation() { ++module1().LongOperationDepth; }
    ~LongOperation() { --module1().LongOperationDepth; }
    LongOperation(const LongOperation &) = delete;
    LongOperation &operator=(const LongOperation &) = delete;
};

} // namespace kvt
