/*
 * A chart label that keeps its own image as a back buffer, plus a framed rectangle drawn behind
 * charts. Pages draw into the buffer and then call Show with the changed rectangle. paintEvent
 * copies only the region's rectangles from the image. Mouse events go to the optional callbacks as
 * button, x and y.
 */
#include "netcontrol/pages/chartimage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

ChartImage::ChartImage(QWidget *parent, const QSize &size)
    : QLabel(parent)
    , m_image(size, QImage::Format_RGB32)
{
    m_image.fill(Qt::black);
    resize(size);
    // paintEvent covers every exposed pixel from the image, so no background erase is needed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, OnMouseMove would get moves only while a button is held.
    setMouseTracking(true);
}

void ChartImage::Blacken()
{
    Buffer().fill(Qt::black);
    Show();
}

void ChartImage::Show(const QRect &changed)
{
    if (changed.isNull())
        update();
    else
        update(changed.intersected(rect()));
}

void ChartImage::paintEvent(QPaintEvent *e)
{
    // A round changes a strip and the squelch row: copy just those parts,
    // not the rectangle that bounds them (mostly the whole chart).
    QPainter p(this);
    for (const QRect &r : e->region())
        p.drawImage(r, m_image, r);
}

void ChartImage::mousePressEvent(QMouseEvent *e)
{
    if (OnMouseDown)
        OnMouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void ChartImage::mouseMoveEvent(QMouseEvent *e)
{
    if (OnMouseMove)
        OnMouseMove(e->buttons() & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, e->position().toPoint().x(),
                    e->position().toPoint().y());
}

void ChartImage::mouseReleaseEvent(QMouseEvent *e)
{
    if (OnMouseUp)
        OnMouseUp(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

ChartFrame::ChartFrame(QWidget *parent, const QRect &geometry, const QColor &fill)
    : QWidget(parent)
    , m_fill(fill)
{
    setGeometry(geometry);
}

void ChartFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::black);
    if (m_fill.isValid())
        p.setBrush(m_fill);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
