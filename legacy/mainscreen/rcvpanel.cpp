/*
 * Builds the widgets of one receiver panel and provides the label helpers that the panels use.
 * CreateRcvPanel makes a raised frame as a child of the given parent and places each control
 * inside it in twips. It returns a struct of plain pointers, and the widgets themselves belong to
 * that frame. ClickLabel turns mouse presses into signals, and the colour helpers store text and
 * background colours in a label's palette so that they can be read back.
 */
#include "rcvpanel.h"

#include "legacy/widgets/twips.h"

#include <QMouseEvent>

namespace kvt {

void ClickLabel::mousePressEvent(QMouseEvent *e)
{
    // Acts on the press, not the release. Buttons other than left and right are ignored, and the
    // base QLabel handler is not called.
    if (e->button() == Qt::RightButton)
        emit rightPressed(e->globalPosition().toPoint());
    else if (e->button() == Qt::LeftButton)
        emit clicked();
}

void SetLabelColors(QLabel *l, const QColor &fore, const QColor &back)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, fore);
    p.setColor(QPalette::Window, back);
    l->setPalette(p);
    // Without auto-fill, the Window colour set in the palette would not be painted behind the
    // text.
    l->setAutoFillBackground(true);
}

QColor LabelForeColor(const QLabel *l)
{
    return l->palette().color(QPalette::WindowText);
}

QColor LabelBackColor(const QLabel *l)
{
    return l->palette().color(QPalette::Window);
}

namespace {
const QColor Teal(0, 128, 128);

QFont NameFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(9.75);
    return f;
}

// Makes a teal Arial caption, vertically centred and shrunk to fit its box by FitFontToBox.
QLabel *caption(QWidget *parent, const char *text, double l, double t, double w, double h, double pt,
                Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(twips::rect(l, t, w, h));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pt);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Teal);
    label->setPalette(p);
    label->setAlignment(align | Qt::AlignVCenter);
    FitFontToBox(label);
    return label;
}
} // namespace

void ShowPanelName(QLabel *lbRname, const QString &text)
{
    ShowFittedText(lbRname, text, NameFont());
}

RcvPanel CreateRcvPanel(QWidget *parent)
{
    RcvPanel p;
    p.RcvPanel = new QFrame(parent);
    p.RcvPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p.RcvPanel->setLineWidth(2);
    // Only the size is set here. The panel's position is left to the code that arranges the
    // panels.
    p.RcvPanel->resize(twips::size(PanelWidthTwips, PanelHeightTwips));
    QWidget *in = p.RcvPanel;

    p.lbRname = new ClickLabel(in);
    p.lbRname->setGeometry(twips::rect(72, 96, 1188, 288));
    p.lbRname->setFont(NameFont());
    SetLabelColors(p.lbRname, Qt::white, Teal);

    // Each call makes one white bar, 195 x 735 twips, starting 480 twips from the top. The three
    // bars are placed 210 twips apart.
    auto bar = [in](double left) {
        auto *b = new PictureBox(in);
        b->setGeometry(twips::rect(left, 480, 195, 735));
        b->setBackColor(Qt::white);
        return b;
    };
    p.PB_RFA = bar(60);
    p.PB_RFB = bar(270);
    p.PB_AF = bar(480);
    // The captions sit under the bars at a top of 1260 twips, each lined up with its bar.
    p.Label3 = caption(in, "A", 120, 1260, 135, 225, 8.25);
    p.Label4 = caption(in, "B", 330, 1260, 135, 225, 8.25);
    p.Label5 = caption(in, "AF", 480, 1260, 195, 225, 8.25);

    p.BAT_SIGN = new ImageBox(in);
    p.BAT_SIGN->setGeometry(twips::rect(690, 510, 210, 210));
    // The battery label reads "OFF" until its text is changed.
    p.BatV = new QLabel(QStringLiteral("OFF"), in);
    p.BatV->setGeometry(twips::rect(912, 480, 348, 192));
    QFont bf(QStringLiteral("Arial"));
    bf.setPointSizeF(8.25);
    p.BatV->setFont(bf);
    p.BatV->setAlignment(Qt::AlignCenter);
    SetLabelColors(p.BatV, Qt::blue, QColor(255, 255, 192));

    p.RF_SIGN = new ImageBox(in);
    p.RF_SIGN->setGeometry(twips::rect(690, 750, 210, 210));
    p.Label2 = caption(in, "RF", 960, 720, 285, 195, 9);
    p.PILOT_SIGN = new ImageBox(in);
    p.PILOT_SIGN->setGeometry(twips::rect(690, 990, 210, 210));
    p.Label1 = caption(in, "Pilot", 888, 960, 372, 228, 8.25, Qt::AlignRight);

    // The mute button has no text and shows only a 14 x 14 pixel icon.
    p.Mute = new QPushButton(in);
    p.Mute->setGeometry(twips::rect(720, 1200, 255, 285));
    p.Mute->setIconSize(QSize(14, 14));
    p.More = new QPushButton(QStringLiteral("..."), in);
    p.More->setGeometry(twips::rect(1008, 1200, 252, 288));
    return p;
}

} // namespace kvt
