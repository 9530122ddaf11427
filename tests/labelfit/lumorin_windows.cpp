// Lumorin's windows for the label check: one line per window.
#include "tests/labelfit/labelfit.h"

#include "eqtool/about.h"
#include "eqtool/mainwindow.h"

const std::vector<labelfit::WindowCase> &labelfit::Windows()
{
    static const std::vector<WindowCase> windows = {
        {"Lumorin main window", [] { return std::make_unique<TForm1>(); }},
        {"Lumorin About", [] { return std::make_unique<TForm2>(); }},
    };
    return windows;
}
