#pragma once
// Checks a window for text that does not show whole: a label whose text is
// wider than its box, or whose text lies over a sibling control.
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace labelfit {

// One window to check: a name for the report, and how to make it (shown and
// filled with the texts it shows at its widest).
struct WindowCase {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Every fault found under `root`, one line each ("About: label \"2.Net\" is
// 131 px wide in a box of 110 px").
std::vector<QString> Check(QWidget *root);

// The windows of the program this test is built for.
const std::vector<WindowCase> &Windows();

} // namespace labelfit
