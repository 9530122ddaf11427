#include "netcontrol/pages/eqhandover.h"

#include "netcontrol/link/comlink.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/messagechannel.h"

const char *const EqToolHandOver::WindowCaption = "Lumorin.Net";
const char *const EqToolHandOver::ProgramName = "Lumorin";

EqToolHandOver::EqToolHandOver(ComLink &link) : m_link(link)
{
    startTool = [] { return platform::startSiblingProgram(QString::fromLatin1(ProgramName)); };
    toolWindowExists = [] { return platform::MessageChannel::windowExists(QString::fromLatin1(WindowCaption)); };
    postAddress = [](long long address) {
        return platform::MessageChannel::postMessage(QString::fromLatin1(WindowCaption), WM_RECEIVER_ADDRESS, 0,
                                                     address);
    };
}

void EqToolHandOver::Start()
{
    // The tool needs the port for its download.
    m_link.CloseComPort();
    if (hidePage)
        hidePage();
    platform::sleepMs(10);
    if (!startTool || !startTool()) {
        // Nothing will take the line: take it back now rather than at the
        // first watch tick, and say why nothing happened.
        TakeBack();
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
    if (toolWindowExists && toolWindowExists()) {
        if (postAddress)
            postAddress(address);
        return;
    }
    m_watching = false;
    if (stopWatch)
        stopWatch();
    TakeBack();
}

void EqToolHandOver::TakeBack()
{
    m_link.ReopenComPort();
    platform::sleepMs(10);
    if (showPage)
        showPage();
}
