/*
 * Builds the fixed-size About dialog from twip geometry, fills in the icon and text, and centres
 * it on the primary screen. The dialog deletes itself on close. A click on either label, or any
 * loss of activation while visible, closes it, so a caller keeps no pointer after showing it.
 */
#include "frmabout.h"

#include "legacy/widgets/pictures.h"
#include "legacy/widgets/twips.h"
#include "rcvpanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace kvt {

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About this program"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Deleted on close, so the new frmAbout made by mnuAbout_Click needs no other freeing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twips::size(6315, 1260));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(11.25);
    setFont(f);
    imgIcon = new ClickLabel(this);
    imgIcon->setGeometry(twips::rect(270, 270, 705, 645));
    imgIcon->setScaledContents(true);
    lbAbout = new ClickLabel(this);
    lbAbout->setGeometry(twips::rect(1380, 360, 4695, 675));
    connect(imgIcon, &ClickLabel::clicked, this, &QDialog::close);
    connect(lbAbout, &ClickLabel::clicked, this, &QDialog::close);
    Form_Load();
}

void frmAbout::Form_Load()
{
    setWindowIcon(ProgramIcon());
    imgIcon->setPixmap(ProgramIcon().pixmap(64, 64));
    lbAbout->setText(QStringLiteral("Vandrel"));
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        // Centred on the whole primary screen geometry, not its available area.
        move((g.width() - width()) / 2, (g.height() - height()) / 2);
    }
}

void frmAbout::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Only a visible dialog that stops being the active window closes itself.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}

} // namespace kvt
