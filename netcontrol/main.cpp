#include "netcontrol/mainscreen/splash.h"
#include "netcontrol/mainscreen/scanprogress.h"
#include "netcontrol/mainscreen/about.h"
#include "netcontrol/mainscreen/displayselect.h"
#include "netcontrol/pages/detailpages.h"
#include "netcontrol/mainscreen/dialogs.h"

#include <QApplication>
#include <exception>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The program ends when the splash closes, not when the last visible
    // window does (the splash is hidden for most of the run).
    app.setQuitOnLastWindowClosed(false);
    try {
        Form2 = new TForm2();
        CreateDetailPages();
        Form4 = new TForm4();
        Form5 = new TForm5();
        Form6 = new TForm6();
        Form2->show();
        return app.exec();
    } catch (const std::exception &e) {
        Dialogs().message(QString::fromLocal8Bit(e.what()));
        return 0;
    }
}
