#pragma once
#include <QColor>
#include <QWidget>

// A pie slice between two angles in degrees, counted counter-clockwise from
// the three o'clock direction; the slice runs from the start angle to the
// end angle and may cross 0 (338 to 22 is a 44-degree slice round 0).
class PieWidget : public QWidget {
    Q_OBJECT
public:
    explicit PieWidget(QWidget *parent = nullptr);

    void SetAngles(int startAngle, int endAngle);
    int StartAngle() const { return m_start; }
    int EndAngle() const { return m_end; }
    // Degrees the slice covers (0..359).
    int SpanAngle() const;
    void SetBrushColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_start = 0;
    int m_end = 0;
    QColor m_brush = Qt::red;
};
