#include "legacy/page/pageexchanges.h"

#include "legacy/page/pagenumbers.h"
#include "legacy/page/pagesettings.h"

namespace kvtpage {

std::string GroupChannelCommand(const std::string &addrHex, int group, int channel)
{
    return "#" + addrHex + "D" + GroupChannelDigits(group, channel) + "\r";
}
std::string TuneCommand(const std::string &addrHex, const std::string &code) { return "#" + addrHex + "K" + code + "\r"; }
std::string MuteCommand(const std::string &addrHex, bool mute) { return "#" + addrHex + (mute ? "B1\r" : "B0\r"); }
std::string NameCommand(const std::string &addrHex, const std::string &name6) { return "#" + addrHex + "C" + name6 + "\r"; }
std::string AddressQuery(const std::string &addrHex) { return "%" + addrHex + "L\r"; }
std::string AddressCommand(const std::string &oldHex, const std::string &newHex)
{
    return "#" + oldHex + "L" + newHex + "\r";
}
std::string DetailCloseCommand(const std::string &addrHex) { return "#" + addrHex + "NS\r"; }
std::string StatusPoll(const std::string &addrHex) { return "%" + addrHex + "N\r"; }
std::string ScanStepCommand(const std::string &addrHex, const std::string &code)
{
    return "#" + addrHex + "E" + code + "\r";
}

namespace {
bool isHexCode(std::string_view code)
{
    if (code.size() != 4)
        return false;
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
} // namespace

bool PageExchanges::exchange(const std::string &command, int length, int timeoutMs)
{
    m_reply.clear();
    return m_line.SendAndReceive(command, length, m_reply, timeoutMs);
}

bool PageExchanges::GroupChannel(int group, int channel)
{
    bool answered = exchange(GroupChannelCommand(m_addrHex, group, channel), 8, 250);
    // The new channel's frequency code comes back; a reply without one is
    // no answer the page can use.
    const std::string code(Field(m_reply, 4, 4));
    answered = answered && isHexCode(code);
    if (answered) {
        m_record.Group = group;
        m_record.Channel = channel;
        m_record.UserFreqMode = false;
        m_record.FreqCode = code;
    }
    m_line.Delay(50);
    return answered;
}

bool PageExchanges::Tune(const std::string &code, int timeoutMs)
{
    if (!exchange(TuneCommand(m_addrHex, code), 4, timeoutMs))
        return false;
    m_record.UserFreqCode = code;
    m_record.UserFreqMode = true;
    return true;
}

bool PageExchanges::Squelch(int squelch)
{
    if (!exchange(SquelchCommand(m_addrHex, squelch), 4, 250))
        return false;
    m_record.Squelch = squelch;
    return true;
}

bool PageExchanges::ToggleMute()
{
    const bool mute = !m_record.Muted;
    if (!exchange(MuteCommand(m_addrHex, mute), 4, 250))
        return false;
    m_record.Muted = mute;
    return true;
}

bool PageExchanges::Name(const std::string &name6)
{
    if (!exchange(NameCommand(m_addrHex, name6), 4, 250))
        return false;
    m_record.Name = name6;
    return true;
}

bool PageExchanges::AddressAnswers(const std::string &addrHex) { return exchange(AddressQuery(addrHex), 4, 250); }

bool PageExchanges::ChangeAddress(int address, const std::string &newHex)
{
    exchange(AddressCommand(m_addrHex, newHex), 4, 250);
    if (!AddressAnswers(newHex))
        return false;
    m_record.Address = address;
    m_addrHex = newHex;
    return true;
}

void PageExchanges::Close() { exchange(DetailCloseCommand(m_addrHex), 4, 250); }

std::optional<StatusFields> PageExchanges::Poll()
{
    if (!exchange(StatusPoll(m_addrHex), 12, 250))
        return std::nullopt;
    return DecodeStatus(m_reply);
}

std::optional<StatusFields> PageExchanges::ScanStep(const std::string &code)
{
    if (!exchange(ScanStepCommand(m_addrHex, code), 12, 250))
        return std::nullopt;
    m_record.UserFreqMode = true;
    m_record.UserFreqCode = code;
    return DecodeStatus(m_reply);
}

} // namespace kvtpage
