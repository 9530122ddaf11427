#pragma once
#include "netcontrol/link/comlink.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

// A reply field that has no fallback value did not convert. Handlers catch it
// and show it in a message box; the handler's work ends there.
class ConversionError : public std::runtime_error {
public:
    enum class Kind { Integer, FloatingPoint };
    explicit ConversionError(const std::string &text, Kind kind = Kind::Integer)
        : std::runtime_error("'" + text + "' is not a valid "
                             + (kind == Kind::Integer ? "integer" : "floating point") + " value") {}
};

// A hex text read the way "0x" + text converts; ConversionError when it does not.
long HexOrThrow(const std::string &text);

// What a K26 panel shows after a status poll. Bar values are already
// clamped into their bars' ranges.
struct K26PanelLevels {
    int afBar = 0;      // 0..127
    int barA = 0;       // 0..100
    int barB = 0;       // 0..100
    std::string batteryText; // "100%", "80%", "40%", "10%" or "OFF"
    bool batteryOff = false; // OFF: battery label made visible, lamp hidden, RF lamp red
};

// What an M4b panel shows after a status poll.
struct M4bPanelLevels {
    int afBar = 0;       // 0..6
    int rfBar = 0;       // 0..150
    std::string modeText; // "A", "B" or "D"
    int batteryBar = 0;  // 0..5
};

// The main screen and the pages see the table's effects through this.
class ReceiverTableListener {
public:
    virtual ~ReceiverTableListener() = default;
    // The slot's name label shows `text` (address, blank, name), is made
    // visible, white on green.
    virtual void ShowName(int /*slot*/, const std::string & /*text*/) {}
    // The speaker glyph of the slot SelectedIndex (and of both pages)
    // follows the status text.
    virtual void SetSpeakerGlyph(const std::string & /*statusText*/) {}
    virtual void ShowK26Levels(int /*slot*/, const K26PanelLevels &) {}
    virtual void ShowM4bLevels(int /*slot*/, const M4bPanelLevels &) {}
    // "Error ! Check Receiver's Address" for the receiver of the slot: its
    // identity carried no calibration, or an M4b reported the diversity
    // code 55 once too often. The table has already marked the slot
    // offline; the screen shows the message naming the address and shows
    // the slot offline. The other receivers go on being polled.
    virtual void ReceiverAddressError(int /*slot*/) {}
};

// Two-point RF calibration of one antenna: raw `low` reads as 6 dBuV, raw
// `high` as 40 dBuV. A pair with high == low cannot be used (it would divide
// by zero) and counts as the unset calibration 1 / 40.
struct RfPoint {
    int low = 1;
    int high = 40;
    RfPoint usable() const { return high == low ? RfPoint {} : *this; }
};
// dBuV = k x (raw - low) + 6 with k = 34 / (high - low) in single precision.
float RfDbuv(int raw, RfPoint cal);

// Panel displays, each a pure function of the reply fields and calibration.
int K26RfBar(int raw, RfPoint cal);   // unclamped
int K26AfBar(int deviation);          // 0..127
struct BatteryView {
    std::string text;
    bool off = false;
};
BatteryView K26Battery(int value);
int M4bRfBar(int raw, RfPoint cal);   // unclamped
std::string M4bModeText(int diversityCode);

// A status reply counts only when it is the answer of the receiver asked:
// "$", that receiver's address, four fields of two hex digits each, CR, and
// nothing else (both families answer with twelve characters). Anything else
// is no answer for that try.
constexpr int StatusReplyLength = 12;
bool IsStatusReply(const std::string &reply, const std::string &address);

constexpr int ReceiverTableSize = 70;
constexpr int MaxReceivers = 64;

// What the program knows of the receivers on the line: parallel arrays by
// slot (1..64 used, in discovery order), and the values of the receiver that
// was asked last, which the pages read right after asking.
class ReceiverTable {
public:
    explicit ReceiverTable(ComLink &link);

    ComLink &link() { return m_link; }
    void setListener(ReceiverTableListener *listener) { m_listener = listener; }

    template <typename T> using Slots = std::array<T, ReceiverTableSize>;
    Slots<std::string> RxAddress, RxModel, RxName, RxGroup, RxChannel, RxFrequency, RxStatus;
    // Each receiver's firmware ("1.20") as its last version reply gave it.
    Slots<std::string> RxVersion;
    Slots<int> RxOffline {};

    int ReceiverCount = 0;
    int SelectedIndex = 0;
    std::string SelectedAddress;
    std::string ModelCodeText;
    // low A, low B, high A, high B
    std::array<int, 4> RfScale {1, 1, 40, 40};
    int IdentityErrorCount = 0;
    std::string VersionText, StatusChar, StatusText, BandCodeText;
    std::string NameText, GroupText, ChannelText, FrequencyText;
    std::string SquelchMaxText, SquelchLevelText, SquelchThresholdText;
    std::string GroupCountText, BandStartText;
    std::array<int, 17> GroupLimitTable {};
    int ScanPointCount = 0;

    RfPoint CalibrationA() const { return RfPoint {RfScale[0], RfScale[2]}; }
    RfPoint CalibrationB() const { return RfPoint {RfScale[1], RfScale[3]}; }

    // True for a slot number inside the table.
    static bool ValidSlot(int slot) { return slot >= 1 && slot <= MaxReceivers; }

    // Query routines: one exchange each; they return false and change
    // nothing when the write failed or no reply came.
    bool ReadIdentity(int slot);
    bool ReadVersionStatus(int slot);
    bool ReadName(int slot);
    // Group and channel in the form of the receiver's firmware (K26 from
    // 1.2, M4b from 2.0: two hex digits each; before: one group character
    // and the channel as one digit). RxGroup and RxChannel hold them as the
    // settings file does: one hex digit each, channel 16 as "10". False (and
    // nothing changed) for no reply or one not in the receiver's form.
    bool ReadGroupChannel(int slot);
    // True when the slot's receiver takes group/channel in two hex digits
    // each.
    bool NewGroupChannelForm(int slot) const;
    bool ReadFrequency(int slot);
    bool ReadBandStart(int slot);
    bool ReadBandSteps(int slot);         // throws ConversionError
    bool ReadGroupLimitTable(int slot);   // throws ConversionError
    bool PollReceiver(int slot);
    bool SendMuteCommand(bool mute);      // to SelectedIndex
    void SendDiversityAntenna(int slot);

    // Decodes a status reply with the decoder of ModelCodeText (nothing for
    // an unknown family). False, with nothing shown, for a reply that is not
    // a status reply of the slot's receiver (IsStatusReply).
    bool DecodeStatus(int slot, const std::string &reply);
    K26PanelLevels DecodeK26Status(const std::string &reply) const;
    // Also counts the diversity code 55 towards the identity error.
    M4bPanelLevels DecodeM4bStatus(const std::string &reply);

    // Main poll re-reading a slot: the slot's address ("" for a bad slot).
    const std::string &Address(int slot) const;

    // Restores every entry to its starting value.
    void Clear();

private:
    std::string Ask(int slot, const std::string &command);
    void AddressError(int slot);
    ComLink &m_link;
    bool m_diversityError = false; // set by DecodeM4bStatus, taken by DecodeStatus
    ReceiverTableListener m_nullListener;
    ReceiverTableListener *m_listener = &m_nullListener;
    std::string m_noAddress;
};
