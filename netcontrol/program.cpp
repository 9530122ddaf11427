/*
 * Holds the program-wide flags and the single port and receiver table, each built at its first
 * use, the table with that port. It also reads and writes the TV region through the per-user
 * settings store, with ParseTvRegion checking the stored text.
 */
#include "netcontrol/program.h"

#include "netcontrol/link/comlink.h"
#include "platform/settingsstore.h"
#include "netcontrol/link/receivertable.h"

#include <charconv>

int TvRegion = DefaultTvRegion;
unsigned char PollingEnabled = 1;
bool ScanRunning = false;
bool ProgramEnding = false;

std::string (*PanelAntennaLetterSource)(int slot) = nullptr;

std::string PanelAntennaLetter(int slot)
{
    return PanelAntennaLetterSource ? PanelAntennaLetterSource(slot) : std::string();
}

ComLink &Link()
{
    static ComLink link;
    return link;
}

ReceiverTable &Table()
{
    // Table's first call builds Link first, so the port exists before the table that uses it.
    static ReceiverTable table(Link());
    return table;
}

int ParseTvRegion(const std::string &stored, bool present)
{
    if (!present || stored.empty())
        return DefaultTvRegion;
    int value = 0;
    const char *first = stored.data();
    const char *last = stored.data() + stored.size();
    // std::from_chars rejects a leading '+', so it is skipped here; e.g. "+3" gives 3, while "3x"
    // fails the end check.
    if (*first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Only the six regions are kept; anything else is as good as absent.
    if (ec != std::errc() || end != last || value < 1 || value > 6)
        return DefaultTvRegion;
    return value;
}

namespace {
const char *const TvStore = "KVT2Net";
const char *const TvKey = "TV";
} // namespace

int ReadStoredTvRegion()
{
    platform::SettingsStore store(TvStore);
    return ParseTvRegion(store.value("", TvKey, ""), store.contains("", TvKey));
}

bool StoreTvRegion(int region, std::string *where)
{
    platform::SettingsStore store(TvStore);
    if (store.setValue("", TvKey, std::to_string(region)))
        return true;
    if (where)
        *where = store.fileName();
    return false;
}
