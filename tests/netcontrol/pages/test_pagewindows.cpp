// The two detail page windows against simulated receivers: opening, level
// polling, the offline close, the failed opening and the QOR wait.
#include "netcontrol/pages/k26page.h"
#include "netcontrol/pages/m4bpage.h"
#include "netcontrol/widgets/pagemessage.h"
#include "netcontrol/program.h"

#include "tests/netcontrol/pages/test_pagefixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using pagetest::BandReceiver;

class TestPageWindows : public QObject {
    Q_OBJECT

    QStringList messages;
    std::unique_ptr<pagetest::SimLine> line;

    void Start(const sim::Receiver &rx)
    {
        line = std::make_unique<pagetest::SimLine>();
        sim::Bank bank;
        bank.add(rx);
        QVERIFY(line->Start(std::move(bank)));
        pagetest::Discovered(line->table, 1, rx.address, sim::familyName(rx.family));
    }
    int Count(const std::string &sent) const
    {
        const auto s = line->Sent();
        return static_cast<int>(std::count(s.begin(), s.end(), sent));
    }
    void Shot(QWidget &w, const char *name)
    {
        const QString dir = qEnvironmentVariable("KESTA_PAGE_SHOTS");
        if (!dir.isEmpty())
            w.grab().save(dir + "/" + name);
    }

private slots:
    void init()
    {
        messages.clear();
        pagemessage::SetSink([this](const QString &t) { messages << t; });
        PollingEnabled = 0;
        TvRegion = 3; // Europe
    }
    void cleanup()
    {
        line.reset();
        pagemessage::SetSink({});
    }

    void k26OpensAndShowsLevels()
    {
        sim::Receiver rx = BandReceiver(sim::Family::K26, 7, "1.60");
        rx.group = 9;
        rx.channel = 3;
        rx.frequency = rx.channelCode(9, 3);
        rx.txFrequency = rx.frequency;
        Start(rx);
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        QVERIFY(form.isVisible());
        QVERIFY(messages.isEmpty());
        QCOMPARE(form.Edit1->text(), QString("     07"));
        QVERIFY(form.Edit1->isReadOnly());
        QCOMPARE(form.Edit3->text(), QString("      20"));
        QCOMPARE(form.Edit4->text(), QString("      19"));
        QCOMPARE(form.Edit7->text(), QString("798.000"));
        QCOMPARE(form.Edit8->text(), QString("822.000"));
        QCOMPARE(form.Edit9->text(), QString("   1.60"));
        QCOMPARE(form.Edit6->text(), QString::fromStdString(MHzText(25L * rx.frequency)));
        QCOMPARE(form.Edit5->text(), QString("63")); // 806.550 MHz in Europe
        QCOMPARE(PollingEnabled, 0);
        // The levels come with the page's poll, however late a busy machine runs it.
        QTRY_VERIFY_WITH_TIMEOUT(form.StaticText50->isVisible(), 30000);
        // Raw A 0x50 with calibration 0A/5A: 35 dBuV, 151 px, orange.
        QCOMPARE(form.StaticText50->width(), 151);
        QCOMPARE(form.StaticText26->text(), QString("100%"));
        QCOMPARE(form.Shape2->Colour(), QColor(0, 255, 0));
        Shot(form, "k26.png");
        form.close();
        QCOMPARE(PollingEnabled, 1);
        QVERIFY(!form.Timer2->isActive());
    }

    void m4bOpensAndShowsMeters()
    {
        sim::Receiver rx = BandReceiver(sim::Family::M4b, 7, "2.03");
        rx.encryption = true;
        rx.diversity = 27;
        Start(rx);
        TForm7 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageM4b(1, "D"));
        QCOMPARE(form.StaticText28->text(), QString("07"));
        QCOMPARE(form.StaticText139->Background(), QColor(255, 0, 0)); // YES red
        QCOMPARE(form.StaticText140->Background(), QColor(Qt::white));
        QCOMPARE(form.StaticText46->Background(), QColor(0, 255, 0));  // diversity lit
        QCOMPARE(form.StaticText31->text(), QString("1"));
        QTRY_COMPARE_WITH_TIMEOUT(form.Pie1->StartAngle(), 248, 30000);
        QCOMPARE(form.Pie1->EndAngle(), 292);
        // RF 0x50: 35 dBuV, about 56 uV: six segments; audio 4: eight; battery 5: nine.
        QTRY_VERIFY_WITH_TIMEOUT(form.RfSegments[5]->isVisible(), 30000);
        QVERIFY(!form.RfSegments[6]->isVisible());
        QVERIFY(form.AfSegments[7]->isVisible() && !form.AfSegments[8]->isVisible());
        QVERIFY(form.BatterySegments[8]->isVisible());
        // Squelch level 02: four segments.
        QVERIFY(form.SquelchSegments[3]->isVisible() && !form.SquelchSegments[4]->isVisible());
        Shot(form, "m4b.png");

