// Kvt2Net splash (TForm2): the program's first form; its timer creates the main screen.
#include "netcontrol/mainscreen/splash.h"

#include "netcontrol/mainscreen/mainwindow.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/mainscreen/jpegimage.h"
#include "netcontrol/program.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTimer>

TForm2 *Form2 = nullptr;

// Reads the whole resource. It returns an empty array when the resource cannot be opened.
QByteArray TForm2::SplashJpeg()
{
    QFile f(QStringLiteral(":/kvt2net/splash.jpg"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TForm2::TForm2(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("KVT2.Net"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    setPalette(pal);

    Image1 = new QLabel(this);
    // A null picture leaves the label without a pixmap and the form at a fixed 568 x 390.
    const QImage picture = DecodeJpeg(SplashJpeg());
    if (!picture.isNull()) {
        Image1->setPixmap(QPixmap::fromImage(picture));
        Image1->resize(picture.size());
        resize(picture.size());
    } else {
        resize(568, 390);
    }

    Label1 = new QLabel(QStringLiteral("2.71 WB"), this);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    Label1->setFont(f);
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(lp);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->move(522, 314);
    Label1->adjustSize();
    // Inside the picture even where this font is wider.
    if (Label1->geometry().right() >= width())
        Label1->move(std::max(0, width() - Label1->width() - 2), 314);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Puts the form's centre on the screen's centre. For example, 568 x 390 on a 1920 x 1080
        // screen gives (959, 539) - (283, 194), so the form moves to (676, 345).
        move(s.center() - rect().center());
    }

    Timer1 = new QTimer(this);
    Timer1->setInterval(60);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(30);
    connect(Timer2, &QTimer::timeout, this, &TForm2::Timer2Timer);
    // Both timers start together. Timer1 acts only once because it stops itself, while Timer2
    // keeps running for the whole run.
    Timer1->start();
    Timer2->start();
}

void TForm2::Timer1Timer()
{
    // Stopped first so that the main screen is created only once, although the timer was started
    // repeating.
    Timer1->stop();
    Form1 = new TForm1();
    Form1->FormCreate();
    // The main screen is shown only if ProgramEnding is still unset after FormCreate.
    if (!ProgramEnding)
        Form1->show();
}

void TForm2::Timer2Timer()
{
    if (!Form4)
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    // Centres Form4 horizontally with its top two form heights above the screen's bottom. For 446
    // x 83 on 1920 x 1080 this is (737, 914). It is re-applied every 30 ms while Form4 exists.
    Form4->move(s.width() / 2 - Form4->width() / 2, s.height() - 2 * Form4->height());
}

void TForm2::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Closing the splash ends the whole application, whatever other windows are open.
    QCoreApplication::quit();
}
