#pragma once
#include "messages.h"
#include "receiver.h"

#include <stdexcept>
#include <string>
#include <vector>

// A bank of receivers on one line, built in code or read from a bank file.
//
// Bank file format (text, one setting per line, "#" or ";" starts a comment
// line, blank lines ignored, keys case-insensitive, values as below):
//
//   [air]                         optional; transmitters every receiver hears
//   carrier = 606.500 0x70 0x68   MHz, raw RF A, raw RF B (B defaults to A);
//             ... drift 150 30    optional: the frequency swings +-150 kHz
//               around it, once every 30 s (triangle wave). A receiver
//               tuned within 12.5 kHz of a carrier hears it at full level.
//
//   [receiver 03]                 one section per receiver, decimal address 1..64
//   family    = K26               K26, M4b or legacy (required)
//   firmware  = 1.15              M.mm (required); picks the reply forms
//   name      = VOCAL1            up to six characters, padded with blanks; no
//               control characters, and no # % $ but in a legacy receiver's
//               name (which may hold any byte from blank up, 0xE9 too, and
//               a CR, written \r: "AB\rCDE"; \\ is a backslash, any other
//               backslash stands for itself)
//   band_code = E1                two characters (version reply)
//   band      = 798.000 822.000   band start and stop, MHz on the 25 kHz grid
//   plan      = 8 12 798.125 1875 250
//               groups, channels per group, frequency of group 1 channel 1
//               (MHz), channel step (kHz), group step (kHz)
//   group.3   = 800.000 801.250 ...  the channels of one group, MHz; replaces
//               that group of `plan` (or defines it when there is no plan;
//               groups must then run 1..N without a gap)
//   group     = 3                 current group/channel (default 1 / 1)
//   channel   = 10
//   frequency = 810.000           tuned frequency; when it is not the frequency
//               of group/channel the receiver runs on a user-set frequency
//   muted     = yes | no
//   calibration = 0x0A 0x0A 0x5A 0x5A   low A, low B, high A, high B
//   squelch   = 0x0F 0x05 0x10 4  maximum, level, threshold at level 0, threshold
//               step per level (the threshold reported is base + level * step)
//   eq        = 9 3               M4b: highest preset, current preset
//   antenna   = diversity | A | B M4b
//   encryption = on | off         M4b
//   tx        = 810.000           the own transmitter's frequency (default: the
//               tuned frequency); tuned elsewhere the receiver hears a carrier
//               of the table, or noise
//   deviation = 0x9A ~6           K26 deviation / M4b audio code (alias: audio);
//   rf_a      = 0x50 ~4           "~n" makes the value wander by +-n, one step
//   rf_b      = 0x48              per status poll (alias of rf_a: rf)
//   battery   = 20                K26 battery value / M4b battery code
//   diversity = 9                 M4b diversity code in diversity mode
//   noise     = 0x04 0x04         raw RF A/B of an empty channel
//   carrier   = 607.125 0x40 0x38 a transmitter only this receiver hears
//   qor_ms    = 3000              how long the QOR function keeps it silent
//   identity  = QOR-K9            legacy: six characters of the identity reply
//   aux       = 0x12              legacy: the setting after the squelch, 0..255
//               (a legacy receiver's squelch is the level of `squelch`:
//               0..99 as its squelch command sets it, up to 255 as its
//               settings command or the bank may leave it; its maximum
//               does not bound it)
//   retune_ms = 4                 how long a tune takes before the receiver
//               confirms it (default 0)
//
// Numbers are decimal, or hexadecimal with "0x". Every error names its line.
namespace sim {

class BankError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Bank {
    std::vector<Receiver> receivers;
    Air air;

    // Reads a bank file's text / a bank file; throws BankError.
    static Bank fromText(const std::string &text);
    static Bank fromFile(const std::string &path);

    // Adds a receiver after checking it (address free and 1..64, plan fits
    // the band and the reply forms of its firmware, ...); throws BankError.
    Bank &add(Receiver rx);

    Receiver *find(int address);
    const Receiver *find(int address) const;
};

// A receiver with everything set to a plausible value: band 606.000 ..
// 630.000 MHz, a plan that the firmware's reply forms can express, tuned to
// group 1 channel 1, its own transmitter there.
Receiver makeReceiver(Family family, int address, const std::string &firmware,
                      const std::string &name = "RX");

// Frequency code of a frequency in MHz; -1 when it is not on the 25 kHz grid.
int codeOfMHz(double mhz);

// Fills plan[g][c] = first + (c - 1) * channelStep + (g - 1) * groupStep (codes).
void makePlan(Receiver &rx, int groups, int channels, int firstCode, int channelStepCodes,
              int groupStepCodes);

// The checks of Bank::add, as a message ("" when the receiver is sound).
std::string checkReceiver(const Receiver &rx);

} // namespace sim
