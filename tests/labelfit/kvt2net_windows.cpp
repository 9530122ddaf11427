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
#include "netcontrol/pages/pagelevels.h"
#include "netcontrol/pages/rfmonitor.h"
#include "netcontrol/pages/settingscontrols.h"
#include "netcontrol/pages/spectrum.h"
#include "netcontrol/pages/spectrumtrace.h"
#include "netcontrol/program.h"

#include "common/framing.h"
#include "common/tvchannel.h"

#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <functional>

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

// The splash as it first shows. Its timers start with it: the first one
// opens the main screen and starts the scan for ports (whose "Can't Open
// COM Port" box would wait for a click), so they are stopped before the
// window is shown, however long the check takes to get there.
std::unique_ptr<QWidget> Splash()
{
    auto splash = std::make_unique<TForm2>();
    splash->Timer1->stop();
    splash->Timer2->stop();
    return splash;
}

template <typename Page> std::unique_ptr<QWidget> MakeDetailPage()
{
    return std::make_unique<Page>(Link(), Table());
}

// The texts the pages' read-outs take at run time, each label at its widest.
QStringList Texts(const std::function<std::string(int)> &text, int first, int last, int step = 1)
{
    QStringList out;
    for (int i = first; i <= last; i += step)
        out << QString::fromStdString(text(i));
    return out;
}

void SetWidest(QLabel *label, const QStringList &texts, const QString &suffix = {})
{
    if (label)
        label->setText(labelfit::Widest(label->font(), texts) + suffix);
}

// Frequencies of the receivers' bands, below 1 GHz.
QStringList MHzTexts()
{
    return Texts([](int kHz) { return MHzText(kHz); }, 470000, 999975, 25 * 37);
}

QStringList TvTexts()
{
    QStringList out;
    for (int region = 1; region <= 6; ++region)
        for (long kHz = 470000; kHz <= 960000; kHz += 1000)
            if (const auto t = tvchannel::ChannelText(tvchannel::Variant::Network, region, kHz))
                out << QString::fromStdString(*t);
    return out;
}

void WidestSpectrumAndMonitor(SpectrumTab *spectrum, MonitorTab *monitor)
{
    const QStringList dbm = Texts([](int y) { return spectrum::DbmText(y); }, 0, 155);
    const QStringList uv = Texts([](int y) { return spectrum::UvText(y); }, 0, 155);
    const QStringList elapsed = Texts([](int s) { return spectrum::ElapsedText(1000LL * s); }, 0, 86399, 7);
    SetWidest(spectrum->MarkerMHz, MHzTexts(), QStringLiteral("MHZ"));
    SetWidest(spectrum->MarkerUv, uv);
    SetWidest(spectrum->MarkerDbm, dbm);
    SetWidest(spectrum->ElapsedLabel, elapsed);
    for (QLabel *l : {monitor->UvA, monitor->UvB})
        SetWidest(l, uv);
    for (QLabel *l : {monitor->DbmA, monitor->DbmB})
        SetWidest(l, dbm);
    SetWidest(monitor->ElapsedLabel, elapsed);
}

// The page with `tab` in front (a hidden tab's labels are not checked).
std::unique_ptr<QWidget> K26PageReadouts(int tab)
{
    auto page = std::make_unique<TForm3>(Link(), Table());
    SetWidest(page->StaticText26, {"100%", "80%", "40%", "10%", "OFF"});
    SetWidest(page->StaticText39,
              Texts([](int tenths) { return pagelevels::K26SquelchText(tenths / 10.0f); }, -200, 1000));
    SetWidest(page->StaticText40, MHzTexts());
    SetWidest(page->StaticText41, MHzTexts(), QStringLiteral("MHZ"));
    WidestSpectrumAndMonitor(page->Spectrum, page->Monitor);
    page->PageControl1->setCurrentIndex(tab);
    return page;
}

std::unique_ptr<QWidget> M4bPageReadouts(int tab)
{
    auto page = std::make_unique<TForm7>(Link(), Table());
    SetWidest(page->StaticText28, Texts([](int a) { return frame::decimalAddress(a); }, 1, 64));
    for (QLabel *l : {page->StaticText31, page->StaticText32})
        SetWidest(l, Texts([](int n) { return std::to_string(n); }, 0, 255) << QStringLiteral("**"));
    SetWidest(page->StaticText35, TvTexts());
    for (QLabel *l : {page->StaticText38, page->StaticText39, page->StaticText58})
        SetWidest(l, MHzTexts());
    SetWidest(page->StaticText59, MHzTexts(), QStringLiteral("MHZ"));
    SetWidest(page->StaticText43, {"1.20", "2.05", "9.99"});
    SetWidest(page->StaticText42, Texts([](int c) { return frame::hex(c, 2); }, 0, 255));
    SetWidest(page->StaticText23, Texts([](int c) { return frame::hex(c, 2); }, 0, 255));
    // The capsule model of every preset shipped beside the program, the
    // widest one shown last.
    QStringList capsules;
    for (int n = 0; n <= 8; ++n) {
        page->OpenEqPreset(n);
        capsules << page->StaticText90->text();
    }
    page->OpenEqPreset(static_cast<int>(capsules.indexOf(labelfit::Widest(page->StaticText90->font(), capsules))));
    WidestSpectrumAndMonitor(page->Spectrum, page->Monitor);
    page->PageControl1->setCurrentIndex(tab);
    return page;
}

} // namespace

const std::vector<labelfit::WindowCase> &labelfit::Windows()
{
    static const std::vector<WindowCase> windows = {
        {"Kvt2Net About", [] { return std::make_unique<TForm5>(); }, true},
        {"Kvt2Net splash", Splash, true},
        {"Kvt2Net scan progress", [] { return std::make_unique<TForm4>(); }, true},
        {"Kvt2Net Display Select", [] { return std::make_unique<TForm6>(); }, true},
        {"Kvt2Net main screen", MainScreen, true},
        {"Kvt2Net main screen, group and channel", GroupChannelMode, true},
        {"Kvt2Net main screen, frequency", FrequencyMode, true},
        {"Kvt2Net main screen, address and name", AddressNameMode, true},
        {"Kvt2Net K26 page", MakeDetailPage<TForm3>, true},
        {"Kvt2Net M4b page", MakeDetailPage<TForm7>, true},
        {"Kvt2Net K26 page, widest read-outs, spectrum", [] { return K26PageReadouts(0); }, true},
        {"Kvt2Net K26 page, widest read-outs, RF monitor", [] { return K26PageReadouts(1); }, true},
        {"Kvt2Net M4b page, widest read-outs, spectrum", [] { return M4bPageReadouts(0); }, true},
        {"Kvt2Net M4b page, widest read-outs, RF monitor", [] { return M4bPageReadouts(1); }, true},
        {"Kvt2Net M4b page, widest read-outs, microphone EQ", [] { return M4bPageReadouts(2); }, true},
    };
    return windows;
}
