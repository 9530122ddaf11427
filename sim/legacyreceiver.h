#pragma once
#include "messages.h"

#include <functional>
#include <string>

// The legacy receivers: addressed by two upper-case hex digits ("1A" for
// 26), frequency codes counted from 65.750 MHz, and messages of their own
// (the 41-character settings reply, address change, baud rate, display
// mode, spectrum step). Replies end with CR and count it in their length.
namespace sim {

// The handler of the legacy family.
const FamilyHandler &legacyHandler();

// Frequency code as the legacy line writes it: 25 kHz steps from 65.750 MHz.
int legacyCode(int absoluteCode);
int absoluteCode(int legacyCode);

// Rate of a baud-rate code ("01" -> 115200, "03", "05", "17"); 0 otherwise.
int legacyBaudOfCode(const std::string &code);

// Bank file keys of legacy receivers: identity (six characters) and aux
// (0..255). True when the key was one of them.
bool applyLegacyKey(const std::string &key, const std::string &value, Receiver &rx,
                    const std::function<void(const std::string &)> &fail);
void makeLegacyDefaults(Receiver &rx);
// "" when a legacy receiver's state fits its reply forms.
std::string checkLegacyReceiver(const Receiver &rx);

} // namespace sim
