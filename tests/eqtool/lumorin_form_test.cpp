// The main window of Lumorin, driven headless: the receiver hand-over
// through the real message channel, the manual rows as a user types into
// them, the graphs' pixels and the commands refused while a fit runs.
#include "eqtool/mainwindow.h"

#include "platform/messagechannel.h"

#include <QAction>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr unsigned kReceiverAddress = 0x8750;

// Answers the next modal message box and remembers what it said.
class BoxCatcher : public QObject {
public:
    QString title, text;
    int seen = 0;
    BoxCatcher()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                ++seen;
                box->accept();
            }
        });
        timer.start();
    }

private:
    QTimer timer;
};

QStringList visibleUploadItems(const TForm1 &f)
{
    QStringList out;
    for (const QAction *a : f.uploadItems) {
        if (a->isVisible() != a->isEnabled())
            return {QStringLiteral("item %1 visible but disabled or the reverse").arg(a->text())};
        if (a->isVisible())
            out << a->text();
    }
    return out;
}

QStringList allNumbers()
{
    QStringList out;
    for (int i = 1; i <= 64; ++i)
        out << QString::number(i);
    return out;
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QColor pixel(const TImage *img, int x, int y)
{
    return QColor(img->Picture.pixel(x, y));
}

} // namespace

class LumorinFormTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir socketDir;
    std::unique_ptr<TForm1> form;

