#include "netcontrol/widgets/editex.h"

#include "netcontrol/widgets/pagemessage.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <charconv>
#include <string>

namespace {

constexpr char16_t kEnter = u'\r';
constexpr char16_t kBackspace = 0x08;

// A decimal number in the C locale: optional "-", digits, at most one ".",
// at least one digit, nothing else (no blanks, no thousands separators).
bool ParseDecimal(const QString &text, double &value)
{
    const std::string s = text.toStdString();
    if (s.empty())
        return false;
    bool digit = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!(c == '.' || (c == '-' && i == 0)))
            return false;
    }
    if (!digit)
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

TEditEx::TEditEx(QWidget *Owner)
    : QLineEdit(Owner)
{
    // Dropped text would bypass the key chain; the box takes text from the
    // keyboard and the clipboard only.
    setAcceptDrops(false);
    // Composed input would bypass the key chain as well.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    ApplyAlignment();
    setText(QStringLiteral("0"));
}

void TEditEx::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    ApplyAlignment();
}

void TEditEx::SetDataType(TDataType Value)
{
    FDataType = Value;
}

void TEditEx::SetCheckRange(bool Value)
{
    if (Value != FCheckRange)
        FCheckRange = Value;
}

void TEditEx::SetMaxValue(double Value)
{
    if (Value != FMaxValue)
        FMaxValue = Value;
}

void TEditEx::SetMinValue(double Value)
{
    if (Value != FMinValue)
        FMinValue = Value;
}

void TEditEx::ApplyAlignment()
{
    switch (FAlignment) {
    case taLeftJustify:
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case taRightJustify:
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case taCenter:
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    }
}

bool TEditEx::WholeTextSelected() const
{
    return hasSelectedText() && selectedText() == text();
}

QChar TEditEx::NumberFilter(const QString &text, bool allSelected, QChar Key)
{
    const char16_t k = Key.unicode();
    if ((k >= u'0' && k <= u'9') || k == kBackspace)
        return Key;
    if (k == u'-')
        return (text.isEmpty() || allSelected) ? Key : QChar();
    if (k == u'.')
        return text.contains(QLatin1Char('.')) ? QChar() : Key;
    return QChar();
}

void TEditEx::KeyPress(QChar &Key)
{
    if (OnKeyPress)
        OnKeyPress(Key);
    if (Key.unicode() == kEnter)
        Key = QChar();
    if (Key.isNull() || FDataType == tdText)
        return;
    Key = NumberFilter(text(), WholeTextSelected(), Key);
}

void TEditEx::InsertTyped(const QString &pasted)
{
    for (const QChar c : pasted) {
        // Line breaks and other control characters are no part of a
        // one-line entry.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        QChar Key = c;
        KeyPress(Key);
        if (Key.isNull() || Key.unicode() == kBackspace)
            continue;
        insert(QString(Key));
    }
}

void TEditEx::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            InsertTyped(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    const QString t = event->text();
    // Navigation keys carry no character; shortcuts (copy, select all, undo)
    // insert none; Delete (which some keyboards deliver with the DEL
    // character) and Escape edit or leave, they type nothing. All of them go
    // to the edit as they are: only Backspace and Enter count as typed keys.
    const char16_t first = t.isEmpty() ? 0 : t.at(0).unicode();
    const bool typed = !t.isEmpty() && (first >= 0x20 || first == kBackspace || first == kEnter) && first != 0x7F;
    if (!typed || (event->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar Key = t.at(0);
    const QChar original = Key;
    KeyPress(Key);
    if (Key.isNull()) {
        event->accept();
        return;
    }
    if (Key == original) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(Key), event->isAutoRepeat(),
                      static_cast<ushort>(event->count()));
    QLineEdit::keyPressEvent(&changed);
    event->accept();
}

void TEditEx::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            disconnect(action, nullptr, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { InsertTyped(QGuiApplication::clipboard()->text()); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TEditEx::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection on some desktops; it goes
    // through the key chain like any paste.
    if (event->button() == Qt::MiddleButton) {
        const QClipboard *clip = QGuiApplication::clipboard();
        if (clip->supportsSelection() && !isReadOnly())
            InsertTyped(clip->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TEditEx::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving the window (another window, a menu) is not leaving the box.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    DoExit();
}

void TEditEx::DoExit()
{
    if (FCheckRange && FDataType == tdNumber) {
        double value = 0;
        // A text that is no number cannot be in range either.
        const bool ok = ParseDecimal(text(), value);
        if (!ok || value < FMinValue || value > FMaxValue) {
            QApplication::beep();
            pagemessage::Show(this, QStringLiteral("Value Out Of Range!"));
            setFocus(Qt::OtherFocusReason);
            end(false);
        }
    }
    if (OnExit)
        OnExit();
}
