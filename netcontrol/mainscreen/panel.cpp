#include "netcontrol/mainscreen/panel.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace {
const QColor BarColour {0x06, 0xB0, 0x25};
const QColor BarTrough {0xE6, 0xE6, 0xE6};

QFont sizedFont(int points, bool bold = false)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// One palette for every panel and its buttons, with every colour of it set.
// The style keeps the faces it has drawn for a button under the button's
// palette. A panel with a palette of its own gives each of its buttons a
// palette of their own as well (the panel's, completed from the
// application's), so every panel a rescan builds would leave another set of
// faces in that cache, never drawn again. With one whole palette, given to
// the buttons too, a new panel's buttons are drawn from the faces already
// there.
const QPalette &PanelPalette()
{
    static const QPalette shared = [] {
        QPalette p = QGuiApplication::palette();
        for (int g = 0; g < QPalette::NColorGroups; ++g)
            for (int r = 0; r < QPalette::NColorRoles; ++r) {
                const auto group = static_cast<QPalette::ColorGroup>(g);
                const auto role = static_cast<QPalette::ColorRole>(r);
                p.setBrush(group, role, p.brush(group, role));
            }
        p.setColor(QPalette::Window, PanelColour::Face);
        return p;
    }();
    return shared;
}
} // namespace

LevelBar::LevelBar(Qt::Orientation orientation, bool segmented, int minimum, int maximum, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_segmented(segmented)
    , m_min(minimum)
    , m_max(maximum)
    , m_value(minimum)
{
}

void LevelBar::setValue(int value)
{
    value = std::clamp(value, m_min, m_max);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void LevelBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, BarTrough);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect inner = r.adjusted(1, 1, -1, -1);
    const int span = m_max - m_min;
    if (span <= 0 || m_value <= m_min)
        return;
    const double frac = double(m_value - m_min) / span;
    if (!m_segmented) {
        QRect fill = inner;
        if (m_orientation == Qt::Vertical)
            fill.setTop(inner.bottom() + 1 - int(inner.height() * frac + 0.5));
        else
            fill.setWidth(int(inner.width() * frac + 0.5));
        p.fillRect(fill, BarColour);
        return;
    }
    // One block per step of the range, with a gap between blocks.
    const int steps = m_value - m_min;
    const int length = m_orientation == Qt::Vertical ? inner.height() : inner.width();
    const double block = double(length) / span;
    for (int i = 0; i < steps; ++i) {
        const int a = int(i * block) + 1;
        const int b = int((i + 1) * block) - 1;
        if (b <= a)
            continue;
        if (m_orientation == Qt::Vertical)
            p.fillRect(QRect(inner.left() + 1, inner.bottom() + 1 - b, inner.width() - 2, b - a), BarColour);
        else
            p.fillRect(QRect(inner.left() + a, inner.top() + 1, b - a, inner.height() - 2), BarColour);
    }
}

PanelLamp::PanelLamp(QWidget *parent)
    : QWidget(parent)
{
}

void PanelLamp::setColour(const QColor &c)
{
    if (c == m_colour)
        return;
    m_colour = c;
    update();
}

void PanelLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::black);
    p.setBrush(m_colour);
    p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

ReceiverPanel::ReceiverPanel(int slot, Family family, QWidget *parent)
    : QFrame(parent)
    , m_slot(slot)
    , m_family(family)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setPalette(PanelPalette());

    m_caption = new QLabel(this);
    m_caption->setGeometry(3, 30, 20, 14);
    m_caption->setFont(sizedFont(8));

    if (family == Family::K26)
        buildK26();
    else
        buildM4b();
    for (QPushButton *b : {speakerButton, detailButton})
        b->setPalette(PanelPalette());
    hide();
}

QLabel *ReceiverPanel::text(const QString &t, int x, int y, Qt::Alignment align)
{
    auto *l = new QLabel(t, this);
    l->setFont(sizedFont(7));
    l->adjustSize();
    if (align & Qt::AlignRight)
        l->move(x - l->width() + 12, y);
    else
        l->move(x, y);
    return l;
}

void ReceiverPanel::buildK26()
{
    resize(80, 80);
    buildNameLabel();

    secondLabel = new QLabel(this);
    secondLabel->setGeometry(62, 22, 20, 10);
    secondLabel->setFont(sizedFont(8));
    secondLabel->setAlignment(Qt::AlignCenter);
    secondLabel->setAutoFillBackground(true);
    QPalette pal = secondLabel->palette();
    pal.setColor(QPalette::Window, PanelColour::White);
    secondLabel->setPalette(pal);
    secondLabel->hide();

    bar1 = new LevelBar(Qt::Vertical, false, 0, 100, this);
    bar1->setGeometry(2, 22, 12, 40);
    bar2 = new LevelBar(Qt::Vertical, false, 0, 100, this);
    bar2->setGeometry(17, 22, 12, 40);
    bar3 = new LevelBar(Qt::Vertical, false, 0, 127, this);
    bar3->setGeometry(32, 22, 12, 40);

    lamp1 = new PanelLamp(this);
    lamp1->setGeometry(49, 24, 10, 10);
    lamp2 = new PanelLamp(this);
    lamp2->setGeometry(49, 36, 10, 10);
    lamp3 = new PanelLamp(this);
    lamp3->setGeometry(49, 48, 10, 10);
    for (PanelLamp *l : {lamp1, lamp2, lamp3})
        l->hide();

    text(QStringLiteral("A"), 4, 62);
    text(QStringLiteral("B"), 19, 62);
    text(QStringLiteral("AF"), 30, 62);
    text(QStringLiteral("RF"), 62, 35);
    text(QStringLiteral("Pilot"), 62, 45);

    speakerButton = new QPushButton(this);
    speakerButton->setGeometry(47, 59, 18, 18);
    speakerButton->setIconSize(QSize(16, 16));
    detailButton = new QPushButton(QStringLiteral("..."), this);
    detailButton->setGeometry(68, 59, 18, 18);
}

