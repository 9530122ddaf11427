#pragma once
#include <memory>
#include <string>

class QSettings;

namespace platform {

// Per-user settings in INI form under organisation "KESTA" and the given
// application ("KVT2Net", "KESTA_KVT"). Every write is synced at once.
class SettingsStore {
public:
    explicit SettingsStore(const std::string &application);
    ~SettingsStore();

    // Value of "group/key" (group may be empty); fallback when absent.
    std::string value(const std::string &group, const std::string &key, const std::string &fallback) const;
    bool contains(const std::string &group, const std::string &key) const;
    // False when the store could not be written.
    bool setValue(const std::string &group, const std::string &key, const std::string &value);
    std::string fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
