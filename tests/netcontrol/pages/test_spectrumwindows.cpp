// The spectrum sweep and the RF monitor on both detail pages against
// simulated receivers: what goes over the line, what the page shows, and how
// the loops end.
#include "netcontrol/pages/k26page.h"
#include "netcontrol/pages/m4bpage.h"
#include "netcontrol/pages/spectrumtrace.h"
#include "netcontrol/widgets/pagemessage.h"
#include "netcontrol/program.h"

#include "tests/netcontrol/pages/test_pagefixture.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

// A receiver on 798.000 MHz + `steps` x 25 kHz whose own transmitter is off
// the band, so that it hears only the carriers of the test.
sim::Receiver SmallBand(sim::Family family, int steps)
{
    sim::Receiver rx = sim::makeReceiver(family, 7, family == sim::Family::K26 ? "1.20" : "2.03", "VOCAL1");
    rx.bandStart = sim::codeOfMHz(798.000);
    rx.bandSteps = steps;
    sim::makePlan(rx, 1, 1, rx.bandStart, 1, 1);
    rx.group = 1;
    rx.channel = 1;
    rx.frequency = rx.bandStart;
    rx.txFrequency = 0;
    rx.noiseA = rx.noiseB = 0x04;
    return rx;
}

std::string Tune(int code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "#07K%04X", code);
    return buf;
}

int Code(double mhz)
{
    return sim::codeOfMHz(mhz);
}

} // namespace

class TestSpectrumWindows : public QObject {
    Q_OBJECT

    QStringList messages;
    std::unique_ptr<pagetest::SimLine> line;

