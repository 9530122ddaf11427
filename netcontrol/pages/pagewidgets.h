#pragma once
#include "netcontrol/pages/pagelevels.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

// Small controls of the detail pages.

// The colour a level display names.
QColor ToQColor(pagelevels::Colour c);

// A round lamp.
class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget *parent = nullptr, QColor colour = Qt::white);
    void SetColour(const QColor &c);
    void SetColour(pagelevels::Colour c);
    QColor Colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_colour;
};

// A static text that acts as a button: mouse down and up reach the owner.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString &text, QWidget *parent = nullptr);
    std::function<void(Qt::MouseButton)> OnMouseDown;
    std::function<void(Qt::MouseButton)> OnMouseUp;
    void SetBackground(const QColor &c);
    QColor Background() const { return m_background; }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QColor m_background;
};

// A button whose action runs on mouse down (left button only), as the
// squelch buttons do.
class MouseDownButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    std::function<void()> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent *e) override;
};

// A coloured label standing for a bar or a meter segment.
QLabel *MakeBlock(QWidget *parent, const QRect &geometry, const QColor &colour, const QString &text = {});
void SetBlockColour(QLabel *block, const QColor &colour);

// A caption and a push button at a place on their parent.
QLabel *MakeCaption(QWidget *parent, const QString &text, int x, int y, int w = 80);
// A sunken read-out box in a small fixed-pitch font (levels, times, markers).
QLabel *MakeReadout(QWidget *parent, int x, int y, int w);
// Where this platform's font is wider than the box a text was given, the
// text gets a smaller font until every character shows in `width` pixels.
void ShrinkFontToFit(QLabel *label, int width);
QPushButton *MakeButton(QWidget *parent, const QString &text, int x, int y, int w = 26, int h = 22);
