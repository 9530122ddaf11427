#include "eqtool/mainwindow.h"
#include "eqtool/about.h"

#include "platform/instancelock.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char *argv[])
{
    // One copy at a time. The lock is taken before the application object
    // exists, so a second start ends without touching the display at all.
    platform::InstanceLock instance("KESTA LUMORIN");
    if (!instance.tryAcquire()) {
        // Only a copy that runs ends a start without a word.
        if (instance.error().empty())
            return 1;
        // No lock to be had (no private folder, a full disk): refuse to start
        // rather than run twice or share with other users; say why, and what
        // to do where something fits the cause.
        QString why = QString::fromStdString(instance.error()) + QStringLiteral(" Lumorin does not start.");
        const std::string advice = instance.advice();
        if (!advice.empty())
            why += QLatin1Char(' ') + QString::fromStdString(advice);
        std::fprintf(stderr, "%s\n", qPrintable(why));
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, QStringLiteral("Lumorin"), why);
        return 1;
    }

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
