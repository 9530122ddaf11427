#include "netcontrol/pages/eqhandover.h"

#include "netcontrol/link/comlink.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/messagechannel.h"

const char *const EqToolHandOver::WindowCaption = "Lumorin.Net";
const char *const EqToolHandOver::ProgramName = "Lumorin";

EqToolHandOver::EqToolHandOver(ComLink &link) : m_link(link)
{
    startTool = [this] {
        qint64 pid = 0;
        const bool started = platform::startSiblingProgram(QString::fromLatin1(ProgramName), &pid);
        m_pid = pid;
        return started;
    };
    toolProcessRunning = [this] { return platform::programRunning(m_pid); };
    toolWindowExists = [] { return platform::MessageChannel::windowExists(QString::fromLatin1(WindowCaption)); };
    postAddress = [](long long address) {
        return platform::MessageChannel::postMessage(QString::fromLatin1(WindowCaption), WM_RECEIVER_ADDRESS, 0,
                                                     address);
    };
}

void EqToolHandOver::Start()
{
    if (m_active)
        return;
    // The tool needs the port for its download.
    m_active = true;
    m_windowSeen = false;
    m_reopenTries = 0;
    m_pid = 0;
    m_link.CloseComPort();
    if (hidePage)
        hidePage();
    platform::sleepMs(10);
    m_startedMs = platform::monotonicMs();
    if (!startTool || !startTool()) {
        // Nothing will take the line: take it back now rather than at the
        // first watch tick, and say why nothing happened.
        m_link.ReopenComPort();
        Finish(true);
        if (showMessage)
            showMessage(std::string("Can't start ") + ProgramName + ": it is missing beside Kvt2Net or not executable");
        return;
    }
    platform::sleepMs(10);
    m_watching = true;
    if (startWatch)
        startWatch();
}

void EqToolHandOver::Watch(int address)
{
    if (!m_watching)
        return;
    if (m_reopenTries == 0 && toolWindowExists && toolWindowExists()) {
        m_windowSeen = true;
        if (postAddress)
            postAddress(address);
        return;
    }
    if (m_reopenTries == 0 && !m_windowSeen) {
        const bool starting = toolProcessRunning && toolProcessRunning()
                              && platform::monotonicMs() - m_startedMs < startupLimitMs;
        if (starting)
            return;
    }
    // The tool is gone. It may still be letting go of the port: a port that
    // does not open yet is tried again at the next ticks.
    if (!m_link.ReopenComPort() && ++m_reopenTries < ReopenTicks)
        return;
    if (!m_link.IsOpen()) {
        // Said while the hand-over still holds the line: the page's own poll
        // would otherwise find its receiver silent behind this box and put a
        // second box on top of it.
        if (m_watching) {
            m_watching = false;
            if (stopWatch)
                stopWatch();
        }
        if (showMessage)
            showMessage("Can't open " + m_link.CurrentPortName + " again: " + m_link.OpenFailure);
    }
    Finish(true);
}

void EqToolHandOver::Abandon()
{
    if (!m_active)
        return;
    if (!(toolWindowExists && toolWindowExists()))
        m_link.ReopenComPort();
    Finish(false);
}

void EqToolHandOver::Finish(bool show)
{
    m_active = false;
    if (m_watching) {
        m_watching = false;
        if (stopWatch)
            stopWatch();
    }
    platform::sleepMs(10);
    if (show && showPage)
        showPage();
}
