/*
 * Draws a pie slice on a translucent background; new angles (only when changed) or a new colour
 * trigger a repaint from the derived span.
 */
#include "netcontrol/widgets/pie.h"

#include <QPainter>

PieWidget::PieWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PieWidget::SetAngles(int startAngle, int endAngle)
{
    if (startAngle == m_start && endAngle == m_end)
        return;
    m_start = startAngle;
    m_end = endAngle;
    update();
}

int PieWidget::SpanAngle() const
{
    // C++ % keeps the sign, so a second modulo fixes it: 338 to 22 gives -316, then 44.
    return ((m_end - m_start) % 360 + 360) % 360;
}

void PieWidget::SetBrushColor(const QColor &c)
{
    m_brush = c;
    update();
}

void PieWidget::paintEvent(QPaintEvent *)
{
    const int span = SpanAngle();
    // Equal angles, or a full turn, draw nothing.
    if (span == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(m_brush);
    // QPainter counts sixteenths of a degree, counter-clockwise from three
    // o'clock, as the slice's angles do.
    p.drawPie(rect().adjusted(0, 0, -1, -1), m_start * 16, span * 16);
}
