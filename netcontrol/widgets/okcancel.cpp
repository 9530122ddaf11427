/*
 * Builds an OK/Cancel question box for callers to show themselves, or shows one modally and
 * reports whether OK ended it.
 */
#include "netcontrol/widgets/okcancel.h"

#include <QMessageBox>
#include <QPushButton>

std::unique_ptr<QMessageBox> NewOkCancelBox(QWidget *parent, const QString &caption, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, caption, text,
                                             QMessageBox::Ok | QMessageBox::Cancel, parent);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

bool AskOkCancel(QWidget *parent, const QString &caption, const QString &text)
{
    const auto box = NewOkCancelBox(parent, caption, text);
    // Esc and closing the box both give Cancel, hence false.
    return box->exec() == QMessageBox::Ok;
}
