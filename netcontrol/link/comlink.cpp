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
    return true;
}

bool ComLink::ReopenComPort()
{
    return OpenPort(CurrentPortName, ReopenTimeoutMs);
}

void ComLink::CloseComPort()
{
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
    if (!m_device)
        return;
    m_device->purgeInput();
    if (!m_device->write(CommandBuffer))
        return;
    // Whatever arrived while the command went out is not its answer.
    m_device->purgeInput();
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
        ReadLine(start);
        if (head.empty() || CommandBuffer.empty() || CommandBuffer.compare(0, head.size(), head) == 0)
            return;
        // Not this receiver's answer: the tail of an earlier reply, a reply
        // sent twice or another receiver talking. It is dropped and the
        // reading goes on, within the same limit, for the answer itself.
        CommandBuffer.clear();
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

void ComLink::ReadLine(std::int64_t start)
{
    for (;;) {
        char c = 0;
        const auto r = m_device->readByte(c);
        if (r == platform::SerialDevice::ReadResult::Failed) {
            CommandBuffer.clear();
            return;
        }
        // The limit holds for the whole reply, its CR included: a CR that
        // comes after 0.3 s loses the reply even when the read that brought it
        // began in time.
        const bool late = (platform::monotonicMs() - start) * 0.001 > 0.3;
        if (r == platform::SerialDevice::ReadResult::Byte && !late) {
            CommandBuffer += c;
            if (c == '\r')
                return;
        }
        if (late) {
            CommandBuffer.clear();
            return;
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
