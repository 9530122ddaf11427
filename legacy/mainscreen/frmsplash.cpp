/*
 * Builds a frameless splash dialog: a teal window with a white frame in which the logo, the model
 * name and three fixed text lines are placed in twips. The constructor lays out the widgets and
 * calls Form_Load, which loads the logo, sizes it with PlaceLogo and fills the model name, before
 * the dialog is centred on the primary screen.
 */
#include "frmsplash.h"

#include "legacy/widgets/picturebox.h"

#include "legacy/widgets/pictures.h"
#include "legacy/widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace kvt {

namespace {
constexpr double FrameLeft = 180, FrameTop = 180, FrameWidth = 7305, FrameHeight = 3990;

QLabel *label(QWidget *parent, const QString &text, double l, double t, double w, double h, double pt,
              Qt::Alignment align)
{
    auto *lb = new QLabel(text, parent);
    lb->setGeometry(twips::rect(l, t, w, h));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pt);
    f.setBold(true);
    lb->setFont(f);
    lb->setAlignment(align | Qt::AlignVCenter);
    lb->setStyleSheet(QStringLiteral("background: white; color: black"));
    return lb;
}
} // namespace

QString ModelNameString()
{
    return QStringLiteral("QOR-K9");
}

frmSplash::frmSplash(QWidget *parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(twips::size(7620, 4320));
    setStyleSheet(QStringLiteral("frmSplash { background: rgb(0, 192, 192) }"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 192, 192));
    setPalette(pal);
    Frame1 = new QWidget(this);
    Frame1->setGeometry(twips::rect(FrameLeft, FrameTop, FrameWidth, FrameHeight));
    Frame1->setAutoFillBackground(true);
    QPalette fp = Frame1->palette();
    fp.setColor(QPalette::Window, Qt::white);
    Frame1->setPalette(fp);
    imgLogo = new QLabel(Frame1);
    imgLogo->setGeometry(twips::rect(1560, 120, 4005, 1000));
    lblProductName = label(Frame1, QString(), 2400, 1440, 2610, 840, 36, Qt::AlignHCenter);
    // Replaces the geometry given to label() so the label is centred in the frame: left = 7305 / 2
    // - 2400 = 1252.5, and the width is 4800.
    lblProductName->setGeometry(twips::rect(FrameWidth / 2 - 2400, 1440, 4800, 840));
    lblCompanyProduct = label(Frame1, QStringLiteral("Vandrel"), 3300, 3030, 3750, 360, 15.75, Qt::AlignLeft);
    lblPlatform = label(Frame1, QStringLiteral("for Windows"), 5580, 3390, 1440, 285, 12, Qt::AlignRight);
    lblVersion = label(Frame1, QStringLiteral("Version 2.3.4"), 5565, 3630, 1470, 285, 12, Qt::AlignRight);
    // Only the labels whose text is fixed here are fitted. The product name has no text until
    // Form_Load sets it.
    for (QLabel *fixed : {lblCompanyProduct, lblPlatform, lblVersion})
        FitFontToBox(fixed);
    Form_Load();
    // With no primary screen, the dialog keeps its default position.
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move((g.width() - width()) / 2, (g.height() - height()) / 2);
    }
}

frmSplash::LogoPlace frmSplash::PlaceLogo(double w, double h)
{
    // The limit is the frame width less a 200-twip margin, rounded to a whole number: 7105.
    const double limit = static_cast<double>(static_cast<long long>(FrameWidth - 200 + 0.5));
    bool stretched = false;
    if (w > FrameWidth - 200) {
        const double k = limit / w;
        h *= k;
        w *= k;
        stretched = true;
    }
    // The height test runs after any width scaling and can shrink the logo again. For example,
    // 8000 x 1200 becomes 7105 x 1065.75, then about 6667 x 1000, with left about 319.
    if (h > 1000) {
        const double k = 1000 / h;
        h *= k;
        w *= k;
        stretched = true;
    }
    // Horizontally centred in the frame width. The top is always FrameTop + 50 = 230 twips.
    return {(FrameWidth - w) / 2, FrameTop + 50, w, h, stretched};
}

void frmSplash::Form_Load()
{
    const QPixmap logo = LoadResPicture(QStringLiteral("logo"));
    const LogoPlace p = PlaceLogo(twips::fromPx(logo.width()), twips::fromPx(logo.height()));
    // Scaled contents are turned on only when the logo was shrunk. Otherwise the pixmap is shown
    // at its own size in a box of that same size.
    imgLogo->setScaledContents(p.stretched);
    imgLogo->setPixmap(logo);
    imgLogo->setGeometry(twips::rect(p.left, p.top, p.width, p.height));
    lblProductName->setText(ModelNameString());
}

} // namespace kvt
