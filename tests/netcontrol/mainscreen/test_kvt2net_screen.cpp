// The main screen of Kvt2Net driven headless against the simulator: start-up
// with discovery, panels and their decoding, offline and re-activation, mute,
// hit test, display modes, layouts, commands refused during a scan, exit.
#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/splash.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/mainscreen/about.h"
#include "netcontrol/mainscreen/displayselect.h"
#include "netcontrol/link/comlink.h"
#include "netcontrol/mainscreen/dialogs.h"
#include "netcontrol/mainscreen/jpegimage.h"
#include "netcontrol/mainscreen/panel.h"
#include "platform/clock.h"
#include "platform/messagechannel.h"
#include "platform/serialport.h"
#include "platform/settingsstore.h"
#include "netcontrol/program.h"
#include "tests/netcontrol/simline.h"
#include "tests/netcontrol/rescan.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Sends a mouse event of the given type to a widget at a point of it.
void Mouse(QWidget *w, QEvent::Type type, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton)
{
    // A null point means no point was given, so the event lands at the widget's centre; an
    // explicit 0,0 is treated the same way, because QPoint(0,0) is null too.
    if (at.isNull())
        at = w->rect().center();
    // The global position is derived from the local one, so handlers that read the global point
    // get a value that matches where the widget really sits on screen.
    const QPointF global = w->mapToGlobal(QPointF(at));
    // A move carries no button, either as its cause or as the held buttons. Presses, releases and
    // double-clicks report the given button both as the cause and as the held state.
    const Qt::MouseButtons buttons = type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    // sendEvent delivers the event at once, so the handler has already run and its effects
    // (selection, commands sent, pop-ups) can be checked on the very next line.
    QApplication::sendEvent(w, &e);
}

// Reads the TV entry of the program's settings store directly and returns the marker "<absent>"
// when the key is missing, so a test can tell a region that was never written from one that was.
std::string SettingsTv()
{
    platform::SettingsStore store("KVT2Net");
    return store.value("", "TV", "<absent>");
}
} // namespace

