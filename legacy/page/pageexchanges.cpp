/*
 * Sends each detail-page command through the shared line and keeps the latest reply in one buffer,
 * which is cleared before every send. Each command is addressed by the page's AddrHex, converted
 * when the command is built, so an address change applies from the next exchange on. A setting
 * reaches the receiver record only after the line reports an answer. Poll and ScanStep decode the
 * 12-character status reply instead of writing a setting.
 */
#include "legacy/page/pageexchanges.h"

#include "legacy/page/pagenumbers.h"
#include "legacy/page/pagesettings.h"
#include "legacy/line/hexcodes.h"

namespace kvtpage {

namespace msg = kvt::msg;

bool PageExchanges::exchange(const std::string &command, int length, int timeoutMs)
{
    // Cleared before each send so the buffer holds only what this exchange writes.
    m_reply.clear();
    return m_line.SendAndReceive(command, length, m_reply, timeoutMs);
}

bool PageExchanges::exchange(const std::optional<std::string> &command, int length, int timeoutMs)
{
    if (!command) {
        m_reply.clear();
        return false;
    }
    return exchange(*command, length, timeoutMs);
}

int PageExchanges::addressOf(const std::string &addrHex) { return kvt::HexToDec(addrHex); }
int PageExchanges::addr() const { return addressOf(m_addrHex); }

bool PageExchanges::GroupChannel(int group, int channel)
{
    bool answered = exchange(msg::GroupChannelCommand(addr(), group, channel), 8, 250);
    // The new channel's frequency code comes back; a reply without one is
    // no answer the page can use.
    const std::string code(Field(m_reply, 4, 4));
    // Field takes reply characters 5..8. A reply shorter than 8 characters gives a short code, so
    // it counts as no answer even when the line reported one.
    answered = answered && code.size() == 4 && kvt::IsHexText(code);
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
    if (!exchange(msg::TuneCommand(addr(), kvt::HexToDec(code)), 4, timeoutMs))
        return false;
    m_record.UserFreqCode = code;
    m_record.UserFreqMode = true;
    return true;
}

bool PageExchanges::Squelch(int squelch)
{
    if (!exchange(msg::SquelchCommand(addr(), squelch), 4, 250))
        return false;
    m_record.Squelch = squelch;
    return true;
}

bool PageExchanges::ToggleMute()
{
    // The new state comes from the record. A silent receiver leaves the record unchanged, so the
    // next press tries the same toggle again.
    const bool mute = !m_record.Muted;
    if (!exchange(msg::MuteCommand(addr(), mute), 4, 250))
        return false;
    m_record.Muted = mute;
    return true;
}

bool PageExchanges::Name(const std::string &name6)
{
    if (!exchange(msg::NameCommand(addr(), name6), 4, 250))
        return false;
    m_record.Name = name6;
    return true;
}

bool PageExchanges::AddressAnswers(const std::string &addrHex) { return exchange(msg::AddressQuery(addressOf(addrHex)), 4, 250); }

bool PageExchanges::ChangeAddress(int address, const std::string &newHex)
{
    // The move's own reply is ignored. Success is judged only by a query at the new address.
    exchange(msg::AddressCommand(addr(), addressOf(newHex)), 4, 250);
    if (!AddressAnswers(newHex))
        return false;
    m_record.Address = address;
    m_addrHex = newHex;
    return true;
}

void PageExchanges::Close() { exchange(msg::DetailCloseCommand(addr()), 4, 250); }

std::optional<StatusFields> PageExchanges::Poll()
{
    if (!exchange(msg::StatusPoll(addr()), 12, 250))
        return std::nullopt;
    return DecodeStatus(m_reply);
}

std::optional<StatusFields> PageExchanges::ScanStep(const std::string &code)
{
    if (!exchange(msg::ScanStepCommand(addr(), kvt::HexToDec(code)), 12, 250))
        return std::nullopt;
    m_record.UserFreqMode = true;
    m_record.UserFreqCode = code;
    return DecodeStatus(m_reply);
}

} // namespace kvtpage
