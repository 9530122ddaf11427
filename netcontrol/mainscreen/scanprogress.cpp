// Kvt2Net scan progress (TForm4): the receiver scan's port, percentage and SKIP.
#include "netcontrol/mainscreen/scanprogress.h"

#include "netcontrol/mainscreen/mainwindow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <algorithm>

TForm4 *Form4 = nullptr;

TForm4::TForm4(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    resize(446, 83);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    setPalette(pal);

    QFont heading;
    heading.setPixelSize(16);
    Label1 = new QLabel(QStringLiteral("Checking Connected Receivers -->"), this);
    Label1->setFont(heading);
    Label1->setGeometry(14, 6, 420, 20);

    Label2 = new QLabel(QStringLiteral("SKIP"), this);
    QFont skip;
    skip.setPixelSize(16);
    Label2->setFont(skip);
    QPalette sp = Label2->palette();
    sp.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0xFF));
    Label2->setPalette(sp);
    Label2->setGeometry(330, 6, 110, 20);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->installEventFilter(this);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 64);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(14, 44, 417, 25);

    Label3 = new QLabel(this);
    Label3->hide();
}

void TForm4::Label2Click()
{
    // Ends the address scan after the current address. The bar is asked to
    // go one past its end and shows full, as a bar clamps what it is given.
    ProgressBar1->setValue(std::clamp(Discovery::SkipPosition, ProgressBar1->minimum(), ProgressBar1->maximum()));
    if (Form1)
        Form1->SkipScan();
}

bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton && Label2->rect().contains(m->position().toPoint()))
            Label2Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