    void Start(const sim::Receiver &rx, std::vector<sim::Carrier> carriers = {})
    {
        line = std::make_unique<pagetest::SimLine>();
        sim::Bank bank;
        bank.add(rx);
        bank.air.carriers = std::move(carriers);
        QVERIFY(line->Start(std::move(bank)));
        pagetest::Discovered(line->table, 1, rx.address, sim::familyName(rx.family));
    }
    int Count(const std::string &prefix) const
    {
        int n = 0;
        for (const std::string &s : line->Sent())
            n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Pictures of the pages for a look by eye, when KESTA_PAGE_SHOTS names a folder.
    void Shot(QWidget &w, const char *name)
    {
        const QString dir = qEnvironmentVariable("KESTA_PAGE_SHOTS");
        if (!dir.isEmpty())
            w.grab().save(dir + "/" + name);
    }
    // The line from now on, without the level polls of the page's timer.
    void Quiet(DetailPageForm &form, QTimer *timer)
    {
        timer->stop();
        QCoreApplication::processEvents();
        line->simulator->clearLog();
        (void)form;
    }

private slots:
    void init()
    {
        messages.clear();
        pagemessage::SetSink([this](const QString &t) { messages << t; });
        PollingEnabled = 0;
        TvRegion = 3;
    }
    void cleanup()
    {
        line.reset();
        pagemessage::SetSink({});
    }

    // Each step size sweeps the band tune by tune, each tune followed by one
    // level poll, and Single ends on the last frequency swept.
    void sweepWireSequenceAtEachStep_data()
    {
        QTest::addColumn<bool>("k26");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("last");
        QTest::newRow("K26 25") << true << 25 << "798.200";
        QTest::newRow("K26 50") << true << 50 << "798.200";
        QTest::newRow("K26 100") << true << 100 << "798.200";
        QTest::newRow("K26 125") << true << 125 << "798.125";
        QTest::newRow("M4b 25") << false << 25 << "798.200";
        QTest::newRow("M4b 125") << false << 125 << "798.125";
    }
    void sweepWireSequenceAtEachStep()
    {
        QFETCH(bool, k26);
        QFETCH(int, step);
        QFETCH(QString, last);
        Start(SmallBand(k26 ? sim::Family::K26 : sim::Family::M4b, 8));
        std::unique_ptr<DetailPageForm> page;
        SpectrumTab *tab = nullptr;
        QTimer *timer = nullptr;
        QWidget *box = nullptr;
        if (k26) {
            auto *f = new TForm3(line->link, line->table);
            page.reset(f);
            QVERIFY(f->OpenDetailPageK26(1));
            tab = f->Spectrum;
            timer = f->Timer2;
            box = f->Edit6;
        } else {
            auto *f = new TForm7(line->link, line->table);
            page.reset(f);
            QVERIFY(f->OpenDetailPageM4b(1, "D"));
            tab = f->Spectrum;
            timer = f->Timer1;
            box = f->EditEx1;
        }
        Quiet(*page, timer);
        QRadioButton *r = step == 25 ? page->RadioButton3 : step == 50 ? page->RadioButton4
            : step == 100 ? page->RadioButton5 : page->RadioButton6;
        r->setChecked(true);
        // Step and sweep mode are two groups: choosing one keeps the other.
        QVERIFY(tab->SingleButton->isChecked());
        tab->RunStopClick();

        std::vector<std::string> expected;
        for (int k = 0; k * step <= 200; ++k) {
            expected.push_back(Tune(Code(798.000) + k * step / 25));
            expected.push_back("%07N");
        }
        QCOMPARE(line->Sent(), expected);
        QCOMPARE(tab->RunButton->text(), QString("Run"));
        QCOMPARE(static_cast<TEditEx *>(box)->text(), last);
        QCOMPARE(tab->MarkerMHz->text(), last + "MHZ");
        QCOMPARE(QString::fromStdString(page->Core.FrequencyText), last);
        QVERIFY(timer->isActive());
        QVERIFY(messages.isEmpty());
        if (step == 100) {
            // Each measurement also fills the three entries before it.
            for (int i = 2; i <= 4; ++i)
                QCOMPARE(tab->ScanPoints.At(i).y, tab->ScanPoints.At(5).y);
        }
    }

    // The 798.000 .. 822.000 band of 960 points: 961 tunes, band start in
    // entry 1 and the band stop sharing entry 960.
    void fullBandMakes961Rounds()
    {
        sim::Receiver rx = SmallBand(sim::Family::K26, 960);
        Start(rx, {{Code(798.000), 0x60, 0x60}, {Code(821.975), 0x30, 0x30}, {Code(822.000), 0x50, 0x50}});
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        Quiet(form, form.Timer2);
        form.BitBtn18Click();
        QCOMPARE(Count("#07K"), 961);
        QCOMPARE(Count("%07N"), 961);
        const spectrum::Trace &t = form.Spectrum->ScanPoints;
        const int y60 = 155 - static_cast<int>(2.5f * RfDbuv(0x60, RfPoint {0x0A, 0x5A}));
        const int y50 = 155 - static_cast<int>(2.5f * RfDbuv(0x50, RfPoint {0x0A, 0x5A}));
        QCOMPARE(t.At(1).y, y60);
        QCOMPARE(t.At(960).y, y50); // 822.000 measured last, into the last entry
        QCOMPARE(t.At(0).y, 155);
        QCOMPARE(t.At(3).x, 1);
        QCOMPARE(t.At(960).x, 320);
        QCOMPARE(form.Edit6->text(), QString("822.000"));
        QCOMPARE(form.Spectrum->ScanIndex, 960);
        // Peak goes to the band start, where the strongest carrier is.
        form.BitBtn19Click();
        QCOMPARE(form.Edit6->text(), QString("798.000"));
        QCOMPARE(line->simulator->receiver(7)->frequency, Code(798.000));
        form.close();
    }

    // The picture the sweep leaves is the one a full erase and redraw of the
    // trace would give: black, the trace in lime, the marker in white and the
    // squelch line in red over them.
    void sweepPictureIsTheFullRedraw()
    {
        sim::Receiver rx = SmallBand(sim::Family::K26, 120);
        rx.squelchThresholdBase = 0x30;
        rx.squelchThresholdStep = 0;
        Start(rx, {{Code(798.500), 0x70, 0x40}, {Code(798.525), 0x48, 0x40}, {Code(799.200), 0x58, 0x66},
                   {Code(800.950), 0x38, 0x38}, {Code(801.000), 0x60, 0x20}});
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        Quiet(form, form.Timer2);
        for (QRadioButton *r : {form.RadioButton3, form.RadioButton5, form.RadioButton4}) {
            r->setChecked(true);
            form.BitBtn18Click();
        }
        SpectrumTab *tab = form.Spectrum;
        QImage expected(320, 155, QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter p(&expected);
        p.setPen(QColor(0, 255, 0));
        QPolygon poly;
        for (int i = 0; i <= tab->ScanPoints.Count(); ++i)
            poly << QPoint(tab->ScanPoints.At(i).x, tab->ScanPoints.At(i).y);
        p.drawPolyline(poly);
        const spectrum::MarkerShape m = spectrum::Marker(tab->MarkerX, form.Core.MeasuredY);
        QPolygon marker;
        for (const auto &pt : m.points)
            marker << QPoint(pt.x, pt.y);
        p.setPen(Qt::white);
        p.drawPolyline(marker);
        const auto dbuv = pagelevels::SquelchThresholdDbuv(true, "30", RfPoint {0x0A, 0x5A}, RfPoint {0x0A, 0x5A});
        const int row = pagelevels::ChartRow(*dbuv);
        p.setPen(Qt::red);
        p.drawLine(0, row, 320, row);
        p.end();
        QCOMPARE(tab->Image->Image(), expected);
        Shot(form, "k26_spectrum.png");
        form.close();
    }

    // Halt stops on the first frequency whose level lies above the squelch
    // threshold (0x40) and leaves the receiver there; the next Run starts one
    // step further.
    void haltStopsAboveTheThreshold()
    {
        sim::Receiver rx = SmallBand(sim::Family::K26, 16);
        rx.squelchThresholdBase = 0x40;
        rx.squelchThresholdStep = 0;
        Start(rx, {{Code(798.050), 0x40, 0x40}, {Code(798.150), 0x20, 0x41}, {Code(798.300), 0x70, 0x70}});
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        Quiet(form, form.Timer2);
        form.RadioButton9->setChecked(true);
        form.BitBtn18Click();
        // Halt steps on before its first round: 798.025 is the first tune.
        QCOMPARE(line->Sent().front(), Tune(Code(798.025)));
        QCOMPARE(form.Edit6->text(), QString("798.150"));
        QCOMPARE(form.StaticText31->text(), QString("798.150MHZ"));
        QCOMPARE(form.BitBtn18->text(), QString("Run"));
        QCOMPARE(line->simulator->receiver(7)->frequency, Code(798.150));
        QVERIFY(form.Timer2->isActive());
        QCOMPARE(Count("#07K"), 6); // 798.025 .. 798.150

        Quiet(form, form.Timer2);
        form.BitBtn18Click();
        QCOMPARE(line->Sent().front(), Tune(Code(798.175)));
        QCOMPARE(form.Edit6->text(), QString("798.300"));
        form.close();
    }

    // Peak and Next P walk down through the levels of the trace; the marker
    // steps and the drag put the marker on the entry the sweep wrote for the
    // frequency, so the readout is that frequency's level.
    void peakNextPeakAndTheMarker()
    {
        sim::Receiver rx = SmallBand(sim::Family::M4b, 12);
        Start(rx, {{Code(798.050), 0x50, 0x50}, {Code(798.150), 0x60, 0x60}, {Code(798.250), 0x58, 0x58}});
        TForm7 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageM4b(1, "A"));
        // Flat trace: Peak goes to the band start.
        form.BitBtn5Click();
        QCOMPARE(form.EditEx1->text(), QString("798.000"));
        QCOMPARE(form.StaticText60->text(), QString("798.000MHZ"));
        Quiet(form, form.Timer1);
        form.BitBtn4Click();
        QCOMPARE(form.EditEx1->text(), QString("798.300"));

        const QStringList order = {"798.150", "798.250", "798.050"};
        form.BitBtn5Click();
        QCOMPARE(form.EditEx1->text(), order[0]);
        QCOMPARE(line->simulator->receiver(7)->frequency, Code(798.150));
        form.BitBtn7Click();
        QCOMPARE(form.EditEx1->text(), order[1]);
        form.BitBtn7Click();
        QCOMPARE(form.EditEx1->text(), order[2]);
        const QString dbmAt050 = form.StaticText62->text();
        QVERIFY(dbmAt050.endsWith("dBm"));
        // Then the receiver's own noise (first of the equal entries), and
        // then nothing weaker is left: the marker stays.
        form.BitBtn7Click();
        QCOMPARE(form.EditEx1->text(), QString("798.000"));
        form.BitBtn7Click();
        QCOMPARE(form.EditEx1->text(), QString("798.000"));

        // A marker step from 798.075 down lands on 798.050 and reads its level.
        form.EditEx1->setText("798.075");
        form.BitBtn19Click();
        QCOMPARE(form.EditEx1->text(), QString("798.050"));
        QCOMPARE(form.StaticText62->text(), dbmAt050);
        QCOMPARE(form.Spectrum->ScanIndex, 3);
        QCOMPARE(form.Spectrum->MarkerX, spectrum::EntryX(3, 360, 12));

        // The drag: column 60 of 360 on 12 points is 798.050 as well.
        form.Spectrum->ImageMouseDown(Qt::LeftButton, 60, 50);
        form.Spectrum->ImageMouseUp(Qt::LeftButton, 60, 50);
        QCOMPARE(form.EditEx1->text(), QString("798.050"));
        QCOMPARE(form.StaticText62->text(), dbmAt050);
        // A drag beyond the chart stays on the band.
        form.Spectrum->ImageMouseDown(Qt::LeftButton, 300, 50);
        form.Spectrum->ImageMouseMove(Qt::LeftButton, 2000, 50);
        QCOMPARE(form.EditEx1->text(), QString("798.300"));
        form.Spectrum->ImageMouseMove(Qt::LeftButton, -40, 50);
        QCOMPARE(form.EditEx1->text(), QString("798.000"));
        form.Spectrum->ImageMouseUp(Qt::LeftButton, -40, 50);
        form.close();
    }

    // At the band ends a marker step that would leave the band moves nothing
    // and sends nothing.
    void markerStepAtTheBandEnds()
    {
        Start(SmallBand(sim::Family::K26, 8));
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        Quiet(form, form.Timer2);
        form.BitBtn18Click();
        form.Edit6->setText("798.000");
        Quiet(form, form.Timer2);
        form.BitBtn22Click();
        QCOMPARE(form.Edit6->text(), QString("798.000"));
        form.Edit6->setText("798.200");
        form.BitBtn23Click();
        QCOMPARE(form.Edit6->text(), QString("798.200"));
        QCOMPARE(Count("#07K"), 0);
        // One step inside the band moves and tunes.
        form.BitBtn22Click();
        QCOMPARE(form.Edit6->text(), QString("798.175"));
        QCOMPARE(line->Sent().front(), Tune(Code(798.175)));
        form.close();
    }

    // A band of no points, or of more than the trace holds, is refused.
    void bandThatDoesNotFitIsRefused_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("none") << 0;
        QTest::newRow("8100") << 8100;
    }
    void bandThatDoesNotFitIsRefused()
    {
        QFETCH(int, steps);
        Start(SmallBand(sim::Family::K26, 8));
        line->simulator->updateReceiver(7, [&](sim::Receiver &r) { r.bandSteps = steps; });
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        Quiet(form, form.Timer2);
        form.Timer2->start();
        form.BitBtn18Click();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.front().contains(QString::number(steps) + " points"));
        QCOMPARE(Count("#07K"), 0);
        QCOMPARE(form.BitBtn18->text(), QString("Run"));
        QVERIFY(form.Timer2->isActive());
        // Peak and the marker steps have no trace to read.
        form.BitBtn19Click();
        form.BitBtn21Click();
        form.close();
    }

    // A first round quicker than the clock's tick is no Clear: the sweep goes
    // on to the band end. Clear during a sweep ends it one step back.
    void clearIsAFlagOfItsOwn()
    {
        // The M4b page: a reply the unpaced line loses costs a level, never
        // the page.
        sim::Receiver rx = SmallBand(sim::Family::M4b, 40);
        Start(rx);
        line->simulator->setPacing(false);
        line->simulator->setTurnaroundUs(0);
        TForm7 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageM4b(1, "A"));
        Quiet(form, form.Timer1);
        form.BitBtn4Click();
        QCOMPARE(Count("#07K"), 41);

        line->simulator->setPacing(true);
        line->simulator->setTurnaroundMs(2);
        Quiet(form, form.Timer1);
        form.RadioButton8->setChecked(true); // Continuous: only Clear ends it
        QTimer::singleShot(60, &form, [&] { form.BitBtn6Click(); });
        form.BitBtn4Click();
        QCOMPARE(form.BitBtn4->text(), QString("Run"));
        QCOMPARE(form.StaticText64->text(), QString("00:00:00"));
        std::string lastTune;
        for (const std::string &s : line->Sent())
            if (s.rfind("#07K", 0) == 0)
                lastTune = s;
        // The box went back to the frequency measured last.
        const auto shown = KHzFromMHzText(form.EditEx1->text().toStdString());
        QVERIFY(shown.has_value());
        QCOMPARE(lastTune, Tune(static_cast<int>(*shown / 25)));
        QVERIFY(form.Timer1->isActive());
        form.close();
    }

    // Closing the page during a sweep ends it at once: nothing more on the
    // line, no timer on the hidden page, the caption back to "Run".
    void closingThePageEndsTheSweep()
    {
        Start(SmallBand(sim::Family::K26, 960));
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        Quiet(form, form.Timer2);
        size_t sentAtClose = 0;
        QTimer::singleShot(150, &form, [&] {
            form.close();
            sentAtClose = line->Sent().size();
        });
        form.BitBtn18Click();
        QVERIFY(sentAtClose > 0);
        QTest::qWait(100);
        QCOMPARE(line->Sent().size(), sentAtClose);
        QVERIFY(!form.Timer2->isActive());
        QCOMPARE(form.BitBtn18->text(), QString("Run"));
        QCOMPARE(PollingEnabled, 1);
        QVERIFY(form.Edit6->isEnabled());
    }

    // While the sweep runs the frequency step buttons change the text only.
    void frequencyStepDuringTheSweepTunesNothing()
    {
        Start(SmallBand(sim::Family::M4b, 40));
        TForm7 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageM4b(1, "A"));
        Quiet(form, form.Timer1);
        std::vector<std::string> atStep;
        QTimer::singleShot(40, &form, [&] {
            atStep = line->Sent();
            form.BitBtn17Click();
            QCOMPARE(line->Sent().size(), atStep.size());
            QVERIFY(!form.EditEx1->isEnabled());
            form.BitBtn4Click(); // Stop
        });
        form.BitBtn4Click();
        QVERIFY(!atStep.empty());
        QVERIFY(form.EditEx1->isEnabled());
        form.close();
    }

    // --- RF monitor ----------------------------------------------------------

    // The chart fills up to its width, then scrolls one sample to the left;
    // a new Run goes on where Stop left it.
    void monitorFillsThenScrolls_data()
    {
        QTest::addColumn<bool>("k26");
        QTest::addColumn<int>("limit");
        QTest::newRow("K26") << true << 320;
        QTest::newRow("M4b") << false << 360;
    }
    void monitorFillsThenScrolls()
    {
        QFETCH(bool, k26);
        QFETCH(int, limit);
        sim::Receiver rx = SmallBand(k26 ? sim::Family::K26 : sim::Family::M4b, 8);
        rx.txFrequency = rx.frequency;
        rx.rfA = {0x50, 40};
        rx.rfB = {0x40, 30};
        Start(rx);
        line->simulator->setPacing(false);
        std::unique_ptr<DetailPageForm> page;
        MonitorTab *tab = nullptr;
        QTimer *timer = nullptr;
        if (k26) {
            auto *f = new TForm3(line->link, line->table);
            page.reset(f);
            QVERIFY(f->OpenDetailPageK26(1));
            tab = f->Monitor;
            timer = f->Timer2;
        } else {
            auto *f = new TForm7(line->link, line->table);
            page.reset(f);
            QVERIFY(f->OpenDetailPageM4b(1, "A"));
            tab = f->Monitor;
            timer = f->Timer1;
        }
        Quiet(*page, timer);
        // Stop once the chart is full, then after one more sample (a pass
        // whose read went unanswered does not count).
        bool full = false;
        int missed = tab->MissedReads;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (tab->MissedReads != missed) {
                missed = tab->MissedReads;
                return;
            }
            if (full || tab->SampleCount >= limit)
                tab->StopClick();
        });
        watch.start(0);
        tab->RunClick();
        QCOMPARE(tab->SampleCount, limit);
        QVERIFY(timer->isActive());
        const auto before = tab->MonitorPointsA.Points();
        QCOMPARE(before[0].y, 154);
        QVERIFY(before[static_cast<size_t>(limit)].y != 154);

        full = true;
        timer->stop();
        tab->RunClick();
        QCOMPARE(tab->SampleCount, limit);
        const auto after = tab->MonitorPointsA.Points();
        for (int j = 0; j < limit; ++j)
            QCOMPARE(after[static_cast<size_t>(j)].y, before[static_cast<size_t>(j + 1)].y);
        QCOMPARE(after[static_cast<size_t>(limit)].x, limit);
        page->findChild<QTabWidget *>()->setCurrentIndex(1);
        Shot(*page, k26 ? "k26_monitor.png" : "m4b_monitor.png");
        page->close();
    }

    // The level rule's two ends: raw = low gives 6 dBuV (row 140), a level
    // below one row is drawn at row 154.
    void monitorLevelEdges()
    {
        sim::Receiver rx = SmallBand(sim::Family::K26, 8);
        rx.txFrequency = rx.frequency;
        rx.calLowA = rx.calLowB = 0x20;
        rx.calHighA = rx.calHighB = 0x60;
        rx.rfA = {0x20, 0};
        rx.rfB = {0x15, 0}; // 0.53 x (21 - 32) + 6 = 0.16 dBuV: no row
        Start(rx);
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        Quiet(form, form.Timer2);
        QTimer::singleShot(0, &form, [&] { form.BitBtn16Click(); });
        form.BitBtn15Click();
        QCOMPARE(form.Monitor->SampleCount, 1);
        QCOMPARE(form.Monitor->MonitorPointsA.Points()[1].y, 140);
        QCOMPARE(form.StaticText28->text(), QString("-101.0dBm"));
        QCOMPARE(form.StaticText27->text(), QString("2.0uV"));
        QCOMPARE(form.Monitor->MonitorPointsB.Points()[1].y, 154);
        // 0.4 dB, that is -106.6 dBm, shown with three significant digits.
        QCOMPARE(form.StaticText30->text(), QString("-107.0dBm"));
        QCOMPARE(form.StaticText29->text(), QString("1.0uV"));
        form.close();
    }

    // The K26 receiver switched off while recording: three unanswered polls,
    // the offline message, the page closed.
    void k26ReceiverOffDuringRecording()
    {
        sim::Receiver rx = SmallBand(sim::Family::K26, 8);
        Start(rx);
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        Quiet(form, form.Timer2);
        QTimer::singleShot(100, &form, [&] {
            line->simulator->addFault(sim::Fault::silent(7));
            line->simulator->clearLog();
        });
        form.BitBtn15Click();
        QCOMPARE(messages, QStringList({"     07  Offline"}));
        QVERIFY(!form.isVisible());
        QCOMPARE(Count("%07N"), 3);
        QVERIFY(!form.Timer2->isActive());
        QCOMPARE(PollingEnabled, 1);
        QCOMPARE(form.Monitor->RunningFlag, 0);
    }

    // The M4b reads once per sample: a read without a reply is skipped and
    // counted, never drawn.
    void m4bReadWithoutReplyIsSkipped()
    {
        sim::Receiver rx = SmallBand(sim::Family::M4b, 8);
        Start(rx);
        TForm7 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageM4b(1, "A"));
        Quiet(form, form.Timer1);
        line->simulator->addFault(sim::Fault::silent(7, "N", 2));
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (Count("%07N") >= 5)
                form.BitBtn9Click();
        });
        watch.start(0);
        form.BitBtn8Click();
        QCOMPARE(Count("%07N"), 5);
        QCOMPARE(form.Monitor->MissedReads, 2);
        QCOMPARE(form.Monitor->SampleCount, 3);
        QVERIFY(form.isVisible());
        QVERIFY(messages.isEmpty());
        QVERIFY(form.Timer1->isActive());
        form.close();
    }

    // The line hangs up while a sweep or a recording runs: every step then
    // gets no answer at once. The K26 sweep takes its first unconfirmed tune
    // for an offline receiver and closes the page; the M4b loops go on, and
    // wait as long as a silent receiver would keep them instead of spinning.
    // Stopped, the page's level poll finds the receiver offline and the page
    // closes.
    void loopOnAHungUpLineDoesNotSpin_data()
    {
        QTest::addColumn<bool>("k26");
        QTest::addColumn<bool>("sweep");
        QTest::addColumn<bool>("endsItself");
        QTest::newRow("K26 continuous sweep") << true << true << true;
        QTest::newRow("M4b continuous sweep") << false << true << false;
        QTest::newRow("M4b recording") << false << false << false;
    }
    void loopOnAHungUpLineDoesNotSpin()
    {
        QFETCH(bool, k26);
        QFETCH(bool, sweep);
        QFETCH(bool, endsItself);
        Start(SmallBand(k26 ? sim::Family::K26 : sim::Family::M4b, 960));
        std::unique_ptr<TForm3> k26Form;
        std::unique_ptr<TForm7> m4bForm;
        DetailPageForm *form = nullptr;
        QTimer *levels = nullptr;
        QLineEdit *box = nullptr;
        if (k26) {
            k26Form = std::make_unique<TForm3>(line->link, line->table);
            QVERIFY(k26Form->OpenDetailPageK26(1));
            form = k26Form.get();
            levels = k26Form->Timer2;
            box = k26Form->Edit6;
            k26Form->RadioButton8->setChecked(true);
        } else {
            m4bForm = std::make_unique<TForm7>(line->link, line->table);
            QVERIFY(m4bForm->OpenDetailPageM4b(1, "A"));
            form = m4bForm.get();
            levels = m4bForm->Timer1;
            box = m4bForm->EditEx1;
            m4bForm->RadioButton8->setChecked(true);
        }
        Quiet(*form, levels);
        // One step of the sweep sets the frequency box once; one pass of the
        // recording without an answer counts a missed read.
        int boxChanges = 0;
        QObject::connect(box, &QLineEdit::textChanged, form, [&] { ++boxChanges; });
        const auto steps = [&] { return sweep ? boxChanges : m4bForm->Monitor->MissedReads; };
        int atHangUp = -1, atStop = -1;
        QTimer::singleShot(150, form, [&] {
            line->simulator->hangUp();
            atHangUp = steps();
        });
        QTimer::singleShot(150 + 1500, form, [&] {
            if (!form->isVisible())
                return;
            atStop = steps();
            if (!sweep)
                m4bForm->BitBtn9Click();
            else if (k26)
                k26Form->BitBtn18Click();
            else
                m4bForm->BitBtn4Click();
        });
        if (!sweep)
            m4bForm->BitBtn8Click();
        else if (k26)
            k26Form->BitBtn18Click();
        else
            m4bForm->BitBtn4Click();
        QVERIFY(atHangUp >= 0);
        if (endsItself) {
            QVERIFY(!form->isVisible());
            QCOMPARE(atStop, -1);
            QVERIFY(steps() - atHangUp <= 1);
        } else {
            QVERIFY(atStop >= 0);
            // 1.5 s at 0.3 s a step is five steps; a spinning loop makes
            // thousands.
            QVERIFY2(atStop - atHangUp <= 10, qPrintable(QString::number(atStop - atHangUp)));
            QVERIFY(atStop - atHangUp >= 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000);
        const QString offline = k26 ? QStringLiteral("     07  Offline") : QStringLiteral("07  Offline");
        QVERIFY2(messages.contains(offline), qPrintable(messages.join('\n')));
        QVERIFY(!levels->isActive());
        QCOMPARE(PollingEnabled, 1);
    }

    // The spectrum's Run stops a recording; closing the page stops it too,
    // without a timer left running.
    void closingThePageEndsTheRecording()
    {
        Start(SmallBand(sim::Family::M4b, 8));
        TForm7 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageM4b(1, "A"));
        Quiet(form, form.Timer1);
        size_t sentAtClose = 0;
        QTimer::singleShot(120, &form, [&] {
            form.close();
            sentAtClose = line->Sent().size();
        });
        form.BitBtn8Click();
        QVERIFY(sentAtClose > 0);
        QTest::qWait(100);
        QCOMPARE(line->Sent().size(), sentAtClose);
        QVERIFY(!form.Timer1->isActive());
        QCOMPARE(form.Monitor->RunningFlag, 0);
    }
};

QTEST_MAIN(TestSpectrumWindows)
#include "test_spectrumwindows.moc"
