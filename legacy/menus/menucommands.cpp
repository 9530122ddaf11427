/*
 * Carries out the menu commands on the global module1() state and the serial line. It builds label
 * texts from receiver entries, sends display-mode, settings and baud-rate commands through
 * SendAndReceive, and copies the receiver table to and from the settings-file types. It also
 * writes the baud rate and TV region to the preferences. Every walk over the table clamps
 * ReceiverCount to the table's size, so a count below zero reads nothing and a count above the
 * size stops at the table's end.
 */
#include "menucommands.h"

#include "legacy/line/hexcodes.h"
#include "legacy/line/legacymessages.h"
#include "legacy/line/preferences.h"
#include "legacy/menus/displaylabels.h"

#include <algorithm>

namespace kvt {

std::optional<std::string> DisplayModeLabel(int mode, const ReceiverRecord &r)
{
    switch (mode) {
    case ModeGroupChannel: return GroupChannelText(r.Group, r.Channel, r.UserFreqMode);
    // In user-frequency mode the label shows the user's code, otherwise the receiver's own code;
    // either one goes through HexToDec to give the number that FrequencyText takes.
    case ModeFrequency: return FrequencyText(HexToDec(r.UserFreqMode ? r.UserFreqCode : r.FreqCode));
    case ModeSquelch: return SquelchText(r.Squelch);
    case ModeAddressName: return AddressNameText(r.Address, r.Name);
    case ModeAddress: return AddressText(r.Address);
    default: return std::nullopt;
    }
}

bool SendDisplayModeCommand(int mode)
{
    const char digit = DisplayModeDigit(mode);
    if (!digit)
        return false;
    // Subtracting '0' turns the digit back into the number 0, 1, 2, 4 or 5 that DisplayModeCommand
    // takes.
    const auto command = msg::DisplayModeCommand(digit - '0');
    if (!command)
        return false;
    std::string reply;
    return SendAndReceive(*command, 0, reply, msg::DisplayModeTimeout);
}

std::vector<KvtRecord> SettingRecords()
{
    const Module1 &m = module1();
    std::vector<KvtRecord> out;
    const int count = std::clamp(m.ReceiverCount, 0, static_cast<int>(m.ReceiverTable.size()));
    for (int i = 0; i < count; ++i) {
        const ReceiverRecord &r = m.ReceiverTable[static_cast<std::size_t>(i)];
        KvtRecord k;
        k.address = r.Address;
        k.name = r.Name;
        k.group = r.Group;
        k.channel = r.Channel;
        k.freqCode = r.FreqCode;
        k.userFreqCode = r.UserFreqCode;
        k.squelch = r.Squelch;
        k.auxSetting = r.AuxSetting;
        k.userFreqMode = r.UserFreqMode;
        k.muted = r.Muted;
        out.push_back(std::move(k));
    }
    return out;
}

std::vector<ReceiverLimits> FoundReceivers()
{
    const Module1 &m = module1();
    std::vector<ReceiverLimits> out;
    const int count = std::clamp(m.ReceiverCount, 0, static_cast<int>(m.ReceiverTable.size()));
    for (int i = 0; i < count; ++i) {
        const ReceiverRecord &r = m.ReceiverTable[static_cast<std::size_t>(i)];
        ReceiverLimits l = LimitsFromSettings(r.Address, r.GroupChannelLimits, r.BandStartCode, r.BandSteps);
        // What the receiver reported (or was sent since) goes back to it.
        l.squelch = r.Squelch;
        l.group = r.Group;
        // A stored channel of 0 is passed on as 16; any other channel goes back unchanged.
        l.channel = r.Channel == 0 ? 16 : r.Channel;
        l.codes = {r.FreqCode, r.UserFreqCode};
        out.push_back(std::move(l));
    }
    return out;
}

LoadOutcome ApplySettingLoad(const LoadPlan &plan, const std::function<void(int index)> &refresh)
{
    LoadOutcome outcome;
    if (!plan.accepted())
        return outcome;
    Module1 &m = module1();
    const int count = std::clamp(m.ReceiverCount, 0, static_cast<int>(m.ReceiverTable.size()));
    for (const LoadedRecord &loaded : plan.records) {
        const KvtRecord &k = loaded.record;
        int j = 0;
        // Only the first entry with the record's address is updated; later entries with the same
        // address are never reached.
        while (j < count && m.ReceiverTable[static_cast<std::size_t>(j)].Address != k.address)
            ++j;
        if (j == count)
            continue; // the plan was checked against this table; kept for safety
        ReceiverRecord &r = m.ReceiverTable[static_cast<std::size_t>(j)];
        // The entry changes before the command goes out, so a receiver that fails to answer still
        // holds the file's values, is listed in applied and is refreshed.
        r.Name = k.name;
        r.Group = k.group;
        r.Channel = k.channel;
        r.FreqCode = k.freqCode;
        r.UserFreqCode = k.userFreqCode;
        r.Squelch = k.squelch;
        r.AuxSetting = k.auxSetting;
        r.UserFreqMode = k.userFreqMode;
        r.Muted = k.muted;
        std::string reply;
        if (!SendAndReceive(SettingsCommandFor(k), msg::AckLength, reply, msg::CommandTimeout)) {
            // A closed port (a line lost before or during the exchange) is
            // no receiver that failed to answer.
            std::vector<int> &list = m.MSComm1->lastStatus() == ExchangeStatus::PortClosed ? outcome.unwritten
                                                                                             : outcome.unanswered;
            // Each address appears at most once in either list.
            if (std::find(list.begin(), list.end(), k.address) == list.end())
                list.push_back(k.address);
        }
        outcome.applied.push_back(j);
        if (refresh)
            refresh(j);
    }
    if (!outcome.unwritten.empty()) {
        const LegacyLine &line = *m.MSComm1;
        const std::string port = "COM" + std::to_string(line.commPort());
        outcome.unwrittenWhy =
            line.lineLost() ? "the line on " + port + " was lost and the port is closed" : port + " is not open";
    }
    return outcome;
}

BaudChangeResult ChangeLineBaudRate(const std::optional<std::string> &answer, BaudChangeSteps ui)
{
    BaudChangeSteps steps = std::move(ui);
    // broadcast and reopen always come from here and replace whatever ui held; a rate with no
    // command means nothing is written and the result is NotSent.
    steps.broadcast = [](int rate) {
        const auto command = msg::BaudRateCommand(rate);
        if (!command)
            return false;
        std::string reply;
        return SendAndReceive(*command, 0, reply, msg::BaudRateTimeout);
    };
    steps.reopen = [](int rate, std::string &error) {
        if (module1().MSComm1->reopenAt(rate))
            return true;
        error = "COM" + std::to_string(module1().MSComm1->commPort()) + " could not be opened at " +
                std::to_string(rate) + " baud";
        return false;
    };
    // ui.keep is moved aside and wrapped, so the program's rate, the line's rate and the
    // preference are set first, and the caption callback runs last, only when one was given.
    auto caption = std::move(steps.keep);
    steps.keep = [caption](int rate) {
        module1().Baudrate = rate;
        module1().MSComm1->setBaudrate(rate);
        preferences().write("MSComm", "Baudrate", std::to_string(rate));
        if (caption)
            caption(rate);
    };
    return ChangeBaudRate(answer, steps);
}

void StoreTvType(int tvType)
{
    module1().TvType = tvType;
    preferences().write("Function", "TVtype", std::to_string(tvType));
}

} // namespace kvt
