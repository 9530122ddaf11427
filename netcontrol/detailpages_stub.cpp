// Stand-in for the detail pages while they are not part of the build: the
// "..." button then stops the poll and nothing opens.
#include "detailpages.h"

#include "program.h"

void CreateDetailPages() {}
void CloseDetailPages() { PollingEnabled = 1; }
void OpenDetailPageK26(int) {}
void OpenDetailPageM4b(int) {}
void SetDetailPageMuteGlyph(const QPixmap &) {}
