#pragma once
#include <QString>
#include <functional>

// The program's modal boxes, replaceable so that a test can answer them.
struct Kvt2NetDialogs {
    // A message box with OK.
    std::function<void(const QString &text)> message;
    // "Really Want To Quit ?" with OK and Cancel: true for OK.
    std::function<bool()> askQuit;
};
Kvt2NetDialogs &Dialogs();
