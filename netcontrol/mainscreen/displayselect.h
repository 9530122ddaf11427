#pragma once
#include <QWidget>

class QLabel;

// "Display Select": the pop-up that chooses what the name labels show.
class TForm6 : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);

    QLabel *StaticText1 = nullptr; // Show Group and Channel
    QLabel *StaticText2 = nullptr; // Show Frequency
    QLabel *StaticText3 = nullptr; // Show Squelch (hidden)
    QLabel *StaticText4 = nullptr; // Show Receiver's Address_Name

    // Hover: the item under the mouse is highlighted.
    void Highlight(QLabel *item);
    void StaticText1MouseMove() { Highlight(StaticText1); }
    void StaticText2MouseMove() { Highlight(StaticText2); }
    void StaticText3MouseMove() { Highlight(StaticText3); }
    void StaticText4MouseMove() { Highlight(StaticText4); }
    void StaticText1MouseDown();
    void StaticText2MouseDown();
    void StaticText3MouseDown();
    void StaticText4MouseDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TForm6 *Form6;