// Drives the real main window and its global forms against one simulated bank on a simulated line.
// The slots run in declaration order and share the simulator, the forms and the receiver table, so
// each test starts from whatever state the one before it left behind.
class Kvt2NetScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    // Owns the simulated line. It is reset only in cleanupTestCase, after the forms are deleted,
    // so no form outlives the line it talks to.
    std::unique_ptr<SimLine> m_line;
    // Non-owning pointer to the simulator registered on COM3 inside m_line; it stays valid for as
    // long as m_line lives.
    sim::Simulator *m_sim = nullptr;
    // Texts of every message box the program would have shown. Tests expect this list to be empty
    // wherever no error should arise.
    QStringList m_messages;
    // Counts the quit confirmations the program asks for; each one is answered with m_quitAnswer,
    // where false means cancel.
    int m_quitQuestions = 0;
    bool m_quitAnswer = false;
    // Panels is indexed by the slot number itself, which runs from 1 to 64 in these tests.
    ReceiverPanel *P(int slot) { return Form1->Panels[size_t(slot)]; }
    // Commands the simulator has logged since its last clearLog, as raw strings with their
    // carriage returns.
    std::vector<std::string> Sent() { return SimLine::sent(*m_sim); }
    // Polls one receiver synchronously, without starting Timer1. The cursor is set first because
    // Visit works on the slot the cursor holds.
    void VisitSlot(int slot)
    {
        Form1->Poll.PollCursor = slot;
        Form1->Poll.Visit();
    }
    // SKIP is clicked as soon as the scan has passed `address`.
    QTimer *SkipAfter(int address)
    {
        // The timer is parented to the fixture, so it is freed along with it even though callers
        // drop the returned pointer.
        auto *t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [t, address] {
            // ScanRunning keeps the timer from clicking outside a scan. The bar's value is the
            // address reached, so with 17 the scan gets past the receiver at 17 before SKIP cuts
            // it short.
            if (ScanRunning && Form4->ProgressBar1->value() >= address) {
                // SKIP is a label, and it is triggered here by a mouse release sent at its centre.
                Mouse(Form4->Label2, QEvent::MouseButtonRelease);
                // The timer stops after one click, so a later scan in the same test is not cut
                // short by a stale timer.
                t->stop();
            }
        });
        // The 2 ms period lets the check run between the scan's event-processing steps; a Qt timer
        // fires only while the event loop gets to run.
        t->start(2);
        return t;
    }

    // A label that sizes itself to its text shows all of it.
    static bool ShowsWholeText(const QLabel *l)
    {
        // The label's width is compared with the font's advance for its text, and its height with
        // the font's line height. For example, an advance of 80 pixels needs a label at least 80
        // wide.
        const QFontMetrics fm(l->font());
        return l->width() >= fm.horizontalAdvance(l->text()) && l->height() >= fm.height();
    }
    void checkPanelLabels()
    {
        // After start-up, slot 1 holds the K26 at 03 and slot 2 holds the M4b at 17.
        for (int s : {1, 2}) {
            const QLabel *name = P(s)->nameLabel;
            QCOMPARE(name->pos(), QPoint(5, 1));
            QVERIFY2(ShowsWholeText(name), qPrintable(name->text()));
            // Font 11 where the text fits inside the panel at that size; a
            // wider text gets a smaller font and still ends inside.
            const int right = P(s)->width() - P(s)->frameWidth();
            QVERIFY2(name->geometry().right() < right, qPrintable(name->text()));
            // A throw-away label set to point size 11 and fitted by adjustSize measures how wide
            // the name would be at full size.
            QLabel atEleven(name->text());
            QFont eleven = name->font();
            eleven.setPointSize(11);
            atEleven.setFont(eleven);
            atEleven.adjustSize();
            // The rule under test: if the name at 11 points would end within the inner edge, the
            // real label must keep size 11; otherwise it must have shrunk.
            if (name->x() + atEleven.width() <= right)
                QCOMPARE(name->font().pointSizeF(), 11.0);
            else
                QVERIFY(name->font().pointSizeF() < 11.0);
        }
        // K26 battery label: font 8 at 62,22 where its text fits; a wider
        // text stays inside the panel and off the lamps (which end at 59).
        // The mode label of an M4b panel keeps its 20 x 15 box, bold.
        const QLabel *battery = P(1)->secondLabel;
        QCOMPARE(battery->y(), 22);
        // The x position may move left from 62 down to 60 when the text needs room, but never onto
        // the lamps that end at 59.
        QVERIFY(battery->x() >= 60 && battery->x() <= 62);
        QVERIFY(battery->geometry().right() < P(1)->width() - P(1)->frameWidth());
        QVERIFY(battery->font().pointSize() <= 8);
        QVERIFY2(ShowsWholeText(battery), qPrintable(battery->text()));
        const QLabel *mode = P(2)->secondLabel;
        // An exact rectangle, unlike the battery label: the mode label never moves or resizes.
        QCOMPARE(mode->geometry(), QRect(4, 57, 20, 15));
        QCOMPARE(mode->font().pointSize(), 8);
        QVERIFY(mode->font().bold());
        // The M4b panel's fixed texts.
        QMap<QString, QPoint> texts;
        // Only direct children are taken, so labels inside nested widgets are left out. A repeated
        // text keeps the position of the last label found with it.
        for (const QLabel *l : P(2)->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            texts[l->text()] = l->pos();
        // value() gives a null point for a text not in the map, so a missing label fails the
        // compare.
        QCOMPARE(texts.value("BT"), QPoint(72, 57));
        QCOMPARE(texts.value("AF").y(), 38);
        QCOMPARE(texts.value("RF").y(), 22);
        QCOMPARE(texts.value("22"), QPoint(9, 25));
    }

    // An M4b panel's caption, its slot number until the first hit test:
    // left-aligned and whole in its box, inside the panel's frame, over no
    // other control ("BT" above it, the detail button beside it).
    static void checkM4bCaption(ReceiverPanel *p)
    {
        // Until the first hit test, the caption's text is the slot number.
        const QString number = QString::number(p->slot());
        QCOMPARE(p->caption(), number);
        QLabel *caption = nullptr;
        // The caption is found by its text. If another direct child label had the same text, the
        // last one found would win.
        for (QLabel *l : p->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->text() == number)
                caption = l;
        QVERIFY(caption);
        QVERIFY(caption->alignment() & Qt::AlignLeft);
        const QRect box = caption->geometry();
        // Where the style would draw the text: left-aligned in the contents rectangle, sized by
        // the font, then shifted into the panel's coordinates so it can be compared with the
        // label's geometry.
        const QRect text = QStyle::alignedRect(Qt::LeftToRight, caption->alignment(),
                                               QFontMetrics(caption->font()).size(0, number), caption->contentsRect())
                               .translated(caption->pos());
        QVERIFY2(box.contains(text), qPrintable(QStringLiteral("text %1,%2 %3x%4 in a box %5,%6 %7x%8")
                                                    .arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())
                                                    .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        // contentsRect leaves out the panel's frame, so a caption that overlaps the border fails
        // this check.
        QVERIFY2(p->contentsRect().contains(box), qPrintable(number));
        for (const QWidget *w : p->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // isVisibleTo(p) judges visibility relative to the panel, so the check also works for
            // the standalone, unshown panels of m4bCaptionStandsWholeBesideItsNeighbours. Hidden
            // children cover nothing and are skipped.
            if (w == caption || !w->isVisibleTo(p))
                continue;
            // Used only for the failure message: labels are named by their text, and other widgets
            // by their class name.
            const auto *l = qobject_cast<const QLabel *>(w);
            QVERIFY2(!box.intersects(w->geometry()),
                     qPrintable(QStringLiteral("the caption lies over %1 at %2,%3")
                                    .arg(l ? l->text() : QString::fromLatin1(w->metaObject()->className()))
                                    .arg(w->x())
                                    .arg(w->y())));
        }
    }

private slots:
    void initTestCase()
    {
        // Points the settings store at a temporary folder before anything reads it.
        // startupFindsTheBank then sees no stored region, and the user's own settings are left
        // alone.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // Message boxes are replaced by a recorder, so no modal dialog can block the headless run.
        Dialogs().message = [this](const QString &t) { m_messages << t; };
        // Quit confirmations are counted and answered from m_quitAnswer instead of waiting for a
        // user.
        Dialogs().askQuit = [this] {
            ++m_quitQuestions;
            return m_quitAnswer;
        };
        m_line = std::make_unique<SimLine>();
        // The two-family bank is attached under the name COM3; the start-up scan finds it there.
        m_sim = &m_line->add(TwoFamilyBank(), "COM3");
        // The scan, about and display-select forms are globals, created here ahead of Form1, which
        // startupFindsTheBank builds.
        Form4 = new TForm4();
        Form5 = new TForm5();
        Form6 = new TForm6();
    }

    void splashPicture()
    {
        // The first two bytes of the embedded picture are the JPEG start-of-image marker.
        const QByteArray jpeg = TForm2::SplashJpeg();
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        const QImage img = DecodeJpeg(jpeg);
        QCOMPARE(img.size(), QSize(568, 390));
        // A cut file gives no picture and a reason, never a crash.
        QString why;
        // The first 600 bytes make a truncated file: decoding must return a null image and fill in
        // a reason.
        QVERIFY(DecodeJpeg(jpeg.left(600), &why).isNull());
        QVERIFY(!why.isEmpty());
        // Bytes that are not a JPEG at all fail the same way, with a null image.
        QVERIFY(DecodeJpeg(QByteArray("not a jpeg"), &why).isNull());

        TForm2 splash;
        // Both timers are stopped at once, so the splash neither advances nor closes while its
        // layout is checked.
        splash.Timer1->stop();
        splash.Timer2->stop();
        QCOMPARE(splash.size(), QSize(568, 390));
        QCOMPARE(splash.Image1->pixmap().size(), QSize(568, 390));
        QCOMPARE(splash.Label1->text(), QString("2.71 WB"));
        // At 522,314, or as far left as this font needs to stay inside.
        QCOMPARE(splash.Label1->y(), 314);
        // The version label may move left of 522 when the font is wider, but it must stay inside
        // the window.
        QVERIFY(splash.Label1->x() <= 522);
        QVERIFY(splash.Label1->geometry().right() < splash.width());
        QCOMPARE(splash.Timer1->interval(), 60);
        QCOMPARE(splash.Timer2->interval(), 30);
    }

    void startupFindsTheBank()
    {
        // Nothing has written the temporary settings yet, so no region is stored.
        QCOMPARE(SettingsTv(), std::string("<absent>"));
        Form1 = new TForm1();
        // The skip timer is armed before FormCreate so that it can fire while the scan started
        // there processes events.
        SkipAfter(17);
        Form1->FormCreate();
        Form1->show();

        // Scans repeat until the table holds both receivers; the lambda arms a fresh skip timer
        // for each retry.
        QVERIFY(RescanUntilTheTableHolds(2, [this] { SkipAfter(17); }));
        QCOMPARE(Form1->windowTitle(), QString("KVT2.Net WB Main Screen"));
        QCOMPARE(Form4->Label1->text(), QString("Checking Connected Receiver-->COM3"));
        QCOMPARE(Form4->Label2->text(), QString("SKIP    26%"));
        // SKIP asks the bar for one past its end: it shows full.
        QCOMPARE(Form4->ProgressBar1->value(), 64);
        QVERIFY(Form4->isHidden());
        // Polling runs on Timer1 every 70 ms. Timer2, which drives the offline blink, stays off
        // while no receiver is offline.
        QVERIFY(Form1->Timer1->isActive());
        QCOMPARE(Form1->Timer1->interval(), 70);
        QVERIFY(!Form1->Timer2->isActive());
        // COMItems is used from index 1: item 1 names the found port and is checked, while the
        // later items stay disabled.
        QCOMPARE(Form1->COMItems[1]->text(), QString("COM3"));
        QVERIFY(Form1->COMItems[1]->isChecked());
        QVERIFY(!Form1->COMItems[2]->isEnabled());
        // With no stored region the default 5 applies, and its menu item, Taiwan, is the one
        // checked.
        QVERIFY(Form1->Taiwan1->isChecked());
        QCOMPARE(TvRegion, 5);

        QCOMPARE(P(1)->family(), ReceiverPanel::Family::K26);
        QCOMPARE(P(2)->family(), ReceiverPanel::Family::M4b);
        QCOMPARE(P(1)->nameLabel->text(), QString("03 VOCAL1"));
        QCOMPARE(P(2)->nameLabel->text(), QString("17 PASTOR"));
        for (int s : {1, 2}) {
            QVERIFY(P(s)->isVisible() && P(s)->isEnabled());
            QVERIFY(P(s)->nameLabel->isVisible());
            QCOMPARE(P(s)->nameTextColour(), PanelColour::White);
            QCOMPARE(P(s)->nameBackground(), PanelColour::Green);
            QCOMPARE(P(s)->speakerButton->property("glyph").toString(), QString("sp_on.bmp"));
            QVERIFY(!P(s)->speakerButton->icon().isNull());
        }
        QCOMPARE(P(2)->secondLabel->text(), QString("D"));
        checkM4bCaption(P(2));
        checkPanelLabels();
        // Placeholders: 3..32 shown but disabled, 33..64 hidden.
        for (int s = 3; s <= 64; ++s) {
            // Unused slots get K26 placeholders. Screen1 shows up to slot 32, so slots 3 to 32 are
            // visible but disabled and 33 to 64 are hidden.
            QCOMPARE(P(s)->family(), ReceiverPanel::Family::K26);
            QCOMPARE(P(s)->isVisible(), s <= 32);
            QVERIFY(!P(s)->isEnabled());
        }
        // Slot 9 starts the second row: left 0, top 80, with panels 90 by 80, which matches
        // GridLeft(9) and GridTop(9).
        QCOMPARE(P(9)->geometry(), QRect(0, 80, 90, 80));
        // A bold font marks the button of the screen being shown.
        QVERIFY(Form1->Button2->font().bold());
        QVERIFY(!Form1->Button3->font().bold());
        QCOMPARE(Form1->Button2->font().family(), QString("@System"));
        QCOMPARE(Form1->Button3->font().family(), QString("MS Sans Serif"));
        QCOMPARE(Form1->Button2->text(), QString("Screen1"));
        QCOMPARE(Form1->Button3->text(), QString("Screen2"));
        QCOMPARE(Form1->Button3->geometry(), QRect(360, 328, 361, 30));
        QVERIFY(m_messages.isEmpty());
        Form1->Timer1->stop();
    }

    void m4bCaptionStandsWholeBesideItsNeighbours()
    {
        // Two-digit slots too, up to the last.
        for (int slot : {9, 10, 64}) {
            // Each panel gets its own host, and the host frees the panel, its child, at the end of
            // the iteration.
            QWidget host;
            // The panel is built outside Form1, so the caption check also covers two-digit slots
            // and the last slot, 64.
            auto *p = new ReceiverPanel(slot, ReceiverPanel::Family::M4b, &host);
            checkM4bCaption(p);
        }
    }

    void menusAndForms()
    {
        const struct {
            QAction *item;
            const char *text;
            QKeySequence key;
        } items[] = {
            {Form1->Load1, "Load", QKeySequence("Ctrl+L")},
            {Form1->Save1, "Save ", QKeySequence("Ctrl+S")},
            {Form1->Exit1, "Exit", QKeySequence("Ctrl+X")},
            {Form1->AutoDetectReceivers1, "Auto Detect Receivers", QKeySequence("Ctrl+D")},
            {Form1->Reconnect1, "Reconnect", QKeySequence("Ctrl+C")},
            {Form1->HideUnusedPanel1, "Hide Unused Panel", QKeySequence("Ctrl+H")},
            {Form1->FullView1, "Full View", QKeySequence("Ctrl+F")},
            {Form1->Australia1, "Australia", {}},
            {Form1->China1, "China", {}},
            {Form1->Europe1, "Europe", {}},
            {Form1->Japan1, "Japan", {}},
            {Form1->Taiwan1, "Taiwan", {}},
            {Form1->USA1, "USA", {}},
            {Form1->Content1, "Content", QKeySequence("Ctrl+O")},
            {Form1->About1, "About", QKeySequence("Ctrl+A")},
        };
        for (const auto &i : items) {
            QCOMPARE(i.item->text(), QString(i.text));
            QCOMPARE(i.item->shortcut(), i.key);
        }
        QCOMPARE(Form1->SerialPort1->title(), QString("Serial Port"));
        QCOMPARE(Form1->BaudRate1->title(), QString("Baud Rate"));
        const auto baud = Form1->BaudRate1->actions();
        // There is a single baud rate and it is disabled: the rate is shown, not chosen.
        QCOMPARE(baud.size(), 1);
        QCOMPARE(baud[0]->text(), QString("115200"));
        QVERIFY(!baud[0]->isEnabled());
        // Unfound ports: disabled items without captions.
        for (int i = 2; i <= 6; ++i)
            QVERIFY(!Form1->COMItems[size_t(i)]->isEnabled() && Form1->COMItems[size_t(i)]->text().isEmpty());

        QCOMPARE(Form5->windowTitle(), QString("About this program"));
        QCOMPARE(Form5->size(), QSize(414, 120));
        QStringList about;
        for (const QLabel *l : Form5->findChildren<QLabel *>())
            about << l->text();
        QVERIFY(about.contains("Vandrel") && about.contains("2.Net"));
        // A fresh scan form shows its texts as they are before any scan changes them.
        TForm4 fresh;
        QCOMPARE(fresh.Label1->text(), QString("Checking Connected Receivers -->"));
        QCOMPARE(fresh.Label2->text(), QString("SKIP"));
        QCOMPARE(fresh.size(), QSize(446, 83));
        QCOMPARE(fresh.ProgressBar1->maximum(), 64);
    }

    // Worked through: trunc(10*34/80) = trunc(4.25) = 4, then trunc(4*100/60) = 6, so bar = raw +
    // 4. That gives 0x50 = 80 → 84 and 0x00 → 4, while 0xFF = 255 → 259 is shown as 100.
    void k26Decoding_data()
    {
        QTest::addColumn<int>("dev");
        QTest::addColumn<int>("rfA");
        QTest::addColumn<int>("battery");
        QTest::addColumn<int>("af");
        QTest::addColumn<int>("barA");
        QTest::addColumn<QString>("batteryText");
        QTest::addColumn<bool>("batteryLabelShown");
        QTest::addColumn<bool>("batteryLamp");
        QTest::addColumn<QColor>("rfLamp");
        // Calibration 0A/5A: bar = raw - trunc(trunc(10*34/80)*100/60) + 10.
        QTest::newRow("first reading, 100%") << 0x55 << 0x50 << 17 << 0 << 84 << "100%" << false << true << PanelColour::Lime;
        QTest::newRow("AF 86") << 0x56 << 0x50 << 22 << 4 << 84 << "80%" << false << true << PanelColour::Lime;
        // The rows run in sequence against the same receiver. The battery label is hidden in the
        // first two rows and shown from the OFF row on, so each row depends on what the rows
        // before it left.
        QTest::newRow("battery 16 OFF") << 0xD7 << 0x00 << 16 << 127 << 4 << "OFF" << true << false << PanelColour::Red;
        QTest::newRow("17 after OFF") << 0x9A << 0xFF << 17 << 78 << 100 << "100%" << true << true << PanelColour::Lime;
        QTest::newRow("35") << 0x9A << 0x50 << 35 << 78 << 84 << "10%" << true << true << PanelColour::Lime;
        QTest::newRow("36 OFF") << 0x9A << 0x50 << 36 << 78 << 84 << "OFF" << true << false << PanelColour::Red;
    }
    // Only deviation, RF A and battery are set. Every expected value follows from them through one
    // visit of slot 1.
    void k26Decoding()
    {
        QFETCH(int, dev);
        QFETCH(int, rfA);
        QFETCH(int, battery);
        m_sim->updateReceiver(3, [&](sim::Receiver &r) {
            r.deviation = {dev, 0};
            r.rfA = {rfA, 0};
            r.battery = {battery, 0};
        });
        VisitSlot(1);
        ReceiverPanel *p = P(1);
        // QTEST compares the value with the column of the same name in the current data row.
        QTEST(p->afBar()->value(), "af");
        QTEST(p->barA()->value(), "barA");
        QTEST(p->secondLabel->text(), "batteryText");
        QTEST(p->secondLabel->isVisible(), "batteryLabelShown");
        QTEST(p->batteryLamp()->isVisible(), "batteryLamp");
        QTEST(p->rfLamp()->colour(), "rfLamp");
        QVERIFY(p->rfLamp()->isVisible() && p->pilotLamp()->isVisible());
    }

    void m4bDecoding_data()
    {
        QTest::addColumn<int>("audio");
        QTest::addColumn<int>("rf");
        QTest::addColumn<int>("diversity");
        QTest::addColumn<int>("battery");
        QTest::addColumn<int>("af");
        QTest::addColumn<int>("rfBar");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("batteryBar");
        QTest::newRow("diversity 27") << 4 << 0x50 << 27 << 5 << 4 << 78 << "D" << 5;
        QTest::newRow("antenna B 45") << 0 << 0x0A << 45 << 3 << 0 << 0 << "B" << 3;
        QTest::newRow("antenna A 135") << 6 << 0x0B << 135 << 0 << 6 << 9 << "A" << 0;
        // Out-of-range raw values are clamped: audio 9 still gives AF 6, and RF 0xFF gives 150 on
        // the RF bar.
        QTest::newRow("out of range clamps") << 9 << 0xFF << 0 << 6 << 6 << 150 << "D" << 0;
    }
    void m4bDecoding()
    {
        QFETCH(int, audio);
        QFETCH(int, rf);
        QFETCH(int, diversity);
        QFETCH(int, battery);
        m_sim->updateReceiver(17, [&](sim::Receiver &r) {
            r.deviation = {audio, 0};
            r.rfA = {rf, 0};
            // Both antennas read the same RF, so the expected RF bar holds whichever antenna the
            // mode reports.
            r.rfB = {rf, 0};
            r.diversity = diversity;
            r.battery = {battery, 0};
        });
        VisitSlot(2);
        ReceiverPanel *p = P(2);
        QTEST(p->afBar()->value(), "af");
        QTEST(p->rfBar()->value(), "rfBar");
        QTEST(p->secondLabel->text(), "mode");
        QTEST(p->batteryBar()->value(), "batteryBar");
        // The letter the program keeps for slot 2 must match the one its label shows.
        QTEST(QString::fromStdString(PanelAntennaLetter(2)), "mode");
    }

    void flatCalibrationDoesNotDivideByZero()
    {
        m_sim->updateReceiver(3, [](sim::Receiver &r) {
            // Setting low equal to high makes the calibration span zero.
            r.calLowA = r.calHighA = 0x30;
            r.rfA = {0x40, 0};
        });
        VisitSlot(1);
        // Taken as the unset calibration 1/40: 0x40 - 0 + 10.
        QCOMPARE(P(1)->barA()->value(), 0x40 + 10);
        // RfScale still records the raw low value 0x30, even though the bar was computed with the
        // unset calibration.
        QCOMPARE(Table().RfScale[0], 0x30);
        // The calibration is restored to 0A/5A, the values the K26 rows were worked out with, for
        // the tests that follow.
        m_sim->updateReceiver(3, [](sim::Receiver &r) {
            r.calLowA = 0x0A;
            r.calHighA = 0x5A;
        });
    }

    void hitTest()
    {
        // A move over a child of the panel still selects the panel. The selection becomes slot 2
        // at address 17.
        Mouse(P(2)->rfBar(), QEvent::MouseMove);
        QCOMPARE(Table().SelectedIndex, 2);
        QCOMPARE(Table().SelectedAddress, std::string("17"));
        // The first hit test empties the caption that held the slot number.
        QCOMPARE(P(2)->caption(), QString());
        // A placeholder slot is selected by its index but has no address.
        Mouse(P(5), QEvent::MouseMove);
        QCOMPARE(Table().SelectedIndex, 5);
        QVERIFY(Table().SelectedAddress.empty());
        // The point 700,365 lies below the last row of panels and the screen buttons, so nothing
        // is selected and the index is 0.
        Mouse(Form1->Client(), QEvent::MouseMove, QPoint(700, 365));
        QCOMPARE(Table().SelectedIndex, 0);
        QVERIFY(Table().SelectedAddress.empty());
    }

    void offlineBlinkAndReactivation()
    {
        // Receiver 3 stops answering %N. The returned id is kept so the fault can be removed
        // later.
        const int silent = m_sim->addFault(sim::Fault::silent(3, "%N"));
        m_sim->clearLog();
        VisitSlot(1);
        // After one A command, N is tried three times in all before the slot is marked offline.
        QCOMPARE(Sent(), (std::vector<std::string> {"%03A\r", "%03N\r", "%03N\r", "%03N\r"}));
        // RxOffline is indexed by slot, and 1 marks the slot as offline.
        QCOMPARE(Table().RxOffline[1], 1);
        QVERIFY(!P(1)->speakerButton->isEnabled());
        QVERIFY(!P(1)->detailButton->isEnabled());
        QCOMPARE(P(1)->barA()->value(), 0);
        QCOMPARE(P(1)->afBar()->value(), 0);
        // Going offline starts the blink timer, with a 300 ms period.
        QVERIFY(Form1->Timer2->isActive());
        QCOMPARE(Form1->Timer2->interval(), 300);

        // Each tick toggles the offline name's text between red and silver on a white background,
        // while slot 2 keeps white.
        Form1->Timer2Timer();
        QCOMPARE(P(1)->nameTextColour(), PanelColour::Red);
        QCOMPARE(P(1)->nameBackground(), PanelColour::White);
        Form1->Timer2Timer();
        QCOMPARE(P(1)->nameTextColour(), PanelColour::Silver);
        Form1->Timer2Timer();
        QCOMPARE(P(1)->nameTextColour(), PanelColour::Red);
        QCOMPARE(P(2)->nameTextColour(), PanelColour::White);

        // Passed over by the poll.
        m_sim->clearLog();
        // While slot 1 is offline, three poll ticks address only receiver 17.
        for (int i = 0; i < 3; ++i)
            Form1->Poll.Tick();
        for (const auto &l : Sent())
            QCOMPARE(QString::fromStdString(l.substr(0, 3)), QString("%17"));

        // Double-click on the name brings it back.
        m_sim->removeFault(silent);
        m_sim->clearLog();
        // The move selects slot 1 before the double-click, just as a real pointer would.
        Mouse(P(1)->nameLabel, QEvent::MouseMove);
        Mouse(P(1)->nameLabel, QEvent::MouseButtonDblClick);
        // Reactivation sends exactly one command, to 03, and the slot's colours and buttons come
        // back.
        QCOMPARE(Sent(), std::vector<std::string> {"#03A1\r"});
        QCOMPARE(Table().RxOffline[1], 0);
        QCOMPARE(P(1)->nameTextColour(), PanelColour::White);
        QCOMPARE(P(1)->nameBackground(), PanelColour::Green);
        QVERIFY(P(1)->speakerButton->isEnabled());
        QVERIFY(P(1)->detailButton->isEnabled());
        Form1->Timer2->stop();
    }

    void muteToggleFollowsTheEcho()
    {
        // The receiver starts muted, so the first click's status read leads to sending sound on.
        m_sim->updateReceiver(3, [](sim::Receiver &r) { r.muted = true; });
        m_sim->clearLog();
        QTest::mouseClick(P(1)->speakerButton, Qt::LeftButton);
        // Each click reads the status with %B first, then sends the opposite state with #B.
        QCOMPARE(Sent(), (std::vector<std::string> {"%03B\r", "#03B0\r"}));
        QCOMPARE(P(1)->speakerButton->property("glyph").toString(), QString("sp_on.bmp"));
        QVERIFY(!m_sim->receiver(3)->muted);

        m_sim->clearLog();
        QTest::mouseClick(P(1)->speakerButton, Qt::LeftButton);
        QCOMPARE(Sent(), (std::vector<std::string> {"%03B\r", "#03B1\r"}));
        QCOMPARE(P(1)->speakerButton->property("glyph").toString(), QString("sp_off.bmp"));

        // No echo: the glyph stays what the status said (sound on).
        m_sim->addFault(sim::Fault::silent(3, "#B", 1));
        m_sim->updateReceiver(3, [](sim::Receiver &r) { r.muted = false; });
        QTest::mouseClick(P(1)->speakerButton, Qt::LeftButton);
        QCOMPARE(P(1)->speakerButton->property("glyph").toString(), QString("sp_on.bmp"));
        // A missing echo raises no message box.
        QVERIFY(m_messages.isEmpty());
    }

    void displayModes()
    {
        // With userFrequency set on 17, its group-and-channel label shows stars further down.
        m_sim->updateReceiver(17, [](sim::Receiver &r) { r.userFrequency = true; });
        Mouse(P(1)->nameLabel, QEvent::MouseMove);
        // A right press on a name label opens the Display Select pop-up; the move before it
        // selects the panel.
        Mouse(P(1)->nameLabel, QEvent::MouseButtonPress, {}, Qt::RightButton);
        QVERIFY(Form6->isVisible());
        // The squelch entry, StaticText3, stays hidden in this pop-up.
        QVERIFY(!Form6->StaticText3->isVisible());
        // A window with its caption and no title-bar buttons.
        QCOMPARE(Form6->windowTitle(), QString("Display Select"));
        QVERIFY(Form6->windowFlags().testFlag(Qt::WindowTitleHint));
        QVERIFY(!Form6->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!Form6->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!Form6->windowFlags().testFlag(Qt::WindowSystemMenuHint));
        QCOMPARE(Form6->StaticText1->text(), QString("Show Group and Channel"));
        QCOMPARE(Form6->StaticText2->text(), QString("Show Frequency"));
        QCOMPARE(Form6->StaticText3->text(), QString("Show Squelch"));
        QCOMPARE(Form6->StaticText4->text(), QString("Show Receiver's Address_Name"));
        // 175 wide, or wider where this font needs it for the whole text.
        QCOMPARE(Form6->StaticText4->pos(), QPoint(0, 40));
        QCOMPARE(Form6->StaticText4->height(), 17);
        QVERIFY(Form6->StaticText4->width() >= 175);
        QVERIFY(Form6->StaticText4->width()
                >= Form6->StaticText4->fontMetrics().horizontalAdvance(Form6->StaticText4->text()));
        // Hovering an entry paints it blue and leaves the other entries at the default grey.
        Form6->StaticText2MouseMove();
        QCOMPARE(Form6->StaticText2->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(Form6->StaticText1->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));

        m_sim->clearLog();
        // Choosing a mode closes the pop-up and sends one B status query to each used receiver
        // before the labels change.
        Mouse(Form6->StaticText1, QEvent::MouseButtonPress);
        QVERIFY(!Form6->isVisible());
        QCOMPARE(Sent(), (std::vector<std::string> {"%03B\r", "%17B\r"}));
        QCOMPARE(P(1)->nameLabel->text(), QString("GR 1 CH 1"));
        QCOMPARE(P(2)->nameLabel->text(), QString("  GR ** CH **"));

        // The other modes are chosen by calling their handlers directly, and only the resulting
        // labels are checked.
        Form6->StaticText2MouseDown();
        QCOMPARE(P(1)->nameLabel->text(), QString("606.500MHZ"));
        QVERIFY(ShowsWholeText(P(1)->nameLabel));
        Form6->StaticText4MouseDown();
        // In this mode the address and the name are joined by two spaces, unlike the single space
        // of the start-up label.
        QCOMPARE(P(1)->nameLabel->text(), QString("03  VOCAL1"));
        QCOMPARE(P(2)->nameLabel->text(), QString("17  PASTOR"));

        // Left click on a name label, or on the form, closes the pop-up.
        Mouse(P(1)->nameLabel, QEvent::MouseButtonPress, {}, Qt::RightButton);
        QVERIFY(Form6->isVisible());
        Mouse(P(1)->nameLabel, QEvent::MouseButtonPress);
        QVERIFY(!Form6->isVisible());
        Mouse(P(1)->nameLabel, QEvent::MouseButtonPress, {}, Qt::RightButton);
        // A press on the client area away from the panels closes the pop-up too.
        Mouse(Form1->Client(), QEvent::MouseButtonPress, QPoint(700, 365));
        QVERIFY(!Form6->isVisible());
    }

    void layouts()
    {
        // Screen2 shows slots 33 to 64; with only two receivers, every one of them is disabled.
        Form1->ShowScreen2();
        for (int s = 1; s <= 64; ++s) {
            QCOMPARE(P(s)->isVisible(), s > 32);
            if (s > 32)
                QVERIFY(!P(s)->isEnabled());
        }
        QCOMPARE(P(33)->geometry(), QRect(0, 0, 90, 80));
        // Slot 42 is the tenth panel of screen 2, in the second row and second column, so it sits
        // at 90,80.
        QCOMPARE(P(42)->geometry(), QRect(90, 80, 90, 80));
        QVERIFY(Form1->Button3->font().bold());
        QVERIFY(!Form1->Button2->font().bold());
        QCOMPARE(Form1->Button3->font().family(), QString("@System"));
        QCOMPARE(Form1->Button2->font().family(), QString("MS Sans Serif"));

        // Full View shows all 64 panels enabled, grows the form to 730 by 690 and hides the screen
        // buttons.
        Form1->FullView1->trigger();
        QVERIFY(Form1->FullView1->isChecked());
        QCOMPARE(Form1->FormSize(), QSize(730, 690));
        QVERIFY(!Form1->Button2->isVisible() && !Form1->Button3->isVisible());
        for (int s = 1; s <= 64; ++s)
            QVERIFY(P(s)->isVisible() && P(s)->isEnabled());
        QCOMPARE(P(64)->geometry(), QRect(630, 560, 90, 80));

        // Leaving Full View returns to Screen1, not to the Screen2 shown before it, with only
        // slots 1 and 2 enabled.
        Form1->FullView1->trigger();
        QVERIFY(!Form1->FullView1->isChecked());
        QCOMPARE(Form1->FormSize(), QSize(730, 410));
        QVERIFY(Form1->Button2->isVisible());
        for (int s = 1; s <= 64; ++s) {
            QCOMPARE(P(s)->isVisible(), s <= 32);
            QCOMPARE(P(s)->isEnabled(), s <= 2);
        }

        // Hiding unused panels hides every slot from 3 on.
        Form1->HideUnusedPanel1->trigger();
        QVERIFY(Form1->HideUnusedPanel1->isChecked());
        for (int s = 3; s <= 64; ++s)
            QVERIFY(!P(s)->isVisible());
        Form1->ShowScreen1();
        QVERIFY(P(1)->isVisible() && P(2)->isVisible() && !P(3)->isVisible());
        // Full View while hiding keeps the placeholders hidden and disabled.
        Form1->FullView1->trigger();
        QVERIFY(P(2)->isVisible() && !P(3)->isVisible() && !P(3)->isEnabled());
        // Clearing the hide option while in Full View shows all 64 panels again.
        Form1->HideUnusedPanel1->trigger();
        QVERIFY(!Form1->HideUnusedPanel1->isChecked());
        for (int s = 1; s <= 64; ++s)
            QVERIFY(P(s)->isVisible());
        // Full View is toggled off, so later tests start from the normal size of 730 by 410.
        Form1->FullView1->trigger();
        QCOMPARE(Form1->FormSize(), QSize(730, 410));
    }

    void commandsRefusedDuringAScanAndReconnect()
    {
        // Every command that would start a second exchange is tried while
        // the scan processes events.
        bool tried = false;
        int scansSeen = 0;
        auto *t = new QTimer(this);
        // The lambda captures locals by reference, so t is stopped before the function returns and
        // they go out of scope.
        connect(t, &QTimer::timeout, this, [&] {
            // The body runs only once, and only while a scan runs.
            if (!ScanRunning || tried)
                return;
            tried = true;
            // Each of these would start a new exchange or quit; all of them must be refused while
            // the scan runs.
            Form1->Exit1Click();
            Form1->AutoDetectReceivers1Click();
            Form1->Reconnect1Click();
            Form1->Load1Click();
            Form1->Save1Click();
            // Closing must not ask to quit either: m_quitQuestions stays 0 even though
            // m_quitAnswer is true.
            Form1->close();
            scansSeen = Form4->ProgressBar1->value();
        });
        t->start(5);
        SkipAfter(17);
        // With yes as the answer, any quit question asked would end the program; the checks after
        // the scan show that none was asked.
        m_quitAnswer = true;
        m_sim->clearLog();
        // Reconnect runs the scan and returns only when it ends, so the timer above has fired
        // inside this call.
        Form1->Reconnect1Click();
        t->stop();
        QVERIFY(tried);
        QCOMPARE(m_quitQuestions, 0);
        QVERIFY(Form1->isVisible());
        QVERIFY(Link().IsOpen());
        // One sweep of connects only.
        int connects01 = 0;
        // Counting #01A1 shows that the refused commands started no second sweep.
        for (const auto &l : Sent())
            connects01 += l == "#01A1\r";
        QCOMPARE(connects01, 1);
        // After the scan, the link is left with a 20 ms read timeout.
        QCOMPARE(Link().ReadTimeoutMs(), 20);
        // If the skipped scan missed a receiver, the scan is repeated until both are in the table.
        QVERIFY(RescanUntilTheTableHolds(2, [this] { SkipAfter(17); }));
        QVERIFY(Form1->Timer1->isActive());
        QVERIFY(!Form1->FullView1->isChecked());
        Form1->Timer1->stop();
        m_quitAnswer = false;
    }

    // Every rescan builds the panels anew. What the first one left (objects
    // of the main window, button faces the style has drawn and keeps under
    // the buttons' palette) serves the later ones: nothing piles up with
    // each Reconnect or Auto Detect.
    void rescansLeaveNothingBehind()
    {
        // Collects the cache keys of the button palettes of every panel; equal keys mean the
        // palette data is shared.
        const auto buttonPalettes = [this] {
            QSet<qint64> keys;
            for (int s = 1; s <= 64; ++s)
                for (const QPushButton *b : {P(s)->speakerButton, P(s)->detailButton})
                    keys.insert(b->palette().cacheKey());
            return keys;
        };
        m_messages.clear();
        SkipAfter(17);
        Form1->Reconnect1Click();
        Form1->Timer1->stop();
        QCOMPARE(Table().ReceiverCount, 2);
        // grab() paints the window, so the style draws the button faces now and the first set of
        // palettes exists.
        Form1->grab();
        const QSet<qint64> drawn = buttonPalettes();
        // The object count after the first rescan is the baseline, and every later rescan must
        // match it exactly.
        const qsizetype objects = Form1->findChildren<QObject *>().size();

        const struct {
            const char *what;
            void (TForm1::*rescan)();
        } rescans[] = {
            {"Reconnect", &TForm1::Reconnect1Click},
            {"Reconnect again", &TForm1::Reconnect1Click},
            {"Auto Detect", &TForm1::AutoDetectReceivers1Click},
        };
        for (const auto &r : rescans) {
            SkipAfter(17);
            (Form1->*r.rescan)();
            Form1->Timer1->stop();
            QCOMPARE(Table().ReceiverCount, 2);
            Form1->grab();
            // An equal count means the rebuilt panels replaced the old ones instead of adding to
            // them.
            QCOMPARE(Form1->findChildren<QObject *>().size(), objects);
            const QSet<qint64> now = buttonPalettes();
            // QSet::contains with a set checks that every key seen now is among the keys from the
            // first rescan.
            QVERIFY2(drawn.contains(now), r.what);
            // The panels look as they did: the face colour on the panel and
            // around its buttons.
            for (int s : {1, 2, 40}) {
                // Slot 40 is a placeholder outside the shown screen; its palette is checked too.
                QCOMPARE(P(s)->palette().color(QPalette::Window), PanelColour::Face);
                QCOMPARE(P(s)->speakerButton->palette().color(QPalette::Window), PanelColour::Face);
                QCOMPARE(P(s)->detailButton->palette().color(QPalette::Button),
                         QApplication::palette().color(QPalette::Button));
            }
        }
        QVERIFY(m_messages.isEmpty());
    }

    void eqToolWindowStopsTimersAndExit()
    {
        // The listener registers under the channel name the program looks for; while it listens,
        // the tick and Exit below send nothing and ask nothing.
        platform::MessageListener eqTool;
        QVERIFY(eqTool.listen(QStringLiteral("Lumorin.Net")));
        m_sim->clearLog();
        // A timer tick and an exit with the listener present must leave the log empty and ask no
        // quit question.
        Form1->Timer1Timer();
        Form1->Exit1Click();
        Form1->close();
        QCOMPARE(m_quitQuestions, 0);
        QVERIFY(Sent().empty());
        // The listener is stopped so that exitReleasesAllReceivers runs without it.
        eqTool.stop();
    }

    void regionMenuAndStore()
    {
        // Choosing Europe sets region 3 and moves the check mark away from Taiwan.
        Form1->Europe1->trigger();
        QCOMPARE(TvRegion, 3);
        QVERIFY(Form1->Europe1->isChecked() && !Form1->Taiwan1->isChecked());
        // A stored number outside the regions takes the default.
        TvRegion = ParseTvRegion("9", true);
        Form1->CheckTvRegionItem();
        QVERIFY(Form1->Taiwan1->isChecked() && !Form1->Europe1->isChecked());
        QCOMPARE(ParseTvRegion("", false), 5);
        QCOMPARE(ParseTvRegion("x3", true), 5);
        QCOMPARE(ParseTvRegion("3", true), 3);
    }

    void exitReleasesAllReceivers()
    {
        // Cancel: nothing happens, polling goes on.
        Form1->Timer1->start();
        m_sim->clearLog();
        // With m_quitAnswer still false, the question is answered with cancel.
        Form1->Exit1Click();
        QCOMPARE(m_quitQuestions, 1);
        QVERIFY(Form1->Timer1->isActive());
        // Closing the window asks as well, and cancelling keeps both the window and the link open.
        Form1->close();
        QCOMPARE(m_quitQuestions, 2);
        QVERIFY(Form1->isVisible());
        QVERIFY(Link().IsOpen());

        Form1->Timer1->stop();
        m_sim->clearLog();
        // From here on the quit is accepted.
        m_quitAnswer = true;
        QElapsedTimer clock;
        clock.start();
        // When the program's writes returned, on its own clock: the pause
        // between them is the program's, whatever the simulator's thread
        // was let do meanwhile on a busy machine.
        std::vector<std::int64_t> writtenUs;
        // Records when each write returns, on the program's monotonic clock, so the pause measured
        // is the program's own.
        platform::SerialPort::setAfterWrite([&writtenUs] { writtenUs.push_back(platform::monotonicUs()); });
        Form1->Exit1Click();
        // The hook is cleared right away, so no later write runs a lambda that refers to this
        // local.
        platform::SerialPort::setAfterWrite({});
        // Exit blocks for at least 400 ms in total.
        QVERIFY(clock.elapsed() >= 400);
        // The simulator logs on its own thread, so the test waits up to 30 s for both entries.
        QVERIFY(m_sim->waitForLog(2, 30000));
        const auto entries = SimLine::sentEntries(*m_sim);
        QCOMPARE(entries.size(), size_t(2));
        // Two identical #00A0 commands are sent, and nothing else.
        QCOMPARE(entries[0].bytes, std::string("#00A0\r"));
        QCOMPARE(entries[1].bytes, std::string("#00A0\r"));
        // The pause lies between the two writes: about 0.2 s, never less; a
        // busy machine may only make it longer, and a second is far beyond
        // any pause the exit means to make.
        QCOMPARE(writtenUs.size(), size_t(2));
        // 200000 us is 0.2 s. For example, 205000 us passes, while 1200000 us fails.
        const auto apart = writtenUs[1] - writtenUs[0];
        QVERIFY2(apart >= 200000 && apart < 1000000, QByteArray::number(qlonglong(apart)));
        QVERIFY(entries[1].timeUs > entries[0].timeUs);
        QVERIFY(!Link().IsOpen());
        QVERIFY(!Form1->Timer1->isActive());
        // The region read as "9" was no region: the default went back.
        QCOMPARE(SettingsTv(), std::string("5"));
    }

    // The forms are deleted before the line, so none of them outlives it.
    void cleanupTestCase()
    {
        delete Form1;
        delete Form4;
        delete Form5;
        delete Form6;
        m_line.reset();
    }
};

// QTEST_MAIN builds the QApplication that the widgets need, then runs the private slots in order.
QTEST_MAIN(Kvt2NetScreen)
#include "test_kvt2net_screen.moc"
