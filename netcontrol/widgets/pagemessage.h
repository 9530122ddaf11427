#pragma once
#include <QString>

#include <functional>

class QWidget;

// The detail pages' modal message boxes. A test installs a sink that records
// the text instead of opening a box.
namespace pagemessage {

using Sink = std::function<void(const QString &text)>;

// Shows the text in a modal box with the program's title (or hands it to the
// installed sink).
void Show(QWidget *parent, const QString &text);

// Installs a sink; an empty one brings the message boxes back.
void SetSink(Sink sink);

} // namespace pagemessage
