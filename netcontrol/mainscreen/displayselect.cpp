// Kvt2Net Display Select pop-up (TForm6): what the panels show.
#include "netcontrol/mainscreen/displayselect.h"

#include "netcontrol/mainscreen/mainwindow.h"

#include <algorithm>
#include <QEvent>
#include <QLabel>

TForm6 *Form6 = nullptr;

// Builds four hover-highlighted items, widens them all to fit the longest visible text and shows
// the first three.
TForm6::TForm6(QWidget *parent)
    // A single border with the caption and no buttons in the title bar.
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Display Select"));
    // Each item is a filled label watched by this form's event filter; mouse tracking lets moves
    // reach it without a button held down.
    auto item = [this](const QString &text, int top) {
        auto *l = new QLabel(text, this);
        l->setGeometry(0, top, 175, 17);
        l->setAutoFillBackground(true);
        l->setMouseTracking(true);
        l->installEventFilter(this);
        return l;
    };
    StaticText1 = item(QStringLiteral("Show Group and Channel"), 0);
    StaticText2 = item(QStringLiteral("Show Frequency"), 20);
    StaticText4 = item(QStringLiteral("Show Receiver's Address_Name"), 40);
    StaticText3 = item(QStringLiteral("Show Squelch"), 60);
    // Show Squelch still takes part in the resize and highlight loops, but it is hidden and lies
    // below the form's height.
    StaticText3->hide();
    // 175 wide, or as wide as the longest text where this font needs more.
    int wide = 175;
    for (QLabel *l : {StaticText1, StaticText2, StaticText4})
        wide = std::max(wide, l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin() + 4);
    for (QLabel *l : {StaticText1, StaticText2, StaticText3, StaticText4})
        l->resize(wide, l->height());
    // A height of 57 just holds the first three items (tops 0, 20 and 40, each 17 high).
    resize(wide, 57);
    // Nothing is highlighted at first: every item starts grey with black text.
    Highlight(nullptr);
}

void TForm6::Highlight(QLabel *item)
{
    for (QLabel *l : {StaticText1, StaticText2, StaticText3, StaticText4}) {
        QPalette p = l->palette();
        const bool on = l == item;
        p.setColor(QPalette::Window, on ? QColor(0x00, 0x00, 0xFF) : QColor(0xF0, 0xF0, 0xF0));
        p.setColor(QPalette::WindowText, on ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x00, 0x00, 0x00));
        l->setPalette(p);
    }
}

void TForm6::StaticText1MouseDown()
{
    // The pop-up closes first, and then the main screen, if there is one, rewrites the name
    // labels.
    close();
    if (Form1)
        Form1->ShowGroupChannel();
}

void TForm6::StaticText2MouseDown()
{
    close();
    if (Form1)
        Form1->ShowFrequency();
}

// Show Squelch only closes the pop-up.
void TForm6::StaticText3MouseDown()
{
    close();
}

void TForm6::StaticText4MouseDown()
{
    close();
    if (Form1)
        Form1->ShowAddressName();
}

bool TForm6::eventFilter(QObject *watched, QEvent *event)
{
    // The index of the watched label picks its handler: 0 to 3 stand for StaticText1, 2, 3 and 4
    // in that order.
    const QLabel *items[] = {StaticText1, StaticText2, StaticText3, StaticText4};
    for (int i = 0; i < 4; ++i) {
        if (watched != items[i])
            continue;
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            // Enter as well as MouseMove, so an item lights up as soon as the mouse reaches it.
            Highlight(const_cast<QLabel *>(items[i]));
        } else if (event->type() == QEvent::MouseButtonPress) {
            switch (i) {
            case 0: StaticText1MouseDown(); break;
            case 1: StaticText2MouseDown(); break;
            case 2: StaticText3MouseDown(); break;
            default: StaticText4MouseDown(); break;
            }
            // The press is consumed here and goes no further.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
