/*
 * Decodes a fixed-length settings reply into a receiver record, all or nothing.
 */
#include "receiverrecord.h"

#include "common/framing.h"
#include "hexcodes.h"
#include "legacymessages.h"

namespace kvt {

bool ParseSettingsReply(const std::string &reply, ReceiverRecord &record)
{
    // Length, the leading '$' and every listed hex field are checked before anything is written.
    if (static_cast<int>(reply.size()) != msg::SettingsReplyLength || reply[0] != '$')
        return false;
    for (const auto &[pos, width] : msg::SettingsReplyFields())
        if (!IsHexText(frame::field(reply, pos, width)))
            return false;
    // Changes go to a copy that is assigned back only at the end. Fields the reply does not carry
    // come through unchanged from that copy.
    ReceiverRecord r = record;
    r.Name = frame::field(reply, 4, 6);
    r.Group = HexToDec(frame::field(reply, 10, 1));
    r.Channel = HexToDec(frame::field(reply, 11, 1));
    if (r.Channel == 0)
        r.Channel = 16;
    r.FreqCode = frame::field(reply, 12, 4);
    r.UserFreqCode = r.FreqCode;
    r.Squelch = HexToDec(frame::field(reply, 16, 2));
    r.AuxSetting = HexToDec(frame::field(reply, 18, 2));
    r.GroupChannelLimits = frame::field(reply, 20, 12);
    r.BandStartCode = frame::field(reply, 32, 4);
    r.BandSteps = HexToDec(frame::field(reply, 36, 4));
    const int flags = HexToDec(frame::field(reply, 40, 1));
    // flags values of 2 and up mute, and odd values select user-frequency mode. For example, 3
    // gives both and 1 gives user mode only.
    r.Muted = flags >= 2;
    r.UserFreqMode = (flags % 2) == 1;
    record = r;
    return true;
}

} // namespace kvt