void ReceiverPanel::buildM4b()
{
    resize(90, 80);
    m_caption->setText(QString::number(m_slot));

    buildNameLabel();

    secondLabel = new QLabel(this);
    secondLabel->setGeometry(4, 57, 20, 15);
    secondLabel->setFont(sizedFont(8, true));
    secondLabel->setAlignment(Qt::AlignCenter);
    secondLabel->setAutoFillBackground(true);
    QPalette pal = secondLabel->palette();
    pal.setColor(QPalette::Window, PanelColour::SkyBlue);
    secondLabel->setPalette(pal);

    bar1 = new LevelBar(Qt::Horizontal, true, 0, 6, this);
    bar1->setGeometry(22, 41, 45, 12);
    bar2 = new LevelBar(Qt::Horizontal, false, 0, 150, this);
    bar2->setGeometry(22, 24, 45, 12);
    bar3 = new LevelBar(Qt::Vertical, true, 0, 5, this);
    bar3->setGeometry(73, 23, 11, 32);

    lamp1 = new PanelLamp(this);
    lamp2 = new PanelLamp(this);
    lamp3 = new PanelLamp(this);
    for (PanelLamp *l : {lamp1, lamp2, lamp3}) {
        l->setGeometry(9, 22, 10, 10);
        l->hide();
    }

    const QLabel *bt = text(QStringLiteral("BT"), 72, 57);
    placeM4bCaption(bt->geometry());
    text(QStringLiteral("AF"), 1, 38, Qt::AlignRight);
    text(QStringLiteral("RF"), 1, 22, Qt::AlignRight);
    auto *green = text(QStringLiteral("22"), 9, 25);
    green->setAutoFillBackground(true);
    QPalette gp = green->palette();
    gp.setColor(QPalette::Window, PanelColour::Green);
    green->setPalette(gp);
    green->hide();

    speakerButton = new QPushButton(this);
    speakerButton->setGeometry(28, 56, 19, 18);
    speakerButton->setIconSize(QSize(16, 16));
    detailButton = new QPushButton(QStringLiteral("..."), this);
    detailButton->setGeometry(49, 56, 18, 18);
}

void ReceiverPanel::placeM4bCaption(const QRect &bt)
{
    // The slot number, left-aligned. At the panel's left edge it would lie
    // over the "RF" and "AF" texts and the mode label, so it stands in the
    // free corner under "BT", from BT's left to the panel's inner edges.
    // Where this platform's font is too tall or wide for that room, it gets
    // a smaller font rather than losing a part.
    const QRect room(QPoint(bt.left(), bt.bottom() + 1), contentsRect().bottomRight());
    QFont f = sizedFont(7);
    while (f.pointSize() > 5
           && (QFontMetrics(f).height() > room.height()
               || QFontMetrics(f).horizontalAdvance(m_caption->text()) > room.width()))
        f.setPointSize(f.pointSize() - 1);
    m_caption->setFont(f);
    m_caption->setGeometry(room);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ReceiverPanel::buildNameLabel()
{
    nameLabel = new QLabel(this);
    nameLabel->setGeometry(5, 1, 70, 10);
    nameLabel->setFont(sizedFont(11));
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setAutoFillBackground(true);
    setNameText(QStringLiteral("12 345678900"));
    nameLabel->hide();
}

namespace {
// A label sizes itself to its text from where it stands, as the class
// library's labels do; the size it was built with is only a starting point.
void FitToText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}
} // namespace

void ReceiverPanel::setNameText(const QString &t)
{
    // The name label grows to the right from where it stands, as far as the
    // panel's inner edge. A text wider than that on this platform's fonts (a
    // frequency, six wide letters, a two-digit group and channel) gets a
    // smaller font rather than losing its last characters.
    const int room = width() - frameWidth() - nameLabel->x();
    QFont f = sizedFont(11);
    nameLabel->setFont(f);
    FitToText(nameLabel, t);
    while (nameLabel->width() > room && f.pointSizeF() > 5.0) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        nameLabel->setFont(f);
        nameLabel->adjustSize();
    }
}

void ReceiverPanel::setSecondText(const QString &t)
{
    if (m_family == Family::K26) {
        // The battery text grows to the right from 62. Where that would run
        // past the panel's edge ("100%") it moves left, but not over the
        // lamps (which end at 59); what still does not fit gets a smaller
        // font.
        const int right = width() - frameWidth();
        QFont f = sizedFont(8);
        secondLabel->setFont(f);
        secondLabel->move(62, secondLabel->y());
        FitToText(secondLabel, t);
        while (secondLabel->width() > right - 60 && f.pointSize() > 5) {
            f.setPointSize(f.pointSize() - 1);
            secondLabel->setFont(f);
            secondLabel->adjustSize();
        }
        if (secondLabel->geometry().right() + 1 > right)
            secondLabel->move(std::max(60, right - secondLabel->width()), secondLabel->y());
    }
    else if (secondLabel->text() != t)
        secondLabel->setText(t);
}

void ReceiverPanel::setCaption(const QString &t)
{
    m_caption->setText(t);
}

QString ReceiverPanel::caption() const
{
    return m_caption->text();
}

void ReceiverPanel::setNameColours(const QColor &text, const QColor &background)
{
    QPalette pal = nameLabel->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, background);
    nameLabel->setPalette(pal);
}

QColor ReceiverPanel::nameTextColour() const
{
    return nameLabel->palette().color(QPalette::WindowText);
}

QColor ReceiverPanel::nameBackground() const
{
    return nameLabel->palette().color(QPalette::Window);
}
