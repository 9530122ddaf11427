/*
 * Maps the level displays' colours onto Qt colours and builds the small controls the detail pages
 * place at fixed positions. Lamps and click labels keep their current colour and pass mouse
 * presses to optional callbacks that their owner sets. Blocks are plain labels whose window colour
 * stands for a bar or a meter segment.
 */
#include "netcontrol/pages/pagewidgets.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

QColor ToQColor(pagelevels::Colour c)
{
    using pagelevels::Colour;
    switch (c) {
    case Colour::White: return QColor(255, 255, 255);
    case Colour::Red: return QColor(255, 0, 0);
    case Colour::Lime: return QColor(0, 255, 0);
    case Colour::Orange: return QColor(255, 128, 0);
    case Colour::Yellow: return QColor(255, 255, 0);
    case Colour::Aqua: return QColor(0, 255, 255);
    case Colour::Unchanged: break;
    }
    // Colour::Unchanged gives an invalid QColor; the Lamp overload filters it out before calling
    // here.
    return QColor();
}

Lamp::Lamp(QWidget *parent, QColor colour)
    : QWidget(parent)
    , m_colour(colour)
{
}

void Lamp::SetColour(const QColor &c)
{
    // An equal colour skips update(), so readings that keep a lamp's colour cause no repaint.
    if (c == m_colour)
        return;
    m_colour = c;
    update();
}

void Lamp::SetColour(pagelevels::Colour c)
{
    // Unchanged leaves the lamp as it was, which is how a reading that decides no colour keeps the
    // last one.
    if (c != pagelevels::Colour::Unchanged)
        SetColour(ToQColor(c));
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(m_colour);
    // Shrinking the rectangle by one pixel keeps the right and bottom edges of the 1-pixel outline
    // inside the widget.
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

ClickLabel::ClickLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Auto-fill paints the palette's Window colour behind the text; without it SetBackground would
    // show no change.
    setAutoFillBackground(true);
    SetBackground(Qt::white);
}

void ClickLabel::SetBackground(const QColor &c)
{
    m_background = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

void ClickLabel::mousePressEvent(QMouseEvent *e)
{
    // The callbacks are optional; the event is accepted either way, so it does not reach the
    // parent.
    if (OnMouseDown)
        OnMouseDown(e->button());
    e->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *e)
{
    if (OnMouseUp)
        OnMouseUp(e->button());
    e->accept();
}

void MouseDownButton::mousePressEvent(QMouseEvent *e)
{
    // The base handler runs first, so the button still shows pressed and keeps its usual signals;
    // the action follows only for the left button.
    QPushButton::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && OnMouseDown)
        OnMouseDown();
}

QLabel *MakeBlock(QWidget *parent, const QRect &geometry, const QColor &colour, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    SetBlockColour(l, colour);
    return l;
}

void SetBlockColour(QLabel *block, const QColor &colour)
{
    // The level displays set their colours on every reading; a block that
    // already has its own palette in that colour is left alone (setting a
    // palette resolves it against the application's, which is not free).
    const QPalette &current = block->palette();
    if (block->testAttribute(Qt::WA_SetPalette) && current.color(QPalette::Active, QPalette::Window) == colour
        && current.color(QPalette::Inactive, QPalette::Window) == colour
        && current.color(QPalette::Disabled, QPalette::Window) == colour)
        return;
    QPalette pal = block->palette();
    pal.setColor(QPalette::Window, colour);
    block->setPalette(pal);
}

QLabel *MakeCaption(QWidget *parent, const QString &text, int x, int y, int w)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 20);
    return l;
}

QLabel *MakeReadout(QWidget *parent, int x, int y, int w)
{
    auto *l = new QLabel(parent);
    l->setGeometry(x, y, w, 20);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setFont(QFont(QStringLiteral("Monospace"), 8));
    return l;
}

void ShrinkFontToFit(QLabel *label, int width)
{
    QFont f = label->font();
    // A font sized in points has pixelSize -1, so the start value then comes from the metrics'
    // line height.
    int px = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
    // Steps down one pixel at a time and stops at 6 pixels even if the text is still wider.
    while (px > 6 && QFontMetrics(f).horizontalAdvance(label->text()) > width) {
        f.setPixelSize(--px);
    }
    label->setFont(f);
}

QPushButton *MakeButton(QWidget *parent, const QString &text, int x, int y, int w, int h)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}
