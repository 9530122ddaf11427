#pragma once
#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// Standard colours of the receiver panels.
namespace PanelColour {
inline const QColor Lime {0x00, 0xFF, 0x00};
inline const QColor Green {0x00, 0x80, 0x00};
inline const QColor Red {0xFF, 0x00, 0x00};
inline const QColor Silver {0xC0, 0xC0, 0xC0};
inline const QColor White {0xFF, 0xFF, 0xFF};
inline const QColor SkyBlue {0xA6, 0xCA, 0xF0};
inline const QColor Face {0xF0, 0xF0, 0xF0};
} // namespace PanelColour

// A level bar. A value outside the range is shown at the nearer end rather
// than ignored.
class LevelBar : public QWidget {
    Q_OBJECT
public:
    LevelBar(Qt::Orientation orientation, bool segmented, int minimum, int maximum, QWidget *parent);
    void setValue(int value);
    int value() const { return m_value; }
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    Qt::Orientation orientation() const { return m_orientation; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Qt::Orientation m_orientation;
    bool m_segmented;
    int m_min, m_max, m_value;
};

// A 10 x 10 lamp.
class PanelLamp : public QWidget {
    Q_OBJECT
public:
    explicit PanelLamp(QWidget *parent);
    void setColour(const QColor &c);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_colour = PanelColour::Lime;
};

// The controls of one slot on the main screen, built at run time for a
// receiver family. The name label, the second label (battery on K26, antenna
// mode on M4b), three bars and three lamps, two buttons.
class ReceiverPanel : public QFrame {
    Q_OBJECT
public:
    enum class Family { K26, M4b };
    ReceiverPanel(int slot, Family family, QWidget *parent);

    int slot() const { return m_slot; }
    Family family() const { return m_family; }
    QString familyName() const { return m_family == Family::K26 ? QStringLiteral("K26") : QStringLiteral("M4b"); }

    // The panel's caption text (the hit test reads it).
    void setCaption(const QString &text);
    QString caption() const;

    // The name label's and the second label's texts. The name label and a
    // K26 panel's battery label size themselves to their text, keeping their
    // left and top; the mode label of an M4b panel keeps its box.
    void setNameText(const QString &text);
    void setSecondText(const QString &text);

    // Name label colours.
    void setNameColours(const QColor &text, const QColor &background);
    QColor nameTextColour() const;
    QColor nameBackground() const;

    QLabel *nameLabel = nullptr;
    QLabel *secondLabel = nullptr;  // K26: battery label; M4b: mode label
    // K26: bar A, bar B, AF bar. M4b: AF bar, RF bar, battery bar.
    LevelBar *bar1 = nullptr, *bar2 = nullptr, *bar3 = nullptr;
    // K26: battery, RF and pilot lamps.
    PanelLamp *lamp1 = nullptr, *lamp2 = nullptr, *lamp3 = nullptr;
    QPushButton *speakerButton = nullptr;
    QPushButton *detailButton = nullptr;

    // Family-named views of the same controls.
    LevelBar *barA() const { return bar1; }
    LevelBar *barB() const { return bar2; }
    LevelBar *afBar() const { return m_family == Family::K26 ? bar3 : bar1; }
    LevelBar *rfBar() const { return bar2; }
    LevelBar *batteryBar() const { return bar3; }
    PanelLamp *batteryLamp() const { return lamp1; }
    PanelLamp *rfLamp() const { return lamp2; }
    PanelLamp *pilotLamp() const { return lamp3; }

private:
    QLabel *text(const QString &t, int x, int y, Qt::Alignment align = Qt::AlignLeft);
    void buildNameLabel();
    void buildK26();
    void buildM4b();
    void placeM4bCaption(const QRect &bt);
    int m_slot;
    Family m_family;
    QLabel *m_caption = nullptr;
};
