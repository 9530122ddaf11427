/*
 * Routes page messages to an installed sink when one is set, else to a modal information box; the
 * sink is a function-local static.
 */
#include "netcontrol/widgets/pagemessage.h"

#include <QApplication>
#include <QMessageBox>

namespace pagemessage {
namespace {
Sink &sink()
{
    static Sink s;
    return s;
}
} // namespace

void Show(QWidget *parent, const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    // Without an application name, a fixed title is used.
    const QString title = QApplication::applicationName().isEmpty() ? QStringLiteral("Kvt2Net")
                                                                     : QApplication::applicationName();
    QMessageBox::information(parent, title, text);
}

void SetSink(Sink s)
{
    sink() = std::move(s);
}

} // namespace pagemessage
