#include "runloop.h"

#include "frmmain.h"
#include "frmsplash.h"
#include "legacy/line/module1.h"
#include "legacy/line/preferences.h"

#include "platform/instancelock.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <array>
#include <cstdio>

namespace kvt {

namespace {
std::array<std::function<void()>, 5> &steps()
{
    static std::array<std::function<void()>, 5> s;
    return s;
}
bool g_end = false;
int g_code = 0;
} // namespace

void SetRunModeStep(int mode, std::function<void()> step)
{
    if (mode >= 1 && mode <= 4)
        steps()[static_cast<size_t>(mode)] = std::move(step);
}

void RunSteps()
{
    // Four separate tests, each reading RunMode afresh: a step that leaves
    // a higher mode set is followed by that mode's step in the same pass.
    for (int mode = 1; mode <= 4; ++mode) {
        if (g_end)
            return;
        if (module1().RunMode == mode && steps()[static_cast<size_t>(mode)])
            steps()[static_cast<size_t>(mode)]();
    }
}

int RunLoop()
{
    while (!g_end) {
        const long long before = module1().MSComm1->exchangeCount();
        RunSteps();
        if (g_end)
            break;
        if (module1().MSComm1->exchangeCount() != before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            continue;
        }
        // Nothing went on the line this pass: wait for a message. While a
        // step is due, look again after a short while all the same.
        QTimer wake;
        if (module1().RunMode != RunIdle) {
            wake.setSingleShot(true);
            wake.start(100);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return g_code;
}

void EndProgram(int code)
{
    g_end = true;
    g_code = code;
}

bool EndRequested()
{
    return g_end;
}

void ClearEndRequest()
{
    g_end = false;
    g_code = 0;
}

int Main()
{
    g_end = false;
    // 1. A second start ends at once, showing nothing.
    static platform::InstanceLock lock("KESTA_KVT");
    if (!lock.tryAcquire()) {
        // No lock to be had (no private folder, a full disk): refuse rather
        // than share it with other users, and say why and what to do.
        if (!lock.error().empty()) {
            QString why = QString::fromStdString(lock.error()) + QStringLiteral(" KVT does not start.");
            const std::string advice = lock.advice();
            if (!advice.empty())
                why += QLatin1Char(' ') + QString::fromStdString(advice);
            std::fprintf(stderr, "%s\n", qPrintable(why));
            QMessageBox::critical(nullptr, QStringLiteral("Vandrel"), why);
        }
        return 0;
    }
    // 2. Level table (module1() builds it with the state).
    Module1 &m = module1();
    // 3.-5. Preferences.
    ReadPreferences();
    // 6. Ports.
    if (!ProbePorts()) {
        QMessageBox::information(nullptr, QStringLiteral("Vandrel"), QString::fromLatin1(NoPortMessage));
        return 0;
    }
    // 7. Splash.
    auto *splash = new frmSplash;
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    // 8.
    m.RunMode = RunIdle;
    m.QorRunning = false;
    // 9. Main screen: loading (with the start-up scan) first, then shown.
    auto *main = new frmMain;
    main->setAttribute(Qt::WA_DeleteOnClose, false);
    main->Form_Load();
    if (!g_end)
        main->show();
    // 10.
    splash->close();
    delete splash;
    // 11.
    const int code = RunLoop();
    delete main;
    m.MSComm1->close();
    return code;
}

} // namespace kvt
