#pragma once
#include "netcontrol/link/messages.h"
#include "netcontrol/pages/pagelevels.h"
#include "netcontrol/link/receivertable.h"

#include <optional>
#include <string>

// The settings controls and level poll of a detail page, without a window:
// every exchange with the page's receiver and every decision the page makes
// from a reply. The page windows call these and copy the results onto their
// controls.
//
// Frequencies are whole kHz inside; texts in MHz ("810.000", C locale, no
// thousands separator) only at the edge.

enum class PageFamily { K26, M4b };

// --- frequency texts ------------------------------------------------------

// A frequency text in MHz as whole kHz: digits with at most one ".", an
// optional leading "-"; digits beyond the third decimal are cut off.
// Nothing for a text that is not such a number.
std::optional<long> KHzFromMHzText(const std::string &text);
// "810.000"
std::string MHzText(long kHz);

// Enter in the frequency box.
struct FrequencyEntry {
    enum Kind { Restore, NotANumber, OutOfRange, Tune } kind = Restore;
    long kHz = 0; // Tune: the frequency cut down to the 25 kHz grid
};
FrequencyEntry EnterFrequency(const std::string &boxText, long bandStartKHz, long bandStopKHz);

// A step down or up from the box's frequency; past one end of the band it
// lands on the other end. Nothing when the box holds no number.
std::optional<long> SteppedFrequency(const std::string &boxText, int stepKHz, bool up, long bandStartKHz,
                                     long bandStopKHz);

// --- group and channel ----------------------------------------------------

// Group down from 1 gives the group count; up past the count gives 1.
int NextGroup(int group, int groupCount, bool up);
// Channel down from 1 (or below) gives the limit; up past the limit gives 1.
int NextChannel(int channel, int limit, bool up);

// The K26 family's own numbering from firmware 1.6: groups of the lower half
// show as group + 10, those of the upper half as group + 11 with their
// channels counted on from the channels per group.
struct GroupChannel {
    int group = 0;
    int channel = 0;
};
GroupChannel RenumberK26(int group, int channel, int groupCount, int perGroup);

// --- name -----------------------------------------------------------------

// The name box's key filter: letters (made upper case), digits, blank, "*",
// "+", "-", "/", Backspace and Enter pass; 0 for a discarded key.
char NameKey(char key);
// The frequency box's key filter: digits, Backspace, "." and Enter pass.
char FrequencyKey(char key);
// Exactly six characters, each one that NameKey lets through (upper case).
bool IsValidName(const std::string &name);

// --- the page's receiver ----------------------------------------------------

class DetailPage {
public:
    DetailPage(PageFamily family, ComLink &link, ReceiverTable &table);

    PageFamily family() const { return m_family; }
    ReceiverTable &table() { return m_table; }
    const ReceiverTable &table() const { return m_table; }
    ComLink &link() { return m_link; }
    bool IsK26() const { return m_family == PageFamily::K26; }

    // Fixed by the opening; every command of the page goes to Address.
    int DetailSlot = 0;
    std::string Address;

    long BandStartKHz = 0;
    long BandStopKHz = 0;
    // The frequency that the box shows when nothing is being typed.
    std::string FrequencyText;
    // The receiver runs on a user-set frequency: group and channel show "**".
    bool UserFrequency = false;

    pagelevels::Levels PageLevels {};
    int MeasuredY = 155;
    // The M4b page's encryption state (true = on) and EQ preset texts.
    bool EncryptionOn = false;
    std::string EqMaxText, EqPresetText;
    // K26 signal-drop counting.
    pagelevels::DropCounter Drops;

    // New group/channel form: K26 from firmware 1.2, M4b from 2.0. Renumbered
    // display: K26 from 1.6. A version text that is no number throws.
    bool NewFormat() const;
    bool Renumbered() const;

    // The group and channel boxes' texts ("**" on a user-set frequency);
    // throws ConversionError for a group, channel or count that is not hex.
    std::string GroupBoxText() const;
    std::string ChannelBoxText() const;

    // --- exchanges (each one command, its reply awaited) ---------------
    // One status poll; PageLevels follow an accepted reply.
    bool ReadLevels();

    enum class Outcome { Confirmed, NotConfirmed, Refused };

    // Tunes, then one level poll. The receiver table learns the frequency
    // only when the receiver confirmed the tune.
    struct Tune {
        Outcome outcome = Outcome::Refused;
        bool levelsRead = false;
    };
    Tune TuneAndMeasure(long kHz);

    // Frequency box Enter and the step buttons: a confirmed tune makes the
    // frequency the page's FrequencyText and marks the user-set frequency.
    struct FrequencyChange {
        FrequencyEntry::Kind kind = FrequencyEntry::Restore;
        Tune tune;
    };
    FrequencyChange EnterFrequencyText(const std::string &boxText);
    FrequencyChange StepFrequency(const std::string &boxText, int stepKHz, bool up);

    // Group/channel buttons. Committed (texts, receiver table, frequency) on
    // the receiver's reply only; in the new form a group command that went
    // out is followed, 50 ms later, by a group limits query whatever the
    // reply. Throws ConversionError for texts that are not hex.
    Outcome GroupStep(bool up);
    Outcome ChannelStep(bool up);

    // New-form readers of the page.
    bool ReadGroupChannel();
    bool ReadGroupLimits();

    // Sends a name (the box text padded to six); Refused when it is not six
    // allowed characters. The receiver is asked for its name afterwards in
    // every case but Refused.
    Outcome SendName(const std::string &boxText);

    bool ReadSquelch();
    void SendSquelchLevel();
    // One level down / up; false when nothing was sent (at the limit).
    bool SquelchDown();
    bool SquelchUp();

    // Mute toggle; NotConfirmed when the receiver did not answer.
    Outcome ToggleMute();

    // M4b: antenna mode; true on the receiver's echo.
    bool SetAntenna(msg::Antenna mode);
    // M4b: encryption command and QOR start (no reply is read).
    void SendEncryption(bool on);
    void SendQorStart();
    // M4b: asks the receiver for its status and compares its encryption bit
    // with `on`; EncryptionOn follows the receiver when it answers.
    Outcome ConfirmEncryption(bool on);
    bool ReadEqPreset();

private:
    Outcome SendGroupChannel(int group, int channel);

    PageFamily m_family;
    // The last group/channel command went out on the line.
    bool m_groupChannelSent = false;
    ComLink &m_link;
    ReceiverTable &m_table;
};
