// Kvt2Net's windows for the label check: one line per window.
#include "tests/labelfit/labelfit.h"

#include "netcontrol/link/receivertable.h"
#include "netcontrol/mainscreen/about.h"
#include "netcontrol/mainscreen/displayselect.h"
#include "netcontrol/mainscreen/displaymodes.h"
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/panel.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/mainscreen/splash.h"
#include "netcontrol/pages/k26page.h"
#include "netcontrol/pages/m4bpage.h"
#include "netcontrol/program.h"

#include "common/framing.h"

namespace {

// The main screen with a panel of each family showing its widest texts.
std::unique_ptr<TForm1> MainScreenForm()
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

std::unique_ptr<QWidget> MainScreen()
{
    return MainScreenForm();
}

// The name labels in each display mode, at the widest text the mode gives
// at run time: a label sizes itself to its text, so the text must still
// show whole inside the panel.
QFont NameFont(TForm1 &form)
{
    return form.Panels[1]->nameLabel->font();
}

void ShowNames(TForm1 &form, const std::string &text)
{
    for (int slot = 1; slot <= 2; ++slot)
        form.ShowName(slot, text);
}

std::unique_ptr<QWidget> GroupChannelMode()
{
    auto form = MainScreenForm();
    QStringList texts;
    for (const char *g : {"3", "10", "FF"})
        for (const char *c : {"A", "10", "FF"})
            texts << QString::fromStdString(GroupChannelLabel("0", g, c));
    texts << QString::fromStdString(GroupChannelLabel("1", "1", "1"));
    ShowNames(*form, labelfit::Widest(NameFont(*form), texts).toStdString());
    return form;
}

std::unique_ptr<QWidget> FrequencyMode()
{
    auto form = MainScreenForm();
    QStringList texts;
    // Up to the highest code below 1 GHz (999.975 MHz).
    for (const char *code : {"7F6C", "5EB0", "9C3F", "8888"})
        texts << QString::fromStdString(FrequencyLabel(code));
    Table().RxFrequency[1] = Table().RxFrequency[2] = "9C3F";
    form->ShowFrequency();
    ShowNames(*form, labelfit::Widest(NameFont(*form), texts).toStdString());
    return form;
}

std::unique_ptr<QWidget> AddressNameMode()
{
    auto form = MainScreenForm();
    QString allowed;
    for (char c = 0x20; c <= 0x7E; ++c)
        if (frame::isSafeText(std::string(1, c)))
            allowed += QLatin1Char(c);
    const std::string name = labelfit::WidestName(NameFont(*form), allowed).toStdString();
    Table().RxName[1] = Table().RxName[2] = name;
    Table().RxAddress[1] = "17";
    Table().RxAddress[2] = "64";
    form->ShowAddressName();
    const QStringList texts = {QString::fromStdString(AddressNameLabel("17", "VOCAL1")),
                               QString::fromStdString(AddressNameLabel("64", name))};
    ShowNames(*form, labelfit::Widest(NameFont(*form), texts).toStdString());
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
        {"Kvt2Net main screen, group and channel", GroupChannelMode},
        {"Kvt2Net main screen, frequency", FrequencyMode},
        {"Kvt2Net main screen, address and name", AddressNameMode},
        {"Kvt2Net K26 page", MakeDetailPage<TForm3>},
        {"Kvt2Net M4b page", MakeDetailPage<TForm7>},
    };
    return windows;
}
