#pragma once
#include "module1.h"

#include <functional>
#include <string>

// The receiver scan and the readers of identity and version, on the
// program's line and table. The scan dialog and the panels are reached only
// through the hooks, so a test runs a scan without a window.
namespace kvt {

struct ScanHooks {
    std::function<void(int commPort)> begin;      // show the dialog for this port
    std::function<void(int address)> progress;    // address 1..64 about to be asked
    std::function<void()> processEvents;          // after each address
    std::function<bool()> skipRequested;          // "SKIP" was clicked
    std::function<bool()> abandon;                // the program ends: stop, no port more
    std::function<void()> end;                    // unload the dialog
    std::function<void(int commPort)> saveCommPort; // receivers were found here
};

// " 1%", " 50%", " 100%": the progress text of an address.
std::string ScanProgressText(int address);
// "Checking Connected Receivers --> COM2"
std::string ScanPortText(int commPort);

// Scans addresses 1..64 on the open port; true when any receiver answered.
// Sets RunMode 1 with receivers, 0 without.
bool DetectReceivers(ScanHooks &hooks);

// Auto Detect without its panels: sets up and opens the port, scans it, and
// when nothing answers there scans every other present port in turn.
// True when some port gave receivers.
bool AutoDetectReceivers(ScanHooks &hooks);

// Reconnect and the click on an offline name ask the current port again;
// when the port was closed because the line was lost, it is opened again
// first. Empty when the line can be asked (open, or closed for another
// reason, which they leave as it is); otherwise the message that says the
// port cannot be opened, and nothing must go out.
std::string ReopenLostLine();

// "COM3 cannot be opened: the port is not there."
std::string PortCannotOpenText(int commPort, const std::string &why);

// Brings the offline receiver of entry i back: three connect commands, one
// settings query (true when it answered and the entry was refilled), then
// identity and version whatever the answer.
bool ReactivateReceiver(int i);

void ReadIdentity(int i);
void ReadVersion(int i);

} // namespace kvt
