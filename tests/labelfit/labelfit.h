#pragma once
// Checks a window for text that does not show whole: a label or a line box
// whose text is wider than its box, or a label whose text lies over a
// sibling control.
#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;

namespace labelfit {

// One window to check: a name for the report, and how to make it (shown and
// filled with the texts it shows at its widest).
struct WindowCase {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
    // Also texts side by side on one line with less than a blank between
    // their letters, which read as one ("770.000-105.8dBm").
    bool textsApart = false;
    // Faults of the window's own beyond the shared check, one line each: a
    // text that keeps its designed size while it fits and does not.
    std::function<std::vector<QString>(QWidget *)> alsoCheck = nullptr;
};

// Every fault found under `root`, one line each ("About: label \"2.Net\" is
// 131 px wide in a box of 110 px"); with `textsApart`, texts that run into
// each other too.
std::vector<QString> Check(QWidget *root, bool textsApart = false);

// Of `candidates`, the text that is widest in `font` (the first of equals):
// a label takes it at run time, so the check sees it at its widest.
QString Widest(const QFont &font, const QStringList &candidates);

// Six of the widest character among `allowed` in `font` ("WWWWWW"): a
// name of six characters at its widest on this platform's fonts.
QString WidestName(const QFont &font, const QString &allowed, int length = 6);

// The room a line box gives its text: inside the frame the style draws, its
// text margins and the box's own inner margin.
int LineBoxRoom(const QLineEdit *box);

// The windows of the program this test is built for.
const std::vector<WindowCase> &Windows();

} // namespace labelfit
