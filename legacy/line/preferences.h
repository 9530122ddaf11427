#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {
class SettingsStore;
}

// The legacy program's preferences: the per-user store "KESTA_KVT" with the
// groups "MSComm" and "Function", the fallbacks of every stored text, and the
// probe of COM1..COM8.
namespace kvt {

// The stored text as a whole number; nothing for an empty or non-numeric
// text (blanks around the digits are allowed, a sign only before them).
bool StoredNumber(const std::string &text, long long &value);

int CommPortFromText(const std::string &text); // 1..6, else 2
int RetryFromText(const std::string &text);    // 0..4, else 2
int BaudrateFromText(const std::string &text); // 9600/38400/57600/115200, else 115200
int TvTypeFromText(const std::string &text);   // 0..5, else 4
// 115200 unless the rate is one of the four the receivers know.
int CheckBaudrate(long long baud);

// The program's settings store: reads texts (missing reads as empty) and
// writes them, synced at once and replaced whole on disk. A write that
// fails is reported through the sink once in the program's life.
class Preferences {
public:
    Preferences();
    ~Preferences();
    std::string read(const std::string &group, const std::string &key) const;
    bool write(const std::string &group, const std::string &key, const std::string &value);
    void setFailureSink(std::function<void(const std::string &message)> sink) { m_sink = std::move(sink); }
    std::string fileName() const;

private:
    std::unique_ptr<platform::SettingsStore> m_store;
    std::function<void(const std::string &)> m_sink;
    bool m_reported = false;
};

Preferences &preferences();

// Reads CommPort, Retry and Baudrate into module1() with their fallbacks.
void ReadPreferences();

// Fills PortAvailable for COM1..COM8 with `probe` (the real one when empty)
// and moves CommPort to the lowest present port when its own is absent.
// False when no port is present (the caller shows the message and ends).
bool ProbePorts(const std::function<bool(int n)> &probe = {});
constexpr const char *NoPortMessage =
    "Cannot find any available serial port on this computer, program terminated! ";

} // namespace kvt
