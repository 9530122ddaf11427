#pragma once
#include <QLineEdit>

#include <functional>

// A one-line edit with three additions: the alignment of its text, a number
// mode whose key filter lets only the characters of a decimal number through,
// and an optional range check when the box loses the focus.
//
// Keys reach the owner's OnKeyPress first (it may change or discard the key),
// then Enter is discarded in both modes, then the number filter runs. Pasted
// or dropped text is fed through the same chain character by character, so
// nothing reaches the box that could not have been typed.
class TEditEx : public QLineEdit {
    Q_OBJECT
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    enum TDataType { tdText = 0, tdNumber = 1 };

    explicit TEditEx(QWidget *Owner = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    TDataType DataType() const { return FDataType; }
    bool CheckRange() const { return FCheckRange; }
    double MaxValue() const { return FMaxValue; }
    double MinValue() const { return FMinValue; }

    virtual void SetAlignment(TAlignment Value);
    virtual void SetDataType(TDataType Value);
    virtual void SetCheckRange(bool Value);
    virtual void SetMaxValue(double Value);
    virtual void SetMinValue(double Value);

    // The owner's key handler: sees every key before the box's own filter;
    // setting the key to a null QChar discards it.
    std::function<void(QChar &Key)> OnKeyPress;
    // Runs after the range check whenever the box loses the focus.
    std::function<void()> OnExit;

    // The number filter: the key as it passes, or a null QChar when the box
    // discards it. `allSelected` is true when the whole text is selected.
    static QChar NumberFilter(const QString &text, bool allSelected, QChar Key);

    // Inserts text as if it had been typed, through the key chain above.
    void InsertTyped(const QString &text);

protected:
    virtual void KeyPress(QChar &Key);
    virtual void DoExit();

    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ApplyAlignment();
    bool WholeTextSelected() const;

    TAlignment FAlignment = taRightJustify;
    TDataType FDataType = tdNumber;
    bool FCheckRange = false;
    double FMaxValue = 0;
    double FMinValue = 0;
};