        // Frequency typed into the numeric edit: cut to the grid, tuned, TV shown.
        form.EditEx1->setFocus();
        form.EditEx1->selectAll();
        QTest::keyClicks(form.EditEx1, "810.013");
        QTest::keyClick(form.EditEx1, Qt::Key_Return);
        QCOMPARE(form.EditEx1->text(), QString("810.000"));
        QCOMPARE(line->simulator->receiver(7)->frequency, 0x7E90);
        QCOMPARE(form.StaticText35->text(), QString("63"));
        QCOMPARE(form.StaticText31->text(), QString("**"));
        form.close();
    }

    // An opening that ends with "COM PORT Offline" leaves the page hidden and
    // gives the line back to the main screen's poll.
    void failedOpeningRestoresPolling()
    {
        Start(BandReceiver(sim::Family::K26, 7, "1.20"));
        line->simulator->addFault(sim::Fault::silent(7));
        TForm3 k26(line->link, line->table);
        QVERIFY(!k26.OpenDetailPageK26(1));
        QCOMPARE(messages, QStringList({"COM PORT Offline"}));
        QVERIFY(!k26.isVisible());
        QCOMPARE(PollingEnabled, 1);
        QVERIFY(!k26.Timer2->isActive());

        PollingEnabled = 0;
        messages.clear();
        TForm7 m4b(line->link, line->table);
        QVERIFY(!m4b.OpenDetailPageM4b(1, "D"));
        QCOMPARE(messages, QStringList({"COM PORT Offline"}));
        QCOMPARE(PollingEnabled, 1);
    }

    void k26OfflineCloseAfterTenTries()
    {
        Start(BandReceiver(sim::Family::K26, 7, "1.20"));
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        line->simulator->addFault(sim::Fault::silent(7));
        line->simulator->clearLog();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 30000); // ten silent polls, on a busy machine
        QCOMPARE(messages, QStringList({"     07  Offline"}));
        QCOMPARE(Count("%07N"), 10);
        QCOMPARE(PollingEnabled, 1);
        QVERIFY(!form.Timer2->isActive());
    }

    void m4bOfflineCloseAfterThreeTries()
    {
        Start(BandReceiver(sim::Family::M4b, 7, "2.03"));
        TForm7 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageM4b(1, "D"));
        line->simulator->addFault(sim::Fault::silent(7));
        line->simulator->clearLog();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 30000); // three silent polls, on a busy machine
        QCOMPARE(messages, QStringList({"07  Offline"}));
        QCOMPARE(Count("%07N"), 3);
        QCOMPARE(PollingEnabled, 1);
    }

    // A tune the K26 receiver leaves unanswered closes the page as offline;
    // the receiver table keeps its frequency.
    void k26UnansweredTuneClosesThePage()
    {
        Start(BandReceiver(sim::Family::K26, 7, "1.20"));
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        form.Timer2->stop();
        const std::string code = line->table.RxFrequency[1];
        line->simulator->addFault(sim::Fault::silent(7, "#K"));
        form.Edit6->setText("810");
        QTest::keyClick(form.Edit6, Qt::Key_Return);
        QCOMPARE(messages, QStringList({"     07  Offline"}));
        QVERIFY(!form.isVisible());
        QCOMPARE(line->table.RxFrequency[1], code);
    }

    void nameThroughTheKeyFilter()
    {
        Start(BandReceiver(sim::Family::K26, 7, "1.20"));
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        form.Timer2->stop();
        form.Edit2->setText("");
        QTest::keyClicks(form.Edit2, "ab$c.d");
        QCOMPARE(form.Edit2->text(), QString("ABCD"));
        line->simulator->clearLog();
        QTest::keyClick(form.Edit2, Qt::Key_Return);
        QCOMPARE(line->Sent().front(), std::string("#07CABCD  "));
        QCOMPARE(form.Edit2->text(), QString("ABCD  "));
        QCOMPARE(line->simulator->receiver(7)->name, std::string("ABCD  "));
    }

    // Every box of the pages with a key filter (name and frequency, on both
    // pages) takes the editing keys as editing, never as typed characters:
    // no refusal, nothing on the line, the text edited or the cursor or the
    // focus moved as in any edit.
    void editingKeysInEveryFilteredBox()
    {
        struct Key {
            const char *name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString text; // the key's text as the keyboard gives it
            int removed;  // position of the character removed, -1: none
            int cursor;   // cursor afterwards; -1: the focus has left
        };
        const QString del(QChar(0x7F));
        const Key keys[] = {
            {"Delete", Qt::Key_Delete, Qt::NoModifier, QString(), 2, 2},
            {"Delete with its DEL character", Qt::Key_Delete, Qt::NoModifier, del, 2, 2},
            {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), 1, 1},
            {"Left", Qt::Key_Left, Qt::NoModifier, QString(), -1, 1},
            {"Right", Qt::Key_Right, Qt::NoModifier, QString(), -1, 3},
            {"Home", Qt::Key_Home, Qt::NoModifier, QString(), -1, 0},
            {"End", Qt::Key_End, Qt::NoModifier, QString(), -1, 7},
            {"Shift+End", Qt::Key_End, Qt::ShiftModifier, QString(), -1, 7},
            {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), -1, -1},
            {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, QString(), -1, -1},
        };
        for (const sim::Family family : {sim::Family::K26, sim::Family::M4b}) {
            const bool k26 = family == sim::Family::K26;
            Start(BandReceiver(family, 7, k26 ? "1.20" : "2.03"));
            TForm3 k26Form(line->link, line->table);
            TForm7 m4bForm(line->link, line->table);
            QWidget *page = k26 ? static_cast<QWidget *>(&k26Form) : &m4bForm;
            QVERIFY(k26 ? k26Form.OpenDetailPageK26(1) : m4bForm.OpenDetailPageM4b(1, "D"));
            (k26 ? k26Form.Timer2 : m4bForm.Timer1)->stop();
            QApplication::setActiveWindow(page);
            QVERIFY(QTest::qWaitForWindowActive(page));
            const struct {
                const char *name;
                TEditEx *box;
                QString text; // the cursor starts at 2
            } boxes[] = {
                {"name", k26 ? k26Form.Edit2 : m4bForm.Edit1, QStringLiteral("ABC12")},
                {"frequency", k26 ? k26Form.Edit6 : m4bForm.EditEx1, QStringLiteral("810.000")},
            };
            for (const auto &b : boxes) {
                for (const Key &k : keys) {
                    const QString what = QStringLiteral("%1 page, %2 box, %3")
                                             .arg(k26 ? "K26" : "M4b", b.name, k.name);
                    messages.clear();
                    line->simulator->clearLog();
                    b.box->setText(b.text);
                    b.box->setFocus(Qt::OtherFocusReason);
                    QVERIFY2(b.box->hasFocus(), qPrintable(what));
                    b.box->setCursorPosition(2);
                    QTest::sendKeyEvent(QTest::Press, b.box, k.key, k.text, k.modifiers);
                    QTest::sendKeyEvent(QTest::Release, b.box, k.key, k.text, k.modifiers);
                    QString expected = b.text;
                    if (k.removed >= 0)
                        expected.remove(k.removed, 1);
                    QVERIFY2(b.box->text() == expected, qPrintable(what + ": " + b.box->text()));
                    if (k.cursor < 0) {
                        QVERIFY2(!b.box->hasFocus(), qPrintable(what));
                    } else {
                        QVERIFY2(b.box->hasFocus(), qPrintable(what));
                        QVERIFY2(b.box->cursorPosition() == std::min<int>(k.cursor, int(expected.size())),
                                 qPrintable(what + ": " + QString::number(b.box->cursorPosition())));
                    }
                    QVERIFY2(messages.isEmpty(), qPrintable(what + ": " + messages.join('\n')));
                    QVERIFY2(line->Sent().empty(), qPrintable(what));
                }
            }
            page->close();
        }
    }

    // Closing the page while its QOR wait runs ends the wait: no exchange
    // after the close and no timer started again.
    void closeDuringQorWaitEndsIt()
    {
        sim::Receiver rx = BandReceiver(sim::Family::K26, 7, "1.20");
        rx.qorMs = 20000;
        Start(rx);
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        size_t sentAtClose = 0;
        QTimer::singleShot(900, &form, [&] {
            form.close();
            sentAtClose = line->Sent().size();
        });
        form.BitBtn12Click();
        QVERIFY(sentAtClose > 0);
        QTest::qWait(150);
        QCOMPARE(line->Sent().size(), sentAtClose);
        QVERIFY(!form.Timer2->isActive());
        QVERIFY(!form.QorWaiting);
        QCOMPARE(PollingEnabled, 1);
    }

    // The receiver answers again: the wait ends and the level timer runs.
    void qorWaitEndsWhenTheReceiverAnswers()
    {
        sim::Receiver rx = BandReceiver(sim::Family::K26, 7, "1.20");
        rx.qorMs = 600;
        Start(rx);
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        line->simulator->clearLog();
        form.BitBtn12Click();
        QVERIFY(!form.QorWaiting);
        QVERIFY(form.Timer2->isActive());
        QVERIFY(form.BitBtn1->isEnabled());
        QCOMPARE(line->Sent().front(), std::string("%07O"));
        QVERIFY(Count("%07N") >= 2);
        form.close();
    }

    // A group change the receiver leaves unanswered: the page says so and the
    // boxes show the previous (renumbered) values again; the limits are asked
    // for all the same.
    void k26UnansweredGroupChangeShowsThePreviousValues()
    {
        sim::Receiver rx = BandReceiver(sim::Family::K26, 7, "1.60");
        rx.group = 9;
        rx.channel = 3;
        rx.frequency = rx.channelCode(9, 3);
        Start(rx);
        TForm3 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageK26(1));
        form.Timer2->stop();
        const QString freq = form.Edit6->text();
        line->simulator->addFault(sim::Fault::silent(7, "#D"));
        line->simulator->clearLog();
        form.BitBtn2Click();
        QCOMPARE(messages, QStringList({"Group/Channel not changed: the receiver did not confirm it"}));
        QCOMPARE(form.Edit3->text(), QString("      20"));
        QCOMPARE(form.Edit4->text(), QString("      19"));
        QCOMPARE(form.Edit6->text(), freq);
        QCOMPARE(line->Sent(), (std::vector<std::string> {"#07D0A01", "%07H"}));
        QVERIFY(form.isVisible());

        // Answered: the new group in the page's own numbering and its frequency.
        messages.clear();
        line->simulator->clearFaults();
        form.BitBtn2Click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(form.Edit3->text(), QString("      21"));
        QCOMPARE(form.Edit4->text(), QString("      17"));
        QCOMPARE(form.Edit6->text(), QString::fromStdString(MHzText(25L * rx.channelCode(10, 1))));
        form.close();
    }

    // The M4b page stays open after an unanswered tune and keeps its
    // frequency; squelch up lights two more segments.
    void m4bUnansweredTuneAndSquelchUp()
    {
        Start(BandReceiver(sim::Family::M4b, 7, "2.03"));
        TForm7 form(line->link, line->table);
        QVERIFY(form.OpenDetailPageM4b(1, "A"));
        form.Timer1->stop();
        const QString freq = form.EditEx1->text();
        line->simulator->addFault(sim::Fault::silent(7, "#K"));
        form.EditEx1->setText("810");
        QTest::keyClick(form.EditEx1, Qt::Key_Return);
        QCOMPARE(messages, QStringList({"Frequency not changed: the receiver did not confirm it"}));
        QCOMPARE(form.EditEx1->text(), freq);
        QVERIFY(form.isVisible());

        QVERIFY(!form.SquelchSegments[4]->isVisible());
        form.BitBtn21MouseDown();
        QVERIFY(form.SquelchSegments[5]->isVisible() && !form.SquelchSegments[6]->isVisible());
        form.close();
    }

    // The main screen closes both pages before an opening, shown or not; each
    // close lets the main poll run.
    void closingAHiddenPageReleasesThePoll()
    {
        Start(BandReceiver(sim::Family::M4b, 7, "2.03"));
        TForm7 form(line->link, line->table);
        PollingEnabled = 0;
        form.close();
        QCOMPARE(PollingEnabled, 1);
        QVERIFY(form.OpenDetailPageM4b(1, "A"));
        form.hide();
        PollingEnabled = 0;
        form.close();
        QCOMPARE(PollingEnabled, 1);
        QVERIFY(!form.Timer1->isActive());
    }
};

QTEST_MAIN(TestPageWindows)
#include "test_pagewindows.moc"
