#include "settingsstore.h"

#include <QSettings>

namespace platform {

namespace {
QString keyOf(const std::string &group, const std::string &key)
{
    return group.empty() ? QString::fromStdString(key) : QString::fromStdString(group + "/" + key);
}
} // namespace

SettingsStore::SettingsStore(const std::string &application)
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KESTA"),
                                             QString::fromStdString(application)))
{
}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::value(const std::string &group, const std::string &key, const std::string &fallback) const
{
    const QVariant v = m_settings->value(keyOf(group, key));
    return v.isValid() ? v.toString().toStdString() : fallback;
}

bool SettingsStore::contains(const std::string &group, const std::string &key) const
{
    return m_settings->contains(keyOf(group, key));
}

bool SettingsStore::setValue(const std::string &group, const std::string &key, const std::string &value)
{
    m_settings->setValue(keyOf(group, key), QString::fromStdString(value));
    m_settings->sync();
    // A file that did not parse when it was read (FormatError) is written
    // all the same: only a failed write is a failure, and what counts is
    // that the value can be read back from the file.
    if (m_settings->status() == QSettings::AccessError)
        return false;
    const QSettings check(m_settings->fileName(), QSettings::IniFormat);
    return check.value(keyOf(group, key)).toString() == QString::fromStdString(value);
}

std::string SettingsStore::fileName() const
{
    return m_settings->fileName().toStdString();
}

} // namespace platform
