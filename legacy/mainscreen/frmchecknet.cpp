/*
 * Shows a scan's port, percentage and blue bar in a modeless dialog, and lets SKIP ask the scan to
 * stop. CheckNetScanHooks ties the dialog to ScanHooks: begin creates it, progress draws into it,
 * skipRequested reads SKIP's disabled state, and end deletes it. All these lambdas share one heap
 * cell that holds the dialog pointer.
 */
#include "frmchecknet.h"

#include "legacy/mainscreen/runloop.h"

#include "legacy/line/preferences.h"
#include "rcvpanel.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace kvt {

frmCheckNet::frmCheckNet(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("CheckNet"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Picture1 = new QLabel(this);
    Picture1->setFixedSize(300, 18);
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label3 = new ClickLabel(QStringLiteral("SKIP"), this);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setCursor(Qt::PointingHandCursor);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Picture1);
    layout->addWidget(Label3);
    // Clicks on a disabled SKIP are ignored, so only the first click counts.
    connect(Label3, &ClickLabel::clicked, this, [this] {
        if (Label3->isEnabled())
            Label3_Click();
    });
    Form_Load();
}

void frmCheckNet::Form_Load()
{
    adjustSize();
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move((g.width() - width()) / 2, g.height() * 3 / 4);
    }
    // An enabled SKIP means no skip has been asked for; Label3_Click disables it, and that state
    // is the request.
    Label3->setEnabled(true);
}

void frmCheckNet::Label3_Click()
{
    Label3->setEnabled(false);
}

void frmCheckNet::showPort(int commPort)
{
    Label1->setText(QString::fromStdString(ScanPortText(commPort)));
    // repaint paints at once, because the scan lets events run only between addresses.
    repaint();
}

int frmCheckNet::progressWidth() const
{
    return Picture1->width();
}

void frmCheckNet::showProgress(int address)
{
    Label2->setText(QString::fromStdString(ScanProgressText(address)));
    QPixmap bar(Picture1->size());
    bar.fill(Qt::white);
    QPainter p(&bar);
    // The bar width scales by address over 64; for example, address 32 on the 300-pixel box fills
    // 150 pixels.
    p.fillRect(0, 0, address * Picture1->width() / 64, Picture1->height(), QColor(0, 0, 255));
    p.end();
    Picture1->setPixmap(bar);
    repaint();
}

ScanHooks CheckNetScanHooks()
{
    // The shared cell lets every hook see the dialog that begin created and end destroyed. Hooks
    // called before begin or after end find nullptr.
    auto dialog = std::make_shared<frmCheckNet *>(nullptr);
    ScanHooks h;
    // Deletion is left to end rather than to closing the window.
    h.begin = [dialog](int port) {
        *dialog = new frmCheckNet;
        (*dialog)->setAttribute(Qt::WA_DeleteOnClose, false);
        (*dialog)->show();
        (*dialog)->showPort(port);
    };
    h.progress = [dialog](int a) {
        if (*dialog)
            (*dialog)->showProgress(a);
    };
    h.processEvents = [] { QCoreApplication::processEvents(); };
    // True once SKIP was clicked; with no dialog there is no skip.
    h.skipRequested = [dialog] { return *dialog && !(*dialog)->Label3->isEnabled(); };
    h.abandon = [] { return EndRequested(); };
    // Deletes the dialog and resets the cell, so later progress or skip calls do nothing.
    h.end = [dialog] {
        delete *dialog;
        *dialog = nullptr;
    };
    // Saved as decimal text under MSComm/CommPort, which CommPortFromText reads back.
    h.saveCommPort = [](int port) { preferences().write("MSComm", "CommPort", std::to_string(port)); };
    return h;
}

} // namespace kvt
