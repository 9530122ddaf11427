// Kvt2Net's windows for the label check: one line per window.
#include "tests/labelfit/labelfit.h"

#include "netcontrol/link/receivertable.h"
#include "netcontrol/mainscreen/about.h"
#include "netcontrol/mainscreen/displayselect.h"
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/mainscreen/splash.h"
#include "netcontrol/pages/k26page.h"
#include "netcontrol/pages/m4bpage.h"
#include "netcontrol/program.h"

namespace {

// The main screen with a panel of each family showing its widest texts.
std::unique_ptr<QWidget> MainScreen()
{
    auto form = std::make_unique<TForm1>();
    Table().ReceiverCount = 2;
    Table().RxAddress[1] = "01";
    Table().RxAddress[2] = "64";
    form->BuildPanel(1, "K26");
    form->BuildPanel(2, "M4b");
    form->ShowName(1, "01 VOCAL1");
    form->ShowName(2, "64 PASTOR");
    form->ShowK26Levels(1, {127, 100, 100, "OFF", true});
    form->ShowK26Levels(1, {127, 100, 100, "100%", false});
    form->ShowM4bLevels(2, {6, 150, "D", 5});
    form->ShowScreen1();
    return form;
}

template <typename Page> std::unique_ptr<QWidget> MakeDetailPage()
{
    return std::make_unique<Page>(Link(), Table());
}

} // namespace

const std::vector<labelfit::WindowCase> &labelfit::Windows()
{
    static const std::vector<WindowCase> windows = {
        {"Kvt2Net About", [] { return std::make_unique<TForm5>(); }},
        {"Kvt2Net splash", [] { return std::make_unique<TForm2>(); }},
        {"Kvt2Net scan progress", [] { return std::make_unique<TForm4>(); }},
        {"Kvt2Net Display Select", [] { return std::make_unique<TForm6>(); }},
        {"Kvt2Net main screen", MainScreen},
        {"Kvt2Net K26 page", MakeDetailPage<TForm3>},
        {"Kvt2Net M4b page", MakeDetailPage<TForm7>},
    };
    return windows;
}
