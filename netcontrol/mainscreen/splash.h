#pragma once
#include <QWidget>

class QLabel;
class QTimer;

// The splash: the program's first window. It stays (hidden) for the whole
// run; closing it ends the program.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QTimer *Timer1 = nullptr; // 60 ms, once: creates the main screen
    QTimer *Timer2 = nullptr; // 30 ms: keeps the progress form in place

    void Timer1Timer();
    void Timer2Timer();
    void PaintBox1Paint() {}

    // Where the splash picture comes from (a JPEG in the program's resources).
    static QByteArray SplashJpeg();

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern TForm2 *Form2;
