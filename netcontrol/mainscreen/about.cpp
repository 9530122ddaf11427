// Kvt2Net About box (TForm5).
#include "netcontrol/mainscreen/about.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

TForm5 *Form5 = nullptr;

TForm5::TForm5(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About this program"));
    // The window is 414 by 120; the credit label below is kept inside those 120 pixels.
    resize(414, 120);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    setPalette(pal);

    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/kvt2net/kvt2net.png")).scaled(32, 32));
    icon->setGeometry(16, 20, 32, 32);

    auto *maker = new QLabel(QStringLiteral("Vandrel"), this);
    QFont f;
    f.setPixelSize(16);
    maker->setFont(f);
    maker->setGeometry(64, 22, 160, 22);

    auto *credit = new QLabel(QStringLiteral("Network receiver control for Vandrel UHF wireless receivers"), this);
    // Two lines where the font is too wide for one.
    credit->setWordWrap(true);
    credit->setGeometry(64, 60, 340, 20);
    // When the wrapped text needs more than 20 pixels at 340 wide, the label moves up to 56 and
    // takes its wrapped height. That height is capped at 64 (120 − 56), so the label ends at the
    // window's bottom edge.
    if (credit->heightForWidth(340) > 20)
        credit->setGeometry(64, 56, 340, std::min(120 - 56, credit->heightForWidth(340)));

    auto *title = new QLabel(QStringLiteral("2.Net"), this);
    QFont t;
    t.setPixelSize(32);
    t.setItalic(true);
    t.setUnderline(true);
    title->setFont(t);
    title->setGeometry(300, 4, 110, 40);

    // Centres the box on the primary screen; with no primary screen the box keeps its default
    // position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
