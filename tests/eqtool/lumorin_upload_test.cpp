// Tool > Upload in Lumorin's window against a simulated receiver: the
// download runs while the window keeps painting, the commands that would
// change the bank or start a second exchange are refused until it ends, and
// the status line ends with what became of it.
#include "eqtool/mainwindow.h"

#include "eqtool/download/eqdownload.h"
#include "eqtool/eqcore/exports.h"
#include "sim/simulator.h"

#include "filebytes.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class LumorinUpload : public QObject {
    Q_OBJECT
    QTemporaryDir m_private; // this test's own runtime folder and COM folder
    std::unique_ptr<sim::Simulator> m_sim;

    std::vector<std::string> Received() const
    {
        std::vector<std::string> out;
        for (const auto &e : m_sim->log())
            if (e.direction == sim::LogEntry::Direction::In)
                out.push_back(e.bytes);
        return out;
    }

private slots:
    void initTestCase()
    {
        // The window listens under its caption: keep it apart from other
        // tests that run at the same time.
        qputenv("TMPDIR", m_private.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_private.path().toLocal8Bit());
        qputenv("KESTA_COM_DIR", m_private.path().toLocal8Bit());
        sim::Bank bank;
        bank.add(sim::makeReceiver(sim::Family::M4b, 12, "2.03", "PASTOR"));
        m_sim = std::make_unique<sim::Simulator>(std::move(bank));
        QVERIFY(m_sim->start(m_private.path().toStdString(), "COM3"));
    }

    void uploadRunsBesideTheWindowAndRefusesWhatWouldDisturbIt()
    {
        TForm1 form;
        form.show();
        form.OnReceiverAddress(12);
        // A fitted-looking section in the bank.
        form.model.bank[3].filterFc = 2000;
        form.model.bank[3].filterBw = 800;
        form.model.bank[3].filterGain = -5.5;
        const double gainBefore = form.model.bank[3].filterGain;
        bool finished = false;
        form.onDownloadFinished = [&] { finished = true; };

        QAction *item = form.uploadItems[11];
        QVERIFY(item->isVisible() && item->isEnabled());
        item->trigger();
        QVERIFY(form.downloadRunning());
        QVERIFY(!form.Download1->menuAction()->isEnabled());
        QVERIFY(!form.PresetEQ1->isEnabled());
        QVERIFY(!form.Reset1->isEnabled());

        // Refused while it runs: a second upload, Start fit, Reset, Preset EQ,
        // the curve loads.
        QVERIFY(!form.StartDownload(12, 9));
        form.Normal1Click();
        QVERIFY(!form.fitRunning());
        form.Reset1Click();
        form.Button17Click();
        form.LoadTargetFile(QStringLiteral("/nonexistent/target.dat"));
        QCOMPARE(form.model.bank[3].filterGain, gainBefore);
        QVERIFY(form.Edit1->text().isEmpty());

        // The window answers all along: no stretch without events beyond
        // a generous bound (the exchange is not on this thread).
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QStringList seen;
        while (!finished && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            const QString s = form.statusText();
            if (seen.isEmpty() || seen.back() != s)
                seen << s;
        }
        QVERIFY(finished);
        // A download on this thread would hold it for the whole 3 s pause
        // after the connect at least; a busy machine may hold it for a
        // moment, not for seconds.
        QVERIFY2(longest < 2000, QByteArray::number(longest));
        QVERIFY(seen.contains(QStringLiteral("Serial port COM3 successfully reconfigured.\n")));
        QCOMPARE(form.statusText(), QStringLiteral("End of EQ Download.\n"));
        QVERIFY(!form.downloadRunning());
        QVERIFY(form.Download1->menuAction()->isEnabled());

        // What landed in slot 9 is the bank as it stood when Upload was chosen.
        eqdownload::SectionFloats fc {}, bw {}, gain {};
        for (int n = 0; n < 32; ++n) {
            fc[static_cast<std::size_t>(n)] = static_cast<float>(form.model.bank[n].filterFc);
            bw[static_cast<std::size_t>(n)] = static_cast<float>(form.model.bank[n].filterBw);
            gain[static_cast<std::size_t>(n)] = static_cast<float>(form.model.bank[n].filterGain);
        }
        const auto words = eqdownload::MakeDownloadWords(eqdownload::DesignDownloadCoefficients(fc, bw, gain), fc, bw, gain);
        const auto stored = m_sim->receiver(12)->eqSlots.slot(9);
        for (int i = 0; i < 160; ++i)
            QCOMPARE(stored[static_cast<std::size_t>(i)], words.words[static_cast<std::size_t>(i / 5)][static_cast<std::size_t>(i % 5)]);
        const auto in = Received();
        QCOMPARE(in.size(), size_t(162));
        QCOMPARE(in.front(), std::string("#12A1\r"));
        QCOMPARE(in.back(), std::string("#12A0\r"));
    }

    void refusedSectionSendsNothing()
    {
        TForm1 form;
        form.OnReceiverAddress(12);
        form.model.bank[1].filterFc = 10000;
        form.model.bank[1].filterBw = 22050;
        form.model.bank[1].filterGain = 18;
        bool finished = false;
        form.onDownloadFinished = [&] { finished = true; };
        m_sim->clearLog();
        QVERIFY(form.StartDownload(12, 9));
        QTRY_VERIFY(finished);
        QVERIFY2(form.statusText().startsWith(QStringLiteral("EQ Download refused: section 1 ")),
                 qPrintable(form.statusText()));
        QVERIFY(Received().empty());
    }

    // Started alone (no receiver handed over), Lumorin sends the group to
    // address 1; where no receiver answers there, the last line names the
    // address it tried, in sight at the window's default width.
    void aloneTheGroupGoesToAddressOneAndAFailureNamesIt()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY2(form.width() <= 640, qPrintable(QString::number(form.width())));
        QCOMPARE(form.ComboBox3->currentIndex(), 0);
        for (QLineEdit *e : form.groupPathEdits)
            e->setText(QStringLiteral("slot.prj"));
        bool finished = false;
        form.onDownloadFinished = [&] { finished = true; };
        m_sim->clearLog();
        form.Button4Click();
        QVERIFY(form.downloadRunning());
        QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
        QCOMPARE(form.statusText(),
                 QStringLiteral("End of EQ Download: 10 of 10 slots FAILED: slots 0..9 no receiver answered at "
                                "address 1, nothing sent. No slot was written.\n"));
        const QString visible = form.statusVisibleText();
        QVERIFY2(visible.contains(QStringLiteral("slots 0..9 no receiver answered at address 1")), qPrintable(visible));
        QVERIFY(form.statusSimpleText->fontMetrics().horizontalAdvance(visible)
                <= form.statusSimpleText->contentsRect().width());
        const auto in = Received();
        QVERIFY(!in.empty());
        for (const std::string &frame : in)
            QCOMPARE(frame, std::string("#01A1\r"));
    }

    // Group > Download sends the ten group slots into slots 0..9 of the
    // receiver the address box names, one download after another, and leaves
    // slot 9's parameters in the bank.
    void groupDownloadFillsSlotsZeroToNine()
    {
        TForm1 form;
        form.OnReceiverAddress(12);
        for (int slot = 0; slot < 10; ++slot) {
            const auto s = static_cast<std::size_t>(slot);
            for (std::size_t n = 0; n < 32; ++n) {
                form.projectGroup.groupFc[s][n] = 1000;
                form.projectGroup.groupBw[s][n] = 500;
                form.projectGroup.groupGain[s][n] = 0;
            }
            form.projectGroup.groupGain[s][2] = slot - 5.0; // one section tells the slots apart
        }

        // Not every slot holds a project: nothing is sent.
        m_sim->clearLog();
        form.Button4Click();
        QCOMPARE(form.statusText(), QStringLiteral("Projects not propriately opened\n"));
        QVERIFY(!form.downloadRunning());
        for (QLineEdit *e : form.groupPathEdits)
            e->setText(QStringLiteral("slot.prj"));

        bool finished = false;
        form.onDownloadFinished = [&] { finished = true; };
        form.Button4Click();
        QVERIFY(form.downloadRunning());
        QCOMPARE(form.GroupDownload1->text(), QStringLiteral("Wait!!"));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
        QCOMPARE(form.GroupDownload1->text(), QStringLiteral("Download"));
        QCOMPARE(form.statusText(), QStringLiteral("End of EQ Download.\n"));
        QCOMPARE(form.model.bank[2].filterGain, 4.0);

        for (int slot = 0; slot < 10; ++slot) {
            const auto s = static_cast<std::size_t>(slot);
            eqdownload::SectionFloats fc {}, bw {}, gain {};
            for (std::size_t n = 0; n < 32; ++n) {
                fc[n] = static_cast<float>(form.projectGroup.groupFc[s][n]);
                bw[n] = static_cast<float>(form.projectGroup.groupBw[s][n]);
                gain[n] = static_cast<float>(form.projectGroup.groupGain[s][n]);
            }
            const auto words = eqdownload::MakeDownloadWords(eqdownload::DesignDownloadCoefficients(fc, bw, gain), fc, bw, gain);
            const auto stored = m_sim->receiver(12)->eqSlots.slot(slot);
            for (int i = 0; i < 160; ++i)
                QCOMPARE(stored[static_cast<std::size_t>(i)],
                         words.words[static_cast<std::size_t>(i / 5)][static_cast<std::size_t>(i % 5)]);
        }
        const auto in = Received();
        QCOMPARE(in.size(), size_t(10 * 162));
    }

    // One slot whose bank does not fit the receiver's fixed point: the other
    // nine are written, and the last line says which slot failed and why
    // instead of the plain end of a download.
    void groupDownloadWithOneBadSlotNamesIt()
    {
        TForm1 form;
        form.OnReceiverAddress(12);
        for (int slot = 0; slot < 10; ++slot) {
            const auto s = static_cast<std::size_t>(slot);
            for (std::size_t n = 0; n < 32; ++n) {
                form.projectGroup.groupFc[s][n] = 1000;
                form.projectGroup.groupBw[s][n] = 500;
                form.projectGroup.groupGain[s][n] = 0;
            }
            form.projectGroup.groupGain[s][2] = slot + 1.0;
        }
        // An 18 dB high shelf in slot 3's section 30 has coefficients beyond 4.
        form.projectGroup.groupFc[3][30] = 10000;
        form.projectGroup.groupBw[3][30] = 22050;
        form.projectGroup.groupGain[3][30] = 18;
        for (QLineEdit *e : form.groupPathEdits)
            e->setText(QStringLiteral("slot.prj"));
        const auto slot3Before = m_sim->receiver(12)->eqSlots.slot(3);
        m_sim->clearLog();

        bool finished = false;
        form.onDownloadFinished = [&] { finished = true; };
        form.Button4Click();
        QVERIFY(form.downloadRunning());
        QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
        QCOMPARE(form.statusText(),
                 QStringLiteral("End of EQ Download: 1 of 10 slots FAILED: slot 3 refused, section 30 out of the "
                                "receiver's range, nothing sent. Written: slots 0..2, 4..9.\n"));
        QCOMPARE(m_sim->receiver(12)->eqSlots.slot(3), slot3Before);
        QCOMPARE(Received().size(), size_t(9 * 162));
    }

    // A project's stored group replaces the ten slots when it is loaded. The
    // Group menu then shows that group: the slots the project held, ticked
    // as taken from it, the slots it held empty cleared. The group download
    // and the PIC file send exactly the ticked slots, or nothing.
    void groupAfterAProjectLoadIsWhatTheMenuShows()
    {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        // Ten projects, each with its own section 2, as a user saves them.
        std::vector<QString> slotFiles;
        for (int slot = 0; slot < 10; ++slot) {
            TForm1 maker;
            maker.model.bank[2].filterFc = 1500 + 100 * slot;
            maker.model.bank[2].filterBw = 400;
            maker.model.bank[2].filterGain = slot + 0.5;
            slotFiles.push_back(files.filePath(QStringLiteral("mic%1.prj").arg(slot)));
            maker.SaveProjectFile(slotFiles.back());
            QCOMPARE(maker.statusText(), QStringLiteral("File:%1 Saved\n").arg(slotFiles.back()));
        }
        // Projects saved before any slot was loaded, and with EQ0..EQ4 loaded.
        const QString bare = files.filePath(QStringLiteral("bare.prj"));
        const QString half = files.filePath(QStringLiteral("half.prj"));
        {
            TForm1 maker;
            maker.SaveProjectFile(bare);
            for (int slot = 0; slot < 5; ++slot)
                maker.LoadGroupSlotFile(slot, slotFiles[static_cast<std::size_t>(slot)]);
            maker.SaveProjectFile(half);
        }

        TForm1 form;
        form.show();
        form.OnReceiverAddress(12);
        // Ten other projects ticked first (mic9 in every slot).
        for (int slot = 0; slot < 10; ++slot)
            form.LoadGroupSlotFile(slot, slotFiles[9]);
        for (QAction *a : form.groupSlotItems)
            QVERIFY(a->isChecked());

        // The bare project empties the group: no tick stays, the status line
        // says so, and neither the download nor the PIC file sends zeros.
        form.LoadProjectFile(bare);
        for (int slot = 0; slot < 10; ++slot) {
            QVERIFY(!form.groupSlotItems[static_cast<std::size_t>(slot)]->isChecked());
            QVERIFY(!eqcore::GroupSlotHoldsProject(form.projectGroup, slot));
        }
        QCOMPARE(form.statusText(),
                 QStringLiteral("File:%1 Loaded; its group slots are empty, EQ0..EQ9 cleared: load them again\n").arg(bare));
        m_sim->clearLog();
        const auto slot0Before = m_sim->receiver(12)->eqSlots.slot(0);
        form.Button4Click();
        QCOMPARE(form.statusText(), QStringLiteral("Projects not propriately opened\n"));
        QVERIFY(!form.downloadRunning());
        const QString pic = files.filePath(QStringLiteral("group.log"));
        form.Button15Click();
        QCOMPARE(form.statusText(), QStringLiteral("Projects not properly opened\n"));
        form.SavePicFile(pic);
        QVERIFY(!QFileInfo::exists(pic));
        QTest::qWait(200);
        QVERIFY(Received().empty());
        QCOMPARE(m_sim->receiver(12)->eqSlots.slot(0), slot0Before);

        // Ticks again everywhere, then the project with EQ0..EQ4: those come
        // from it, EQ5..EQ9 are cleared.
        for (int slot = 0; slot < 10; ++slot)
            form.LoadGroupSlotFile(slot, slotFiles[9]);
        form.LoadProjectFile(half);
        QCOMPARE(form.statusText(),
                 QStringLiteral("File:%1 Loaded; EQ5..EQ9 cleared (empty in it), EQ0..EQ4 taken from it\n")
                     .arg(half));
        for (int slot = 0; slot < 10; ++slot) {
            QAction *item = form.groupSlotItems[static_cast<std::size_t>(slot)];
            QCOMPARE(item->isChecked(), slot < 5);
            if (slot < 5)
                QVERIFY2(item->toolTip().contains(QStringLiteral("from the group stored in ") + half),
                         qPrintable(item->toolTip()));
        }
        form.Button4Click();
        QCOMPARE(form.statusText(), QStringLiteral("Projects not propriately opened\n"));
        QVERIFY(!form.downloadRunning());
        // The user fills EQ5..EQ9 from their own files.
        for (int slot = 5; slot < 10; ++slot) {
            form.LoadGroupSlotFile(slot, slotFiles[static_cast<std::size_t>(slot)]);
            QCOMPARE(form.statusText(), QStringLiteral("File:%1 Loaded into EQ%2\n").arg(slotFiles[static_cast<std::size_t>(slot)]).arg(slot));
        }

        // What each slot must hold: EQ0..EQ4 as the project stored them (its
        // sections and their design), EQ5..EQ9 from their own files.
        auto read = [](const QString &path) {
            return eqcore::ParseProject(kesta::testsupport::FileBytes(path).toStdString());
        };
        const eqcore::ProjectReadResult halfRead = read(half);
        QVERIFY2(halfRead.ok, halfRead.error.c_str());
        eqcore::ProjectGroup expected = halfRead.data.group;
        for (int slot = 0; slot < 10; ++slot) {
            const eqcore::ProjectReadResult r = read(slotFiles[static_cast<std::size_t>(slot)]);
            QVERIFY2(r.ok, r.error.c_str());
            if (slot >= 5) {
                eqcore::SetGroupSlot(expected, slot, r.data);
            } else {
                // The project holds the sections its slot file had.
                const auto s = static_cast<std::size_t>(slot);
                for (std::size_t n = 0; n < 32; ++n) {
                    QCOMPARE(expected.groupFc[s][n], r.data.fc[n]);
                    QCOMPARE(expected.groupGain[s][n], r.data.gain[n]);
                }
            }
        }
        form.SavePicFile(pic);
        eqcore::ComputeGroupWords(expected);
        QCOMPARE(kesta::testsupport::FileBytes(pic), QByteArray::fromStdString(eqcore::FormatPicFile(expected)));

        bool finished = false;
        form.onDownloadFinished = [&] { finished = true; };
        m_sim->clearLog();
        form.Button4Click();
        QVERIFY(form.downloadRunning());
        QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
        QCOMPARE(form.statusText(), QStringLiteral("End of EQ Download.\n"));
        for (int slot = 0; slot < 10; ++slot) {
            const auto s = static_cast<std::size_t>(slot);
            eqdownload::SectionFloats fc {}, bw {}, gain {};
            for (std::size_t n = 0; n < 32; ++n) {
                fc[n] = static_cast<float>(expected.groupFc[s][n]);
                bw[n] = static_cast<float>(expected.groupBw[s][n]);
                gain[n] = static_cast<float>(expected.groupGain[s][n]);
            }
            QCOMPARE(gain[2], static_cast<float>(slot + 0.5));
            const auto words =
                eqdownload::MakeDownloadWords(eqdownload::DesignDownloadCoefficients(fc, bw, gain), fc, bw, gain);
            QCOMPARE(words.badSection, -1);
            const auto stored = m_sim->receiver(12)->eqSlots.slot(slot);
            for (int i = 0; i < 160; ++i)
                QCOMPARE(stored[static_cast<std::size_t>(i)],
                         words.words[static_cast<std::size_t>(i / 5)][static_cast<std::size_t>(i % 5)]);
        }
    }

    void cleanupTestCase() { m_sim.reset(); }
};

QTEST_MAIN(LumorinUpload)
#include "lumorin_upload_test.moc"
