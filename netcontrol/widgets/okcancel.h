#pragma once
#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

// A question with OK and Cancel, as a plain message box has it: OK is the
// default button (Enter confirms), Cancel the escape button (Esc cancels).
std::unique_ptr<QMessageBox> NewOkCancelBox(QWidget *parent, const QString &caption, const QString &text);
// Shows the question modally; true for OK.
bool AskOkCancel(QWidget *parent, const QString &caption, const QString &text);
