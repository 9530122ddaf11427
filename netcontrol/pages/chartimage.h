#pragma once
#include <QImage>
#include <QLabel>

#include <functional>

// A chart of a detail page: a back buffer of the chart's size that the page
// draws on, shown as it is. Only the part a drawing changed is repainted.
class ChartImage : public QLabel {
    Q_OBJECT
public:
    ChartImage(QWidget *parent, const QSize &size);

    // The back buffer, for drawing that may leave any pixel changed: the
    // next sweep round then repairs the whole trace.
    QImage &Buffer()
    {
        m_touched = true;
        return m_image;
    }
    // The back buffer for the sweep's own rounds.
    QImage &RoundBuffer() { return m_image; }
    const QImage &Image() const { return m_image; }
    // True (once) when the buffer was drawn on outside the sweep's rounds.
    bool TakeTouched()
    {
        const bool t = m_touched;
        m_touched = false;
        return t;
    }

    // Black over the whole chart.
    void Blacken();
    // Repaints a changed part (all of it when the rect is empty).
    void Show(const QRect &changed = QRect());

    // Mouse on the chart: button, x, y.
    std::function<void(Qt::MouseButton, int, int)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QImage m_image;
    bool m_touched = true;
};

// The coloured frame drawn behind a chart: a rectangle with a black pen,
// filled with `fill` (no fill when it is invalid).
class ChartFrame : public QWidget {
    Q_OBJECT
public:
    ChartFrame(QWidget *parent, const QRect &geometry, const QColor &fill);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_fill;
};
