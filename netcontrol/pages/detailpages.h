#pragma once
#include <string>

class QPixmap;

// The detail pages as the main screen sees them. The pages define these.
void CreateDetailPages();                 // at start: both pages, hidden
void CloseDetailPages();                  // closes both (a closing page sets PollingEnabled)
void OpenDetailPageK26(int slot);         // PollingEnabled is already 0
void OpenDetailPageM4b(int slot);
// True from a hand-over to the EQ tool until the port is back: the tool may
// own the line, so the main screen leaves it alone.
bool EqToolHasTheLine();
void SetDetailPageMuteGlyph(const QPixmap &glyph); // both pages' mute buttons
