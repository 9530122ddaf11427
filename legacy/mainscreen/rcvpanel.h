#pragma once
#include "legacy/widgets/picturebox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

// One receiver panel of the main screen: the 3-D panel and its 15 controls,
// placed in twips inside the panel (1332 x 1572 twips).
namespace kvt {

constexpr double PanelWidthTwips = 1332;
constexpr double PanelHeightTwips = 1572;

// A label that reports left clicks and right presses.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
    void rightPressed(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *e) override;
};

struct RcvPanel {
    QFrame *RcvPanel = nullptr; // SSPanel stand-in
    ClickLabel *lbRname = nullptr;
    PictureBox *PB_RFA = nullptr, *PB_RFB = nullptr, *PB_AF = nullptr;
    QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr; // "A", "B", "AF"
    ImageBox *BAT_SIGN = nullptr;
    QLabel *BatV = nullptr;
    ImageBox *RF_SIGN = nullptr;
    QLabel *Label2 = nullptr; // "RF"
    ImageBox *PILOT_SIGN = nullptr;
    QLabel *Label1 = nullptr; // "Pilot" / "QOR"
    QPushButton *Mute = nullptr, *More = nullptr; // SSCommand stand-ins
};

// Builds a panel with the designed controls, as a child of `parent`.
RcvPanel CreateRcvPanel(QWidget *parent);
// Shows `text` in a panel's name label at the designed 9.75 pt while it
// fits, and smaller only when it does not (a name of six of the widest
// characters on this platform's fonts), so that no name is cut.
void ShowPanelName(QLabel *lbRname, const QString &text);

// Text and background colour of a label (palette-based).
void SetLabelColors(QLabel *l, const QColor &fore, const QColor &back);
QColor LabelForeColor(const QLabel *l);
QColor LabelBackColor(const QLabel *l);

} // namespace kvt
