#include "netcontrol/pages/detailpages.h"

#include "netcontrol/pages/k26page.h"
#include "netcontrol/pages/m4bpage.h"
#include "netcontrol/program.h"

#include <QIcon>
#include <QPixmap>

void CreateDetailPages()
{
    if (!Form3)
        Form3 = new TForm3(Link(), Table());
    if (!Form7)
        Form7 = new TForm7(Link(), Table());
}

void CloseDetailPages()
{
    // A close runs the page's FormClose even when the page is hidden, so the
    // main poll is released in every case.
    if (Form3)
        Form3->close();
    if (Form7)
        Form7->close();
}

void OpenDetailPageK26(int slot)
{
    CreateDetailPages();
    Form3->OpenDetailPageK26(slot);
}

void OpenDetailPageM4b(int slot)
{
    CreateDetailPages();
    Form7->OpenDetailPageM4b(slot, PanelAntennaLetter(slot));
}

bool EqToolHasTheLine()
{
    return Form7 && Form7->HandOver.Active();
}

void SetDetailPageMuteGlyph(const QPixmap &glyph)
{
    for (QPushButton *b : {Form3 ? Form3->BitBtn14 : nullptr, Form7 ? Form7->BitBtn3 : nullptr}) {
        if (!b)
            continue;
        b->setIcon(QIcon(glyph));
        b->setIconSize(glyph.size());
        b->setText(QString());
    }
}
