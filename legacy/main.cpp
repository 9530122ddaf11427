// KVT: control of the legacy receivers on one serial line.
#include "legacy/mainscreen/runloop.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVT"));
    return kvt::Main();
}
