#pragma once
#include <functional>

// The program's one loop. Each pass runs the step of the current RunMode
// (1 main poll, 2 detail poll, 3 spectrum point, 4 RF recorder), testing
// RunMode afresh before each, then processes the pending window messages;
// every handler runs inside that processing. A pass that put nothing on
// the line waits for the next message instead of spinning.
namespace kvt {

// Installs the step of a run mode 1..4 (the main screen installs 1; the
// detail page installs 2, 3 and 4). An empty step clears it.
void SetRunModeStep(int mode, std::function<void()> step);

// One pass of the loop (without the wait for messages).
void RunSteps();
// Passes until EndProgram; returns its exit code.
int RunLoop();
// Ends the loop after the current handler returns (the program ends).
void EndProgram(int code = 0);
bool EndRequested();
// Forgets an EndProgram (a test or benchmark that runs the loop again).
void ClearEndRequest();

// The program's entry: instance test, preferences, port probe, splash,
// main screen, loop. Returns the process's exit code.
int Main();

} // namespace kvt
