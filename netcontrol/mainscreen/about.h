/*
 * Declares the About box window and its global instance.
 */
#pragma once
#include <QWidget>

// About this program.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
};

extern TForm5 *Form5;