private slots:
    void initTestCase()
    {
        QVERIFY(socketDir.isValid());
        // A private folder for the channel's socket, so that nothing else
        // listening under the caption on this machine is involved.
        qputenv("TMPDIR", socketDir.path().toLocal8Bit());
    }

    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup()
    {
        form.reset();
    }

    void captionAndStartState()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Lumorin.Net"));
        QVERIFY(!form->addressReceived);
        QCOMPARE(visibleUploadItems(*form), allNumbers());
        QCOMPARE(form->ComboBox3->currentIndex(), 0);
        // Preset EQ has run: rows at the preset frequencies, row 1 selected.
        const char *freqs[6] = {"0.06", "0.2", "0.8", "2.4", "6", "15"};
        QLineEdit *rowFreq[6] = {form->Edit6, form->Edit9, form->Edit12, form->Edit15, form->Edit18, form->Edit21};
        for (int r = 0; r < 6; ++r)
            QCOMPARE(rowFreq[r]->text(), QString::fromLatin1(freqs[r]));
        QVERIFY(form->RadioButton1->isChecked());
        QCOMPARE(form->FcBar->value(), 40);
        QCOMPARE(form->BwBar->value(), 100);
        QCOMPARE(form->GainBar->value(), 0);
        QCOMPARE(form->statusText(), QString());
    }

    void uploadMenuFollowsTheHandedOverAddress()
    {
        struct Step {
            unsigned message;
            long long lParam;
            QStringList expected;
        };
        const Step steps[] = {
            {kReceiverAddress, 12, {QStringLiteral("12")}},
            {kReceiverAddress, 7, {QStringLiteral("7")}},
            {kReceiverAddress, 0, {}},
            {kReceiverAddress, 65, {}},
            {kReceiverAddress, 64, {QStringLiteral("64")}},
            {0x8751, 3, {QStringLiteral("64")}}, // another message: ignored
            {kReceiverAddress, 0x10000 + 12, {QStringLiteral("12")}}, // only the low 16 bits count
            {kReceiverAddress, -1, {}},
        };
        for (const Step &s : steps) {
            const QByteArray what = QByteArray::number(s.message, 16) + " lParam " + QByteArray::number(s.lParam);
            const int before = form->receiverAddress;
            QVERIFY2(platform::MessageChannel::postMessage(QStringLiteral("Lumorin.Net"), s.message, 0, s.lParam),
                     what.constData());
            if (s.message == kReceiverAddress)
                QTRY_VERIFY2(form->addressReceived && form->receiverAddress == static_cast<std::int16_t>(s.lParam & 0xFFFF),
                             what.constData());
            else
                QTest::qWait(100);
            QCOMPARE(visibleUploadItems(*form), s.expected);
            // Opening the submenu rebuilds it from the same state.
            emit form->Download1->aboutToShow();
            QCOMPARE(visibleUploadItems(*form), s.expected);
            if (s.message != kReceiverAddress)
                QCOMPARE(form->receiverAddress, before);
        }
        QVERIFY(form->addressReceived); // never cleared
    }

    void keyFilterAdmitsDigitsSignPointAndBackspace()
    {
        QLineEdit *edit = form->Edit8; // row 1 gain
        typeInto(edit, QStringLiteral("a1b.,5x-e"));
        QCOMPARE(edit->text(), QStringLiteral("1.5-"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("1.5"));
        QTest::keyClick(edit, Qt::Key_Left); // keys that type nothing still move the cursor
        QTest::keyClicks(edit, QStringLiteral("2"));
        QCOMPARE(edit->text(), QStringLiteral("1.25"));
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); // no paste through a control key
        QCOMPARE(edit->text(), QStringLiteral("1.25"));
    }

    void enterAppliesAllRowsAndClampsThem_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("section");
        QTest::addColumn<double>("fc");
        QTest::addColumn<double>("bw");
        QTest::addColumn<double>("gain");

        // Row 1 frequency above the top: the edit becomes 20, the section sits
        // on the grid point nearest to 20 kHz.
        QTest::newRow("freq 25 -> 20") << "Edit6" << "25" << "20" << 26 << 19942.0 << 19942.0 << 0.0;
        QTest::newRow("freq 0.01 -> 0.02") << "Edit6" << "0.01" << "0.02" << 26 << 20.0 << 20.0 << 0.0;
        QTest::newRow("Q 300 -> 200, high shelf") << "Edit13" << "300" << "200" << 28 << 800.0 << 22050.0 << 0.0;
        QTest::newRow("Q 0 low shelf") << "Edit13" << "0" << "0" << 28 << 800.0 << 0.0 << 0.0;
        QTest::newRow("Q -5 -> 0") << "Edit13" << "-5" << "0" << 28 << 800.0 << 0.0 << 0.0;
        QTest::newRow("gain -25 -> -20") << "Edit14" << "-25" << "-20" << 28 << 800.0 << 800.0 << -20.0;
        QTest::newRow("gain 25 -> 20") << "Edit23" << "25" << "20" << 31 << 15000.0 << 15000.0 << 20.0;
        // Row 2 cuts to whole hertz before snapping: 1004 Hz -> 1000 Hz.
        QTest::newRow("row 2 whole hertz") << "Edit9" << "1.0046" << "1.0046" << 27 << 1000.0 << 1000.0 << 0.0;
        // Row 1 keeps the fraction: 1004.6 Hz is nearer to 1009 Hz.
        QTest::newRow("row 1 fraction") << "Edit6" << "1.0046" << "1.0046" << 26 << 1009.0 << 1009.0 << 0.0;
    }

    void enterAppliesAllRowsAndClampsThem()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, section);
        QFETCH(double, fc);
        QFETCH(double, bw);
        QFETCH(double, gain);

        auto *e = form->findChild<QLineEdit *>(edit);
        QVERIFY(e);
        typeInto(e, typed);
        QCOMPARE(e->text(), typed);
        const auto applied = form->model.manualApplyCount;
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(form->model.manualApplyCount, applied + 1);
        QCOMPARE(e->text(), shown);
        const eqcore::EqSection &s = form->model.bank[section];
        QCOMPARE(s.filterFc, fc);
        // Q 1 everywhere else: bandwidth = fc; the shelves are 0 and 22050.
        QCOMPARE(s.filterBw, bw);
        QCOMPARE(s.filterGain, gain);
    }

    void enterInAnEmptyEditDoesNothing()
    {
        const auto applied = form->model.manualApplyCount;
        typeInto(form->Edit7, QString());
        QCOMPARE(form->Edit7->text(), QString());
        QTest::keyClick(form->Edit7, Qt::Key_Return);
        QCOMPARE(form->model.manualApplyCount, applied);
    }

    void textThatIsNotANumberIsReportedAndStopsTheApply()
    {
        BoxCatcher boxes;
        const auto applied = form->model.manualApplyCount;
        typeInto(form->Edit11, QStringLiteral("-"));
        QTest::keyClick(form->Edit11, Qt::Key_Return);
        QTRY_COMPARE(boxes.seen, 1);
        QVERIFY2(boxes.text.contains(QStringLiteral("'-'")), qPrintable(boxes.text));
        QCOMPARE(form->model.manualApplyCount, applied);
        // Preset EQ replaces the broken row and leaves everything usable.
        form->PresetEQ1Click();
        QCOMPARE(boxes.seen, 1);
        QCOMPARE(form->Edit11->text(), QStringLiteral("0"));
        QVERIFY(form->FcBar->isEnabled() && form->RadioButton1->isEnabled());
        QVERIFY(form->RadioButton1->isChecked());
    }

    void selectingARowSnapsItsFrequencyThroughTheBar()
    {
        typeInto(form->Edit15, QStringLiteral("1.005"));
        QTest::mouseClick(form->RadioButton4, Qt::LeftButton);
        QVERIFY(form->RadioButton4->isChecked());
        QVERIFY(!form->RadioButton1->isChecked());
        QCOMPARE(form->FcBar->value(), form->model.NearestGridIndex(1009));
        QCOMPARE(form->Edit15->text(), QStringLiteral("1.009"));
        QCOMPARE(form->model.bank[29].filterFc, 1009.0);

        // The gain bar writes into the selected row and applies at once.
        form->GainBar->setValue(-350);
        QCOMPARE(form->Edit17->text(), QStringLiteral("-3.5"));
        QCOMPARE(form->model.bank[29].filterGain, -3.5);
        QCOMPARE(form->Edit8->text(), QStringLiteral("0")); // row 1 untouched
    }

    void graphsAreDrawnOnTheirBitmaps()
    {
        QCOMPARE(form->Image1->Picture.size(), QSize(513, 273));
        QCOMPARE(form->Image2->Picture.size(), QSize(513, 273));
        QCOMPARE(form->Image3->Picture.size(), QSize(529, 289));
        QCOMPARE(form->Image1->geometry(), QRect(384, 18, 513, 273));
        QCOMPARE(form->Image4->geometry(), QRect(376, 312, 529, 289));

        const QColor black(0, 0, 0), lime(0, 255, 0), aqua(0, 255, 255), blue(0, 0, 255), red(255, 0, 0);
        // Flat curves after start: source plus EQ (drawn last) on the 0 dB row.
        QCOMPARE(pixel(form->Image1, 250, 136), aqua);
        QCOMPARE(pixel(form->Image1, 250, 81), lime);  // +10 dB
        QCOMPARE(pixel(form->Image1, 250, 191), lime); // -10 dB
        QCOMPARE(pixel(form->Image1, 283, 60), lime);  // 1 kHz
        QCOMPARE(pixel(form->Image1, 116, 60), lime);  // 100 Hz
        QCOMPARE(pixel(form->Image1, 250, 60), black);
        QCOMPARE(pixel(form->Image2, 250, 136), lime); // nothing active below: grid only
        QCOMPARE(pixel(form->Image3, 4, 4), blue);
        QCOMPARE(pixel(form->Image3, 264, 284), blue);
        // The level captions follow the scale.
        QCOMPARE(form->upperLevelCaptions[0]->y(), 93);
        QCOMPARE(form->lowerLevelCaptions[4]->y(), 505);

        // Row 1 (60 Hz, Q 1) at +6 dB: a red section curve peaking at 60 Hz.
        typeInto(form->Edit8, QStringLiteral("6"));
        QTest::keyClick(form->Edit8, Qt::Key_Return);
        QCOMPARE(pixel(form->Image2, 79, 103), red);
        QCOMPARE(pixel(form->Image2, 85, 60), black);

        // The 2 s timer redraws what is pending, then clears it.
        form->model.redrawPending = true;
        form->model.curvesDrawn = false;
        form->Timer2Timer();
        QVERIFY(form->model.curvesDrawn);
        QVERIFY(!form->model.redrawPending);
        QCOMPARE(form->Timer2->interval(), 2000);
        QVERIFY(form->Timer2->isActive());
    }

    void curveLoadsReportOnTheStatusLine()
    {
        BoxCatcher boxes;
        form->Button3Click(); // source before any target
        QTRY_COMPARE(boxes.seen, 1);
        QCOMPARE(boxes.title, QStringLiteral("Error"));
        QCOMPARE(boxes.text, QStringLiteral("Pls Open File of Target Mic First !!"));

        form->LoadTargetFile(socketDir.filePath(QStringLiteral("missing.dat")));
        QCOMPARE(form->Edit1->text(), QStringLiteral("missing"));
        QCOMPARE(form->statusText(), QStringLiteral("Target File:missing Open Failed  !!! \n"));
        QVERIFY(!form->model.targetLoaded);

        form->LoadTargetFile(QStringLiteral(EQ_TEST_DATA_DIR "/condenser_target.dat"));
        QVERIFY(form->model.targetLoaded);
        QCOMPARE(form->Edit1->text(), QStringLiteral("condenser_target"));
        form->LoadSourceFile(socketDir.filePath(QStringLiteral("gone.dat")));
        QCOMPARE(form->Edit24->text(), QString());
        QCOMPARE(form->statusText(), QStringLiteral("Mic File:gone Load Failed  !!! \n"));
        form->LoadSourceFile(QStringLiteral(EQ_TEST_DATA_DIR "/dynamic_source.dat"));
        QCOMPARE(form->Edit24->text(), QStringLiteral("dynamic_source"));
        QVERIFY(form->model.redrawPending);

        form->Reset1Click();
        QCOMPARE(form->Edit1->text(), QString());
        QCOMPARE(form->Edit24->text(), QString());
        QVERIFY(!form->model.targetLoaded);
    }

    // Both curve dialogs first open in the folder of the curves shipped
    // beside the program, which holds curves and nothing else; a curve
    // chosen there loads.
    void curveDialogsOpenWhereTheShippedCurvesAre()
    {
        const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/mic-curves"));
        const QStringList shipped = folder.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
        QCOMPARE(shipped, QStringList({QStringLiteral("mic-condenser.dat"), QStringLiteral("mic-dynamic.dat"),
                                       QStringLiteral("mic-flat-reference.dat"), QStringLiteral("mic-lavalier.dat")}));
        QStringList opened;
        QTimer chooser;
        QStringList complaints;
        QSet<QFileDialog *> typedInto;
        bool handling = false;
        // The dialog's own complaint (on a loaded machine the completion list
        // can still be filling the name box when Open is pressed) comes from
        // inside the chooser's own tick, which a timer never re-enters: a
        // timer of its own notes and closes it, and the choice is made again.
        QTimer boxCloser;
        connect(&boxCloser, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                complaints << box->text();
                box->reject();
            }
        });
        boxCloser.start(10);
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || handling)
                return;
            handling = true;
            if (complaints.size() > 3) {
                dialog->reject(); // it never takes the file: the checks below fail
                handling = false;
                return;
            }
            if (!typedInto.contains(dialog)) {
                typedInto.insert(dialog);
                opened << dialog->directory().absolutePath();
                // As a user types the start of a name, the completion list opens.
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
                    QTest::keyClicks(name, QStringLiteral("mic-"));
                    QTest::qWait(200);
                }
            }
            dialog->selectFile(folder.filePath(opened.size() == 1 ? QStringLiteral("mic-condenser.dat")
                                                                  : QStringLiteral("mic-dynamic.dat")));
            static_cast<QDialog *>(dialog)->accept(); // as the Open button does
            handling = false;
        });
        chooser.start(10);
        form->Button2Click();
        form->Button3Click();
        chooser.stop();
        boxCloser.stop();
        QVERIFY2(complaints.size() <= 3, qPrintable(complaints.join('\n')));
        QCOMPARE(opened, QStringList({folder.absolutePath(), folder.absolutePath()}));
        // Nothing of the dialogs stays on screen.
        for (QFileDialog *d : {form->OpenDialog1, form->OpenDialog2})
            for (QCompleter *c : d->findChildren<QCompleter *>())
                QVERIFY(!c->popup()->isVisible());
        int popups = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != form.get())
                ++popups;
        QCOMPARE(popups, 0);
        QCOMPARE(form->Edit1->text(), QStringLiteral("mic-condenser"));
        QCOMPARE(form->Edit24->text(), QStringLiteral("mic-dynamic"));
        QVERIFY(form->model.targetLoaded);
        QCOMPARE(form->model.lastFilePointCount, 122);
        QCOMPARE(form->statusText(), QString());
    }

    // A status text far wider than the window (a long path, a refusal with
    // its values) stays on one line inside the window's width: the window
    // neither grows nor is kept from shrinking, and the whole text is the
    // line's tooltip.
    void aLongStatusTextKeepsTheWindowsSize()
    {
        const QSize before = form->size();
        const QString path = QStringLiteral("/nonexistent/") + QString(300, QLatin1Char('p')) + QStringLiteral(".prj");
        form->LoadProjectFile(path);
        const QString text = QStringLiteral("File:") + path + QStringLiteral(" Open Failed  !!! \n");
        QCOMPARE(form->statusText(), text);
        QTest::qWait(100); // layouts and resizes are posted
        QCOMPARE(form->size(), before);
        QVERIFY2(form->minimumSizeHint().width() < before.width(), qPrintable(QString::number(form->minimumSizeHint().width())));
        QCOMPARE(form->statusSimpleText->toolTip(), text.trimmed());
        QVERIFY(form->statusSimpleText->width() <= form->width());

        // What is painted is the line's start, cut with an ellipsis.
        QImage shot(form->statusSimpleText->size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        form->statusSimpleText->render(&shot);
        int inkRight = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 128)
                    inkRight = std::max(inkRight, x);
        QVERIFY(inkRight > form->statusSimpleText->width() / 2);
        QVERIFY(inkRight < form->statusSimpleText->width());

        // The window still shrinks and grows as the user drags it.
        form->resize(500, 300);
        QTRY_COMPARE(form->size(), QSize(500, 300));
        form->resize(before);
        QTRY_COMPARE(form->size(), before);
    }

    void commandsThatChangeTheFitsDataWaitForIt()
    {
        form->LoadTargetFile(QStringLiteral(EQ_TEST_DATA_DIR "/condenser_target.dat"));
        form->fit.setThreadCount(1);
        form->Normal1Click();
        QVERIFY(form->fitRunning());
        for (QAction *a : {form->Reset1, form->PresetEQ1, form->OpenTargetMicFile1, form->OpenSourceMic1})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        for (QWidget *w : {static_cast<QWidget *>(form->Edit6), static_cast<QWidget *>(form->RadioButton2),
                           static_cast<QWidget *>(form->FcBar), static_cast<QWidget *>(form->GainBar)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));

        // Reached anyway (a queued click, a shortcut): refused.
        form->Reset1Click();
        QVERIFY(form->model.targetLoaded);
        form->LoadTargetFile(QStringLiteral(EQ_TEST_DATA_DIR "/dynamic_source.dat"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("condenser_target"));
        form->FcBar->setValue(300);
        QCOMPARE(form->FcBar->value(), 40);
        QCOMPARE(form->Edit6->text(), QStringLiteral("0.06"));

        // Stop ends the run at the next step; everything is usable again.
        form->Off1Click();
        QTRY_VERIFY(!form->fitRunning());
        QVERIFY(form->Reset1->isEnabled());
        QVERIFY(form->FcBar->isEnabled() && form->Edit6->isEnabled() && form->RadioButton2->isEnabled());

        // Closing the window during a fit stops the fit first.
        form->Fast1Click();
        QVERIFY(form->fitRunning());
        QVERIFY(form->close());
        QVERIFY(!form->fitRunning());
    }
};

QTEST_MAIN(LumorinFormTest)
#include "lumorin_form_test.moc"
