#pragma once
#include "eqdownload.h"

#include <cstdint>
#include <string>
#include <vector>

// The state of one simulated receiver: what it reports and what the commands
// change. Plain data; the message handlers (messages.h) read and change it,
// the bank file (bank.h) or a test fills it.
namespace sim {

enum class Family { K26, M4b, Legacy }; // Legacy: hex addresses, its own messages

std::string familyName(Family f); // "K26" / "M4b" / "Legacy"

enum class Antenna { Diversity, A, B };

// A level reported in the status poll: fixed (wander 0), or moving as a
// triangle wave around `base` by +-`wander`, one step per status poll of the
// receiver, so that a run of polls is the same every time.
struct Level {
    int base = 0;
    int wander = 0;
    // The value at the n-th status poll, bounded to 0..255.
    int at(std::uint64_t n) const;
};

// A transmitter on the air that a receiver tuned to `code` picks up.
struct Carrier {
    int code = 0;  // 25 kHz units
    int rfA = 0;   // raw levels at antennas A and B
    int rfB = 0;
    // Optional drift of its frequency: +-driftKHz, one swing per period.
    int driftKHz = 0;
    int driftPeriodMs = 0;
};

struct Receiver {
    Family family = Family::K26;
    int address = 1;              // 1..64
    std::string firmware = "1.20"; // "M.mm"
    std::string bandCode = "E1";  // two characters (shown by the M4b page)
    std::string name = "      ";  // exactly six characters

    // Group/channel plan: plan[g - 1][c - 1] is the frequency code of group g,
    // channel c.
    std::vector<std::vector<int>> plan;
    int group = 1;
    int channel = 1;
    int frequency = 0;            // tuned frequency, 25 kHz units
    bool userFrequency = false;   // status bit 0: tuned by frequency, not channel
    bool muted = false;           // status bit 1

    int bandStart = 0;            // 25 kHz units
    int bandSteps = 0;            // width of the band in 25 kHz steps

    // Raw readings that mean 6 dBuV (low) and 40 dBuV (high), per antenna.
    int calLowA = 0x0A, calLowB = 0x0A, calHighA = 0x5A, calHighB = 0x5A;

    int squelchMax = 0x0F;
    int squelchLevel = 0x05;
    // Raw RF threshold = base + level * step (bounded to 0..255).
    int squelchThresholdBase = 0x10;
    int squelchThresholdStep = 4;

    int eqMax = 9;                // M4b only
    int eqPreset = 0;

    Antenna antenna = Antenna::Diversity; // M4b only
    bool encryption = false;      // M4b only; status bit 5 clear when on
    bool connected = false;       // after "A1", until "A0"
    EqSlots eqSlots;              // M4b only: the downloaded equaliser words

    // The receiver's own transmitter: where it sends, and what the receiver
    // reads of it. K26: deviation, RF A, RF B, battery. M4b: audio code in
    // `deviation`, RF in `rfA` (antenna A) / `rfB` (antenna B), diversity code
    // (used in diversity mode; antenna A reports 135, antenna B 45), battery
    // code in `battery`.
    int txFrequency = 0;
    Level deviation {0x9A, 0};
    Level rfA {0x50, 0};
    Level rfB {0x48, 0};
    Level battery {20, 0};
    int diversity = 9;

    // Other transmitters this receiver alone hears (the bank's shared ones
    // are added to them), and the raw level of an empty channel.
    std::vector<Carrier> carriers;
    int noiseA = 0x04, noiseB = 0x04;

    // How long the QOR function keeps the receiver silent.
    int qorMs = 3000;
    // How long a tune takes before the receiver confirms it.
    int retuneMs = 0;

    // Legacy receivers only (legacyreceiver.h).
    std::string identity = "QOR-K9"; // six characters of the identity reply
    int aux = 0;                      // second setting after the squelch, 0..255
    int displayMode = 0;              // last display-mode broadcast digit
    int requestedBaud = 0;            // a baud-rate broadcast not yet taken up

    // Run-time state.
    std::uint64_t polls = 0;      // status polls answered (drives the wander)
    std::int64_t busyUntilMs = 0; // silent until this time (QOR, busy fault)
    bool qorPending = false;      // the QOR transfer completes when busy ends

    // --- derived -------------------------------------------------------
    // Firmware as tenths ("1.15" -> 11, "2.03" -> 20): major digit and first
    // minor digit, the precision the programs compare versions with.
    int firmwareTenths() const;
    int groupCount() const { return static_cast<int>(plan.size()); }
    int channelCount(int group) const; // 0 for a group outside the plan
    // Frequency code of group/channel, or -1 when outside the plan.
    int channelCode(int group, int channel) const;
    bool inBand(int code) const { return code >= bandStart && code <= bandStart + bandSteps; }
    // The status character of the version/status reply.
    char statusChar() const;
};

} // namespace sim
