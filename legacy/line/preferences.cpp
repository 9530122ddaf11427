/*
 * Turns stored preference texts into the program's numeric settings with fallbacks, keeps one
 * process-wide Preferences object over the settings store, and fills the port table by probing
 * COM1..COM8. ReadPreferences reads through preferences() and the *FromText helpers into
 * module1(). ProbePorts writes PortAvailable and may move CommPort. ReadPreferences overwrites
 * CommPort, so ProbePorts' choice survives only when ProbePorts runs afterwards.
 */
#include "preferences.h"

#include "module1.h"
#include "platform/serialport.h"
#include "platform/settingsstore.h"

#include <cctype>

namespace kvt {

// Blanks are trimmed from both ends, then one sign is taken. For example, " -42 " trims to "-42",
// the sign sets negative, and the digits give 42, so value becomes -42. An inner blank such as "12
// 34" fails at the blank.
bool StoredNumber(const std::string &text, long long &value)
{
    size_t i = 0, n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1])))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A bare sign leaves i == n and fails. The 12-digit cap keeps v far below the long long limit.
    if (i == n || n - i > 12)
        return false;
    long long v = 0;
    for (; i < n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        v = v * 10 + (text[i] - '0');
    }
    // value is written only on success; every failing path leaves it as it was.
    value = negative ? -v : v;
    return true;
}

namespace {
// A text that fails StoredNumber, or lies outside lo..hi (both ends included), gives fallback. For
// example, CommPortFromText("7") gives 2 and "6" gives 6.
int inRange(const std::string &text, long long lo, long long hi, int fallback)
{
    long long v = 0;
    if (!StoredNumber(text, v) || v < lo || v > hi)
        return fallback;
    return static_cast<int>(v);
}
} // namespace

int CommPortFromText(const std::string &text) { return inRange(text, 1, 6, 2); }
int RetryFromText(const std::string &text) { return inRange(text, 0, 4, 2); }
int TvTypeFromText(const std::string &text) { return inRange(text, 0, 5, 4); }

int CheckBaudrate(long long baud)
{
    // Only exact matches pass, so 19200 becomes 115200.
    return (baud == 9600 || baud == 38400 || baud == 57600 || baud == 115200) ? static_cast<int>(baud) : 115200;
}

int BaudrateFromText(const std::string &text)
{
    long long v = 0;
    return StoredNumber(text, v) ? CheckBaudrate(v) : 115200;
}

Preferences::Preferences() : m_store(std::make_unique<platform::SettingsStore>("KESTA_KVT")) {}
Preferences::~Preferences() = default;

std::string Preferences::read(const std::string &group, const std::string &key) const
{
    return m_store->value(group, key, "");
}

bool Preferences::write(const std::string &group, const std::string &key, const std::string &value)
{
    // Only the first failure after a sink is set is reported. A failure while no sink is set does
    // not mark m_reported, so a later failure can still be reported.
    if (m_store->setValue(group, key, value))
        return true;
    if (!m_reported && m_sink) {
        m_reported = true;
        m_sink("The settings could not be saved to " + m_store->fileName() + ".");
    }
    return false;
}

std::string Preferences::fileName() const
{
    return m_store->fileName();
}

Preferences &preferences()
{
    // Function-local static: it is created on the first call and shared by every caller.
    static Preferences p;
    return p;
}

void ReadPreferences()
{
    Module1 &m = module1();
    Preferences &p = preferences();
    m.CommPort = CommPortFromText(p.read("MSComm", "CommPort"));
    m.Retry = RetryFromText(p.read("MSComm", "Retry"));
    m.Baudrate = BaudrateFromText(p.read("MSComm", "Baudrate"));
}

bool ProbePorts(const std::function<bool(int n)> &probe)
{
    Module1 &m = module1();
    bool any = false;
    // All eight ports are probed even after one is found, so PortAvailable is complete for
    // COM1..COM8.
    for (int n = 1; n <= 8; ++n) {
        const bool present = probe ? probe(n) : platform::SerialPort::probe("COM" + std::to_string(n));
        m.PortAvailable[static_cast<size_t>(n)] = present;
        any = any || present;
    }
    if (!any)
        return false;
    // The stored port is kept when it is present. This check accepts 1..8, though CommPortFromText
    // only yields 1..6.
    if (m.CommPort >= 1 && m.CommPort <= 8 && m.PortAvailable[static_cast<size_t>(m.CommPort)])
        return true;
    // Walking down from 8 leaves the lowest present port; for example, with ports 3 and 5 present,
    // CommPort ends as 3.
    for (int n = 8; n >= 1; --n)
        if (m.PortAvailable[static_cast<size_t>(n)])
            m.CommPort = n;
    return true;
}

} // namespace kvt
