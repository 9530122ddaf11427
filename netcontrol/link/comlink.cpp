#include "netcontrol/link/comlink.h"

#include "netcontrol/link/messages.h"

#include "platform/clock.h"

ComLink::ComLink()
    : ComLink([] { return std::make_unique<platform::SerialPort>(); })
{
}

ComLink::ComLink(DeviceFactory factory)
    : m_factory(std::move(factory))
{
}

int ComLink::ProbeComPorts()
{
    PortIndex = 0;
    ProbeFailures.clear();
    for (int n = 1; n <= HighestProbedPort; ++n) {
        const std::string name = "COM" + std::to_string(n);
        auto probe = m_factory();
        const bool ok = probe->open(name);
        probe->close();
        if (!ok) {
            if (std::string why = probe->openFailure(); !why.empty())
                ProbeFailures.push_back(std::move(why));
            continue;
        }
        PortIndex += 1;
        if (AddComPortItem)
            AddComPortItem(PortIndex, name);
        ComPortNames[static_cast<size_t>(PortIndex)] = name;
        if (PortIndex >= MaxListedPorts)
            break;
    }
    return PortIndex;
}

bool ComLink::OpenPort(const std::string &comName, int timeoutMs)
{
    CloseComPort();
    OpenFailure.clear();
    auto dev = m_factory();
    if (!dev->open(comName)) {
        OpenFailure = dev->openFailure();
        if (OpenFailure.empty())
            OpenFailure = comName + ": no such port";
        return false;
    }
    platform::LineSettings settings;
    settings.baudRate = 115200;
    settings.readTimeoutMs = timeoutMs;
    settings.writeTimeoutMs = timeoutMs;
    if (!dev->configure(settings)) {
        // A port that takes no line settings is skipped; it is closed here
        // rather than left open and unusable.
        OpenFailure = comName + ": the line settings were refused";
        dev->close();
        return false;
    }
    m_device = std::move(dev);
    m_timeoutMs = timeoutMs;
    m_portWanted = true;
    return true;
}

bool ComLink::ReopenComPort()
{
    const bool opened = OpenPort(CurrentPortName, ReopenTimeoutMs);
    m_portWanted = !CurrentPortName.empty();
    return opened;
}

void ComLink::CloseComPort()
{
    m_portWanted = false;
    if (m_device) {
        m_device->close();
        m_device.reset();
    }
}

bool ComLink::IsOpen() const
{
    return m_device && m_device->isOpen();
}

void ComLink::SendCommand()
{
    LastWriteFailed = true;
    if (!m_device)
        return;
    // Whatever waits on the line now is no answer to this command. The purge
    // comes before the write and never after it: a write returns once the
    // bytes are queued, and a thread held up for a few milliseconds between
    // the write and a second purge would throw away the start of the reply.
    // Bytes that arrive while the command goes out are told from the reply
    // by its "$" and address (ReadReply).
    m_device->purgeInput();
    if (!m_device->write(CommandBuffer))
        return;
    LastWriteFailed = false;
    m_lastCommand = CommandBuffer;
    CommandBuffer.clear();
}

void ComLink::ReadReply()
{
    if (!m_device) {
        CommandBuffer.clear();
        return;
    }
    m_device->expectReply(msg::ExpectedReplyLength(m_lastCommand));
    const std::string head = ExpectedReplyHead(m_lastCommand);
    m_lastCommand.clear();
    const std::int64_t start = platform::monotonicMs();
    for (;;) {
        std::string line;
        if (!ReadLine(start, line)) {
            CommandBuffer.clear();
            return;
        }
        if (head.empty()) {
            CommandBuffer += line;
            return;
        }
        // The answer begins at the last "$" + address of the line: whatever
        // came in front of it (the tail of an earlier reply, a reply cut
        // before its CR, noise) is dropped. A line without it is not this
        // receiver's answer (another receiver, a reply sent twice): dropped
        // too, and the reading goes on, within the same limit, for the
        // answer itself.
        const auto at = line.rfind(head);
        if (at != std::string::npos) {
            CommandBuffer = line.substr(at);
            return;
        }
    }
}

std::string ComLink::ExpectedReplyHead(const std::string &command)
{
    if (command.size() < 4 || (command[0] != '%' && command[0] != '#'))
        return {};
    const std::string address = command.substr(1, 2);
    if (address == "00")
        return {};
    return "$" + address;
}

bool ComLink::ReadLine(std::int64_t start, std::string &line)
{
    for (;;) {
        char c = 0;
        const auto r = m_device->readByte(c);
        if (r == platform::SerialDevice::ReadResult::Failed)
            return false;
        // The limit holds for the whole reply, its CR included: a CR that
        // comes after 0.3 s loses the reply even when the read that brought it
        // began in time.
        if ((platform::monotonicMs() - start) * 0.001 > 0.3)
            return false;
        if (r == platform::SerialDevice::ReadResult::Byte) {
            line += c;
            if (c == '\r')
                return true;
        }
    }
}

std::string ComLink::Exchange(const std::string &command)
{
    CommandBuffer = command;
    SendCommand();
    if (!CommandBuffer.empty())
        return {};
    ReadReply();
    return CommandBuffer;
}

bool ComLink::SendOnly(const std::string &command)
{
    CommandBuffer = command;
    SendCommand();
    return CommandBuffer.empty();
}
