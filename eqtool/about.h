#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// About window: a small fixed window that is hidden, never destroyed, when
// closed, so it can be shown again at any time.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *owner = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText3 = nullptr;
    QPushButton *Button1 = nullptr;

    void FormCreate();
    void Button1Click();
    // Shown without waiting, centred on the window that asked for it.
    void showCentredOn(QWidget *owner);
};

// The one About window of the program, created at start after the main form.
extern TForm2 *Form2;
