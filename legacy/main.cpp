// KVT: control of the legacy receivers on one serial line.
#include "legacy/mainscreen/runloop.h"
#include "legacy/page/frmmore.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVT"));
    kvt::frmMore::Install();
    return kvt::Main();
}
