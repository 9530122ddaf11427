/*
 * Declares the receiver scan's progress form: a heading, a SKIP label whose left clicks the event
 * filter turns into Label2Click, a bar, and a hidden label.
 */
#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

// The progress form of the receiver scan.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr; // SKIP
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label3 = nullptr;

    void Label2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TForm4 *Form4;
