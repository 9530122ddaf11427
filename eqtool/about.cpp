// Lumorin About box (TForm2).
#include "eqtool/about.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

// Starts null, so any caller must check it before using the window.
TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form2"));
    // With only the title and close hints, the frame has no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(328, 95);
    setModal(false);
    // Without autoFillBackground, the Window colour set in the palette below would not paint the
    // dialog's background.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 255, 255)); // aqua
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 16, 32, 32);
    // Falls back to a standard style icon when the application has none, so the label never shows
    // an empty pixmap.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    Image1->setPixmap(icon.pixmap(32, 32));

    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(64, 12, 250, 20);
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);

    StaticText2 = new QLabel(QStringLiteral("Microphone EQ tuning tool by KESTA"), this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(64, 40, 250, 18);

    StaticText3 = new QLabel(QStringLiteral("Copyright (C) 2006"), this);
    StaticText3->setObjectName(QStringLiteral("StaticText3"));
    StaticText3->setGeometry(64, 62, 250, 18);

    // The button lies below the client area, so the close box is what the
    // user actually dismisses the window with.
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(128, 120, 75, 25);
    Button1->setVisible(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    // Runs after every child exists, because FormCreate writes into StaticText1.
    FormCreate();
}

void TForm2::FormCreate()
{
    StaticText1->setText(QStringLiteral("Lumorin.Net V1.2"));
    setWindowTitle(QStringLiteral("Lumorin.Net V1.2"));
}

void TForm2::Button1Click()
{
    // Hiding keeps the dialog and its widgets alive, so showCentredOn can show the same window
    // again.
    hide();
    Button1->hide();
}

void TForm2::showCentredOn(QWidget *owner)
{
    // With no owner the window keeps its current position; otherwise it is centred on the owner's
    // frame, title bar included.
    if (owner) {
        const QRect o = owner->frameGeometry();
        move(o.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    // raise brings an About window that is already visible back to the front.
    raise();
}
