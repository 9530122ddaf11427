#include "eqtool/mainwindow.h"
#include "eqtool/about.h"

#include "platform/instancelock.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // One copy at a time. The lock is taken before the application object
    // exists, so a second start ends without touching the display at all.
    platform::InstanceLock instance("KESTA LUMORIN");
    if (!instance.tryAcquire())
        return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumorin"));

    TForm1 form1;
    Form1 = &form1;
    TForm2 *form2 = new TForm2(&form1); // owned by the main form, closed with it
    Form2 = form2;

    form1.show();
    const int rc = app.exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return rc;
}
