// Lumorin main window ("Lumorin.Net"): construction, menus, hand-over of
// the receiver address, curve files and the automatic fit's steps.
#include "eqtool/mainwindow.h"
#include "eqtool/about.h"

#include "eqtool/eqcore/eqformat.h"
#include "platform/launcher.h"
#include "platform/messagechannel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <exception>

// main sets this to the one main window and clears it once the event loop has ended.
TForm1 *Form1 = nullptr;

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(QWidget *parent, const QString &name, int left, int top, int width, int height)
    : QWidget(parent), Picture(width, height, QImage::Format_RGB32)
{
    // Picture is the back buffer. Its size is fixed here and equals the widget's, and it stays
    // white until the first drawing. The opaque flag tells Qt that the paint event covers the
    // whole widget, so no background is cleared beforehand.
    setObjectName(name);
    setGeometry(left, top, width, height);
    Picture.fill(Qt::white);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Copies the whole buffer. Anything drawn into Picture shows only after the widget's update().
void TImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, Picture);
}

// ---------------------------------------------------------------------------
// Construction

namespace {

// Used both as the window title and as the name the message listener listens under.
const QString kCaption = QStringLiteral("Lumorin.Net");

QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

// A positive width fixes the label's width and takes the height its text needs; otherwise the
// label is sized to its text. The parent owns the label.
QLabel *makeLabel(QWidget *parent, const QString &text, int left, int top, int width = -1)
{
    auto *label = new QLabel(text, parent);
    label->move(left, top);
    if (width > 0)
        label->resize(width, label->sizeHint().height());
    else
        label->adjustSize();
    return label;
}

// Every edit is 21 pixels high; the manual rows below are spaced 26 pixels apart.
QLineEdit *makeEdit(QWidget *parent, const QString &name, int left, int top, int width, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(left, top, width, 21);
    return edit;
}

// The status line: one line of text that never asks for more room than the
// window gives it. A text too long for the line first has its file path
// shortened in the middle ("File:/home/…/show.prj Saved"), so the result
// that follows the path stays in sight; only what still does not fit is cut
// at the end. The whole text stays the label's text and its tooltip.
class StatusLine : public QLabel {
public:
    using QLabel::QLabel;
    // The zero-width hint keeps a long status text from widening the status bar or the window. The
    // height is one text line.
    QSize sizeHint() const override { return {0, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

    // The part is the text to shorten in the middle, normally the file path given to showStatus.
    // An empty part means only the end is cut.
    void setShortenedPart(const QString &part) { m_part = part; update(); }

    QString visibleText() const
    {
        // Only the first line of the text is ever shown.
        QString line = text();
        const qsizetype end = line.indexOf(QLatin1Char('\n'));
        if (end >= 0)
            line.truncate(end);
        const QFontMetrics fm = fontMetrics();
        const int width = contentsRect().width();
        if (fm.horizontalAdvance(line) <= width)
            return line;
        // The part follows the text's "File:" (or "Target File:").
        const qsizetype at = m_part.isEmpty() ? -1 : line.indexOf(m_part, line.indexOf(QLatin1Char(':')) + 1);
        if (at >= 0) {
            const QString before = line.left(at);
            const QString after = line.mid(at + m_part.size());
            const QString ellipsis(QChar(0x2026));
            // room is the width left over for the part. When the text before and after is already
            // wider than the line, room is negative: the part becomes a single ellipsis and the
            // final right elision cuts the rest.
            const int room = width - fm.horizontalAdvance(before + after);
            QString part = fm.elidedText(m_part, Qt::ElideMiddle, room);
            if (part.isEmpty() || fm.horizontalAdvance(part) > room)
                part = ellipsis;
            line = before + part + after;
        }
        return fm.elidedText(line, Qt::ElideRight, width);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        // Draws the shortened line itself instead of using QLabel's own painting, so text() and
        // the tooltip keep the whole text.
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, visibleText());
    }

private:
    QString m_part;
};

} // namespace

// Builds the widgets first, then the status line, timers and listener. FormCreate then runs the
// Reset pair on a complete window. Timer2 starts last, so the first redraw comes after
// construction.
TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    buildMenus();
    buildPage();
    buildGraphs();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    statusSimpleText = new StatusLine(StatusBar1);
    statusSimpleText->setObjectName(QStringLiteral("SimpleText"));
    statusSimpleText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusSimpleText->setFixedHeight(statusSimpleText->fontMetrics().height());
    // With an ignored width and a fixed one-line height, the status line gets only the room the
    // window gives it.
    statusSimpleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    StatusBar1->addWidget(statusSimpleText, 1);
    setStatusBar(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Redraws are polled every 2 s: a load sets redrawPending, and the curves appear at the next
    // tick.
    Timer2->setInterval(2000);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    fitTimer = new QTimer(this);
    fitTimer->setObjectName(QStringLiteral("fitTimer"));
    // With a zero interval the fit steps whenever the event loop is idle; each step is bounded by
    // the time slice given in fitTimerTimeout.
    fitTimer->setInterval(0);
    connect(fitTimer, &QTimer::timeout, this, &TForm1::fitTimerTimeout);

    // The window is reachable under its caption from its creation on.
    listener = new platform::MessageListener(this);
    connect(listener, &platform::MessageListener::messageReceived, this, &TForm1::Dispatch);
    // Kvt2Net cannot reach the window while this lasts: say so; the
    // listener keeps trying.
    connect(listener, &platform::MessageListener::listenFailed, this,
            [this](const QString &why) { showStatus(why.toStdString()); });
    // Listening starts only after the signals are connected, so no message or failure report is
    // lost.
    listener->listen(kCaption);

    // A sizable window that opens smaller than its contents: the user enlarges
    // it to see both graphs whole.
    resize(630, 394 + menuBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }

    FormCreate();
    Timer2->start();
}

// The fit timer is stopped before the fit is stepped to its end with zero time budgets, so no
// timeout runs against a window being destroyed. finishFit is not called here, so no beep and no
// display update follow.
TForm1::~TForm1()
{
    WaitForDownload();
    fitTimer->stop();
    if (fit.isRunning()) {
        fit.requestStop();
        while (fit.step(std::chrono::microseconds(0)) != eqcore::FitStepResult::Finished) {
        }
    }
}

void TForm1::buildMenus()
{
    QMenuBar *MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    // Creates an action that carries the object name and links its triggered signal to a member
    // handler taking no arguments.
    auto item = [this](QMenu *menu, const QString &name, const QString &caption, void (TForm1::*handler)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    QMenu *File1 = MainMenu1->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    TTTTyy1 = item(File1, QStringLiteral("TTTTyy1"), QStringLiteral("Load Project"), &TForm1::TTTTyy1Click);
    Save1 = item(File1, QStringLiteral("Save1"), QStringLiteral("Save Project"), &TForm1::Save1Click);
    OpenTargetMicFile1 = item(File1, QStringLiteral("OpenTargetMicFile1"), QStringLiteral("Load Target Mic File"),
                              &TForm1::OpenTargetMicFile1Click);
    OpenSourceMic1 = item(File1, QStringLiteral("OpenSourceMic1"), QStringLiteral("Load Source Mic File"),
                          &TForm1::OpenSourceMic1Click);
    SaveCurve1 = File1->addMenu(QStringLiteral("Save Curve"));
    SaveCurve1->setObjectName(QStringLiteral("SaveCurve1"));
    SaveCurve1->menuAction()->setObjectName(QStringLiteral("SaveCurve1"));
    SaveCurve1->addAction(QStringLiteral("Save Target"))->setObjectName(QStringLiteral("SaveTarget1"));
    SaveCurve1->addAction(QStringLiteral("Save Target+ManualEQ"))->setObjectName(QStringLiteral("SaveTargetManualEQ1"));
    SaveCurve1->addAction(QStringLiteral("Save Manual EQ"))->setObjectName(QStringLiteral("SaveManualEQ1"));
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Exit2 = item(File1, QStringLiteral("Exit2"), QStringLiteral("Exit"), &TForm1::Exit2Click);

    QMenu *Tool1 = MainMenu1->addMenu(QStringLiteral("Tool"));
    Tool1->setObjectName(QStringLiteral("Tool1"));
    Download1 = Tool1->addMenu(QStringLiteral("Upload"));
    Download1->setObjectName(QStringLiteral("Download1"));
    Download1->menuAction()->setObjectName(QStringLiteral("Download1"));
    // The Upload list is brought up to date each time it is about to open.
    connect(Download1, &QMenu::aboutToShow, this, &TForm1::Download1Click);
    // Captions are the addresses 1..kUploadItems, and object names are N11, N21 and so on.
    // N11Click reads the address back from the caption.
    for (int i = 0; i < kUploadItems; ++i) {
        const QString caption = QString::number(i + 1);
        QAction *a = Download1->addAction(caption);
        a->setObjectName(QStringLiteral("N") + caption + QStringLiteral("1"));
        connect(a, &QAction::triggered, this, &TForm1::N11Click);
        uploadItems[static_cast<std::size_t>(i)] = a;
    }
    QMenu *Calibration1 = Tool1->addMenu(QStringLiteral("Calibration"));
    Calibration1->setObjectName(QStringLiteral("Calibration1"));
    QMenu *Start1 = Calibration1->addMenu(QStringLiteral("Start"));
    Start1->setObjectName(QStringLiteral("Start1"));
    Normal1 = item(Start1, QStringLiteral("Normal1"), QStringLiteral("Normal"), &TForm1::Normal1Click);
    Fast1 = item(Start1, QStringLiteral("Fast1"), QStringLiteral("Fast"), &TForm1::Fast1Click);
    Off1 = item(Calibration1, QStringLiteral("Off1"), QStringLiteral("Stop"), &TForm1::Off1Click);
    PresetEQ1 = item(Tool1, QStringLiteral("PresetEQ1"), QStringLiteral("Preset EQ"), &TForm1::PresetEQ1Click);
    Reset1 = item(Tool1, QStringLiteral("Reset1"), QStringLiteral("Reset"), &TForm1::Reset1Click);
    SingleProject1 = item(Tool1, QStringLiteral("SingleProject1"), QStringLiteral("Single Project"),
                          &TForm1::SingleProject1Click);
    ProjectGroup1 = item(Tool1, QStringLiteral("ProjectGroup1"), QStringLiteral("Project Group"),
                         &TForm1::ProjectGroup1Click);

    QMenu *Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Content1 = item(Help1, QStringLiteral("Content1"), QStringLiteral("Content"), &TForm1::Content1Click);
    About1 = item(Help1, QStringLiteral("About1"), QStringLiteral("About..."), &TForm1::About1Click);

    buildProjectCommands();
}

void TForm1::buildPage()
{
    PageControl1 = new QWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(PageControl1);

    // The tab headers are hidden and only the first page is ever active, so
    // the page is a plain panel filling the window.
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    // The page is larger than the window's opening size of 630 by about 394, so only its top-left
    // part shows until the window is enlarged.
    TabSheet1->setGeometry(0, 0, 940, 640);

    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet3->setGeometry(0, 0, 10, 10);
    // The hidden combo box holds the receiver address as index address−1; UpdateUploadMenu keeps
    // it in step.
    ComboBox3 = new QComboBox(TabSheet3);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    for (int i = 1; i <= kUploadItems; ++i)
        ComboBox3->addItem(QString::number(i));
    ComboBox3->setCurrentIndex(0);
    TabSheet3->hide();

    QWidget *page = TabSheet1;

    makeLabel(page, QStringLiteral("Target Mic"), 16, 10);
    Edit1 = makeEdit(page, QStringLiteral("Edit1"), 16, 26, 160, QString());
    makeLabel(page, QStringLiteral("Source Mic"), 192, 10);
    Edit24 = makeEdit(page, QStringLiteral("Edit24"), 192, 26, 160, QString());

    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(16, 60, 290, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label1 = makeLabel(page, QString(), 316, 61, 40);
    Label1->setObjectName(QStringLiteral("Label1"));

    makeLabel(page, QStringLiteral("Nunber"), 16, 86);
    makeLabel(page, QStringLiteral("Fc(KHz)"), 96, 86);
    makeLabel(page, QStringLiteral("Q"), 192, 86);
    makeLabel(page, QStringLiteral("Gain(dB)"), 276, 86);
    Edit5 = makeEdit(page, QStringLiteral("Edit5"), 16, 102, 64, QStringLiteral("0"));
    Edit2 = makeEdit(page, QStringLiteral("Edit2"), 96, 102, 80, QStringLiteral("0"));
    Edit3 = makeEdit(page, QStringLiteral("Edit3"), 192, 102, 68, QStringLiteral("0"));
    Edit4 = makeEdit(page, QStringLiteral("Edit4"), 276, 102, 76, QStringLiteral("0"));
    for (QLineEdit *e : {Edit5, Edit2, Edit3, Edit4})
        e->setReadOnly(true);

    // The six manual rows.
    makeLabel(page, QStringLiteral("Fc(KHz)"), 64, 140);
    makeLabel(page, QStringLiteral("Q"), 160, 140);
    makeLabel(page, QStringLiteral("Gain(dB)"), 256, 140);
    QRadioButton **selectors[6] = {&RadioButton1, &RadioButton2, &RadioButton3,
                                   &RadioButton4, &RadioButton5, &RadioButton6};
    // Row r uses Edit(6+3r), Edit(7+3r) and Edit(8+3r) for frequency, Q and gain. For example, row
    // 2 (r = 1) gets Edit9..Edit11 at top 184.
    QLineEdit **edits[18] = {&Edit6,  &Edit7,  &Edit8,  &Edit9,  &Edit10, &Edit11, &Edit12, &Edit13, &Edit14,
                             &Edit15, &Edit16, &Edit17, &Edit18, &Edit19, &Edit20, &Edit21, &Edit22, &Edit23};
    for (int r = 0; r < eqcore::kManualRows; ++r) {
        const int top = 158 + 26 * r;
        auto *rb = new QRadioButton(QString::number(r + 1), page);
        rb->setObjectName(QStringLiteral("RadioButton%1").arg(r + 1));
        rb->setGeometry(16, top, 44, 21);
        *selectors[r] = rb;
        rowSelectors[static_cast<std::size_t>(r)] = rb;
        for (int c = 0; c < 3; ++c) {
            const int n = 6 + 3 * r + c;
            QLineEdit *e = makeEdit(page, QStringLiteral("Edit%1").arg(n), 64 + 96 * c, top, 88, QStringLiteral("0"));
            // The window filters each row edit's events through its own eventFilter.
            e->installEventFilter(this);
            *edits[3 * r + c] = e;
        }
        rowFrequency[static_cast<std::size_t>(r)] = *edits[3 * r];
        rowQ[static_cast<std::size_t>(r)] = *edits[3 * r + 1];
        rowGain[static_cast<std::size_t>(r)] = *edits[3 * r + 2];
    }
    // The button is checked before the handlers are connected, so no row handler runs during
    // construction.
    RadioButton1->setChecked(true);
    void (TForm1::*rowClick[6])() = {&TForm1::RadioButton1Click, &TForm1::RadioButton2Click,
                                     &TForm1::RadioButton3Click, &TForm1::RadioButton4Click,
                                     &TForm1::RadioButton5Click, &TForm1::RadioButton6Click};
    for (int r = 0; r < eqcore::kManualRows; ++r) {
        connect(rowSelectors[static_cast<std::size_t>(r)], &QRadioButton::toggled, this,
                [this, handler = rowClick[r]](bool on) {
                    // toggled fires for the button turning off as well as for the one turning on,
                    // and only the latter runs the row handler. Neither runs while syncing is set,
                    // so setting a button from the model does not call back.
                    if (on && !syncing)
                        (this->*handler)();
                });
    }

    // The three bars act on the selected row.
    auto bar = [page](const QString &name, const QString &caption, int top, int lo, int hi) {
        makeLabel(page, caption, 16, top + 3);
        auto *s = new QSlider(Qt::Horizontal, page);
        s->setObjectName(name);
        s->setGeometry(64, top, 288, 24);
        s->setRange(lo, hi);
        s->setValue(0);
        return s;
    };
    FcBar = bar(QStringLiteral("FcBar"), QStringLiteral("Fc"), 322, 0, eqcore::kFcBarMax);
    BwBar = bar(QStringLiteral("BwBar"), QStringLiteral("Q"), 354, 0, eqcore::kBwBarMax);
    GainBar = bar(QStringLiteral("GainBar"), QStringLiteral("Gain"), 386, eqcore::kGainBarMin, eqcore::kGainBarMax);
    // Page steps are 10 on the Fc bar and 100 on the Q and gain bars.
    FcBar->setPageStep(10);
    BwBar->setPageStep(100);
    GainBar->setPageStep(100);
    // As with the row buttons, bar changes made while syncing is set reach no handler.
    connect(FcBar, &QSlider::valueChanged, this, [this] { if (!syncing) FcBarChange(); });
    connect(BwBar, &QSlider::valueChanged, this, [this] { if (!syncing) BwBarChange(); });
    connect(GainBar, &QSlider::valueChanged, this, [this] { if (!syncing) GainBarChange(); });
}

void TForm1::buildGraphs()
{
    QWidget *page = TabSheet1;
    // The frames lie behind the graphs: create them first.
    Image3 = new TImage(page, QStringLiteral("Image3"), 376, 10, 529, 289);
    Image4 = new TImage(page, QStringLiteral("Image4"), 376, 312, 529, 289);
    Image1 = new TImage(page, QStringLiteral("Image1"), 384, 18, 513, 273);
    Image2 = new TImage(page, QStringLiteral("Image2"), 384, 320, 513, 273);

    makeLabel(page, QStringLiteral("100"), 492, 602);
    makeLabel(page, QStringLiteral("1K"), 662, 602);
    makeLabel(page, QStringLiteral("10K"), 830, 602);
    makeLabel(page, QStringLiteral("20KHz"), 880, 602);
    makeLabel(page, QStringLiteral("dB"), 910, 8);
    const QString levels[5] = {QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("-5"),
                               QStringLiteral("-10")};
    // Level captions start at the top and are moved to their levels by DrawGraphFrames. The upper
    // set is named Label26..Label30 and the lower set Label31..Label35.
    for (int k = 0; k < 5; ++k) {
        upperLevelCaptions[static_cast<std::size_t>(k)] = makeLabel(page, levels[k], 910, 0);
        upperLevelCaptions[static_cast<std::size_t>(k)]->setObjectName(QStringLiteral("Label%1").arg(26 + k));
        lowerLevelCaptions[static_cast<std::size_t>(k)] = makeLabel(page, levels[k], 910, 0);
        lowerLevelCaptions[static_cast<std::size_t>(k)]->setObjectName(QStringLiteral("Label%1").arg(31 + k));
    }
}

void TForm1::FormCreate()
{
    TabSheet1->show();
    TabSheet3->hide();
    // These three commands start hidden and disabled.
    for (QAction *a : {SingleProject1, ProjectGroup1, SaveCurve1->menuAction()}) {
        a->setEnabled(false);
        a->setVisible(false);
    }
    setWindowTitle(kCaption);

    // The help file is looked for in the folder current at start. At the root
    // this doubles the separator, which the file system accepts.
    helpPath = QDir::currentPath() + QStringLiteral("/EQHLP.HLP");

    // These are the same two handlers that Reset runs, so the window opens in the state a Reset
    // leaves.
    Button16Click();
    Button17Click();

    // With no address yet, the Upload list offers every item.
    addressReceived = false;
    receiverAddress = 0;
}

// ---------------------------------------------------------------------------
// Shell: timers, hand-over, menu commands

void TForm1::Timer1Timer() {}

// However many changes set redrawPending within 2 s, the curves are redrawn only once.
void TForm1::Timer2Timer()
{
    if (model.redrawPending)
        RedrawCurves();
    model.redrawPending = false;
}

// Any other message is ignored, and wParam is never used.
void TForm1::Dispatch(unsigned message, long long /*wParam*/, long long lParam)
{
    if (message == WM_RECEIVER_ADDRESS)
        OnReceiverAddress(lParam);
}

void TForm1::OnReceiverAddress(long long lParam)
{
    addressReceived = true;
    // Keeps the low 16 bits as a signed number: 0x10003 gives 3, while 0xFFFF gives −1, which
    // matches no item.
    receiverAddress = static_cast<std::int16_t>(static_cast<std::uint16_t>(lParam & 0xFFFF));
    UpdateUploadMenu();
}

// Before any address arrives, every item is offered. Afterwards only the item equal to the address
// is offered, or none when the address lies outside 1..kUploadItems.
void TForm1::UpdateUploadMenu()
{
    if (!addressReceived) {
        for (QAction *a : uploadItems) {
            a->setVisible(true);
            a->setEnabled(true);
        }
        ComboBox3->setCurrentIndex(0);
        return;
    }
    for (QAction *a : uploadItems) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    // An address outside the list leaves the combo box without a selection.
    ComboBox3->setCurrentIndex(receiverAddress >= 1 && receiverAddress <= kUploadItems ? receiverAddress - 1 : -1);
    if (receiverAddress >= 1 && receiverAddress <= kUploadItems) {
        QAction *a = uploadItems[static_cast<std::size_t>(receiverAddress - 1)];
        a->setVisible(true);
        a->setEnabled(true);
    }
}

void TForm1::Download1Click()
{
    UpdateUploadMenu();
}

void TForm1::N11Click()
{
    const auto *item = qobject_cast<QAction *>(sender());
    if (!item)
        return;
    // A caption that is not a number starts nothing.
    bool ok = false;
    const int address = item->text().toInt(&ok);
    if (ok)
        StartDownload(address, 9);
}

void TForm1::TTTTyy1Click()
{
    Button19Click();
}

void TForm1::Save1Click()
{
    Button18Click();
}

void TForm1::OpenTargetMicFile1Click()
{
    Button2Click();
}

void TForm1::OpenSourceMic1Click()
{
    Button3Click();
}

void TForm1::Exit2Click()
{
    close();
}

void TForm1::Normal1Click()
{
    // The speed is set even while a fit runs. Panel1Click then only asks that fit to stop, and the
    // new speed applies to the next start.
    model.fitSpeed = eqcore::FitSpeed::Normal;
    Panel1Click();
}

void TForm1::Fast1Click()
{
    model.fitSpeed = eqcore::FitSpeed::Fast;
    Panel1Click();
}

void TForm1::Off1Click()
{
    Panel1Click();
}

void TForm1::PresetEQ1Click()
{
    Button17Click();
}

void TForm1::Reset1Click()
{
    Button16Click();
    Button17Click();
}

void TForm1::SingleProject1Click() {}

void TForm1::ProjectGroup1Click() {}

void TForm1::Content1Click()
{
    // When the help document cannot be opened, the warning names the full path that was looked
    // for.
    if (!platform::openDocument(helpPath))
        QMessageBox::warning(this, QStringLiteral("Help"), QStringLiteral("Cannot find the help file %1.").arg(helpPath));
}

void TForm1::About1Click()
{
    if (Form2)
        Form2->showCentredOn(this);
}

// Steps the fit to its end before the window closes, then finishFit restores the display and the
// commands. The close is always accepted.
void TForm1::closeEvent(QCloseEvent *event)
{
    // A running fit is stopped first, as a Stop would.
    if (fit.isRunning()) {
        fit.requestStop();
        while (fit.step(std::chrono::microseconds(0)) != eqcore::FitStepResult::Finished) {
        }
        finishFit();
    }
    event->accept();
}

bool TForm1::event(QEvent *event)
{
    // The status line holds its simple text; hovering menu items must not
    // wipe it.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

// Any exception from body ends in a critical message box and goes no further. A std::exception
// shows its what() text, read as UTF-8.
void TForm1::guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown error"));
    }
}

void TForm1::showException(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumorin"), text, QMessageBox::Ok, this);
    box.exec();
}

// A new text also replaces the shortened part with path, so an empty path clears it. Repeating the
// same text leaves the label alone and keeps the old part, unless a path is given.
void TForm1::showStatus(const std::string &text, const std::string &path)
{
    // The model's text is the one line shown: a handler that shows it again
    // (Reset, a curve load) never brings back a text the line has dropped.
    model.statusText = text;
    const QString t = qs(text);
    auto *line = static_cast<StatusLine *>(statusSimpleText);
    if (statusSimpleText->text() != t) {
        statusSimpleText->setText(t);
        statusSimpleText->setToolTip(t.trimmed());
        line->setShortenedPart(qs(path));
    } else if (!path.empty()) {
        line->setShortenedPart(qs(path));
    }
}

QString TForm1::statusText() const
{
    return statusSimpleText->text();
}

QString TForm1::statusVisibleText() const
{
    return static_cast<const StatusLine *>(statusSimpleText)->visibleText();
}

void TForm1::showFitDisplay()
{
    const eqcore::FitDisplay &d = model.fitDisplay;
    // Only texts that changed are set, because setText on a line edit resets its cursor and
    // repaints it.
    auto set = [](QLineEdit *e, const std::string &text) {
        const QString t = qs(text);
        if (e->text() != t)
            e->setText(t);
    };
    set(Edit5, d.sectionNumberText);
    set(Edit2, d.fcText);
    set(Edit3, d.qText);
    set(Edit4, d.gainText);
    ProgressBar1->setValue(d.progress);
    Label1->setText(qs(d.doneLabel));
}

void TForm1::updateCommandStates()
{
    // Idle means neither a fit nor a download is running; both lists of commands are enabled only
    // then.
    const bool idle = !fit.isRunning() && !m_downloading;
    // The download would read the bank while the fit rewrites it.
    for (QAction *a : {OpenTargetMicFile1, OpenSourceMic1, PresetEQ1, Reset1, Download1->menuAction()})
        a->setEnabled(idle);
    // Loading a project or a slot rewrites what the fit works on.
    for (QAction *a : {TTTTyy1, Save1, Group1->menuAction(), Export1->menuAction()})
        a->setEnabled(idle);
    pullRowsFromModel();
}

// ---------------------------------------------------------------------------
// Curve files

QString TForm1::MicCurveFolder()
{
    // The mic-curves folder beside the executable, not the current folder.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mic-curves"));
}

void TForm1::ClearFileDialogLeftovers(QFileDialog &dialog)
{
    // The name box's completion list is a window of its own: close it with
    // the dialog, and repaint the window under both, so that no picture of
    // either stays on screen where nothing repaints it by itself.
    for (QCompleter *c : dialog.findChildren<QCompleter *>())
        if (c->popup() && c->popup()->isVisible())
            c->popup()->hide();
    update();
}

void TForm1::Button2Click()
{
    // Nothing opens while a fit or download runs, which is the same rule that disables the menu
    // command.
    if (fit.isRunning() || m_downloading)
        return;
    model.curvesDrawn = false;
    // The dialog is made once and kept, so later uses start in the folder the user last went to.
    if (!OpenDialog1) {
        OpenDialog1 = new QFileDialog(this, QStringLiteral("Open TargetMic "));
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setNameFilter(QStringLiteral("*.dat (*.dat)"));
        OpenDialog1->setDefaultSuffix(QStringLiteral("dat"));
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        // The first time, where the curves shipped with the program are;
        // later where the user last went.
        if (QFileInfo(MicCurveFolder()).isDir())
            OpenDialog1->setDirectory(MicCurveFolder());
    }
    const int answer = OpenDialog1->exec();
    ClearFileDialogLeftovers(*OpenDialog1);
    // Cancel, or an accept with no file, leaves the model and window as they were, except that
    // curvesDrawn has already been cleared.
    if (answer != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    LoadTargetFile(OpenDialog1->selectedFiles().constFirst());
}

void TForm1::LoadTargetFile(const QString &path)
{
    if (fit.isRunning() || m_downloading)
        return;
    // The edit shows the name before the load, whatever its outcome. An exception from the load
    // appears in a box, and the status then shows model.statusText with the file name as the part
    // to shorten.
    Edit1->setText(qs(eqcore::DisplayNameFromPath(path.toStdString())));
    guarded([&] { model.LoadTargetCurve(path.toStdString()); });
    // A long file name gives way to the reason after it.
    showStatus(model.statusText, eqcore::DisplayNameFromPath(path.toStdString()));
    showFitDisplay();
    // The curves appear at Timer2's next tick.
    model.redrawPending = true;
}

void TForm1::Button3Click()
{
    if (fit.isRunning() || m_downloading)
        return;
    // The source needs the target first; LoadSourceFile checks the same rule for callers that skip
    // the dialog.
    if (!model.targetLoaded) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"), QStringLiteral("Pls Open File of Target Mic First !!"),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    model.curvesDrawn = false;
    if (!OpenDialog2) {
        OpenDialog2 = new QFileDialog(this, QStringLiteral("Open SourceMic"));
        OpenDialog2->setObjectName(QStringLiteral("OpenDialog2"));
        OpenDialog2->setNameFilter(QStringLiteral("*.dat (*.dat)"));
        OpenDialog2->setFileMode(QFileDialog::ExistingFile);
        OpenDialog2->setAcceptMode(QFileDialog::AcceptOpen);
        // The first time, where the curves shipped with the program are;
        // later where the user last went.
        if (QFileInfo(MicCurveFolder()).isDir())
            OpenDialog2->setDirectory(MicCurveFolder());
    }
    const int answer = OpenDialog2->exec();
    ClearFileDialogLeftovers(*OpenDialog2);
    if (answer != QDialog::Accepted || OpenDialog2->selectedFiles().isEmpty())
        return;
    LoadSourceFile(OpenDialog2->selectedFiles().constFirst());
}

void TForm1::LoadSourceFile(const QString &path)
{
    if (fit.isRunning() || m_downloading || !model.targetLoaded)
        return;
    Edit24->setText(qs(eqcore::DisplayNameFromPath(path.toStdString())));
    bool ok = false;
    // ok stays false when the load throws, so both a failed load and a thrown one leave the source
    // edit empty.
    guarded([&] { ok = model.LoadSourceCurve(path.toStdString()); });
    if (!ok)
        Edit24->clear();
    showStatus(model.statusText, eqcore::DisplayNameFromPath(path.toStdString()));
    showFitDisplay();
    model.redrawPending = true;
}

// ---------------------------------------------------------------------------
// Automatic fitting

void TForm1::Panel1Click()
{
    // One command both starts and stops. A running fit gets a stop request; otherwise a fit starts
    // unless a download runs or start() refuses.
    if (fit.isRunning()) {
        // The stop request; the run ends at the fit timer's next step.
        fit.requestStop();
        return;
    }
    if (m_downloading)
        return;
    if (!fit.start())
        return;
    updateCommandStates();
    showFitDisplay();
    // Commands are disabled before the first step runs.
    fitTimer->start();
}

void TForm1::fitTimerTimeout()
{
    // Short steps keep the window repainting and let Stop act at once.
    eqcore::FitStepResult result = eqcore::FitStepResult::Finished;
    // result starts as Finished, so a step that throws ends the run through finishFit.
    guarded([&] { result = fit.step(std::chrono::milliseconds(25)); });
    showFitDisplay();
    showStatus(model.statusText);
    // The run is also finished when the fit has stopped running without a Finished result.
    if (result == eqcore::FitStepResult::Finished || !fit.isRunning())
        finishFit();
}

void TForm1::finishFit()
{
    fitTimer->stop();
    // The beep marks only a run that lastRunDone reports as done.
    if (fit.lastRunDone())
        QApplication::beep();
    // The bars are enabled again and the commands restored, whether the run completed or was
    // stopped.
    model.manual.barsEnabled = true;
    showFitDisplay();
    showStatus(model.statusText);
    updateCommandStates();
}
