// A decimal-comma locale that exists on every machine the tests run on.
//
// The build generates de_DE.UTF-8 into its own folder with localedef, so a
// test that needs a comma locale never depends on what the machine has
// installed: when the locale cannot be switched on, the test fails.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

namespace kesta::testsupport {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

// Where the build put the generated locale.
inline const char* CommaLocaleFolder() { return KESTA_TEST_LOCPATH; }

// Makes the generated locale findable (for this process and its children).
inline void ExposeCommaLocale() { ::setenv("LOCPATH", CommaLocaleFolder(), 1); }

// Switches `category` of this process to the comma locale; true on success.
inline bool UseCommaLocale(int category = LC_ALL) {
  ExposeCommaLocale();
  return std::setlocale(category, kCommaLocale) != nullptr;
}

// For a program (or a QApplication) that takes its locale from the
// environment: call before the application object is made.
inline void SetCommaLocaleEnvironment() {
  ExposeCommaLocale();
  ::setenv("LC_ALL", kCommaLocale, 1);
  ::setenv("LANG", kCommaLocale, 1);
}

// The decimal point of the C library's current numeric locale.
inline std::string CurrentDecimalPoint() {
  const std::lconv* lc = std::localeconv();
  return lc && lc->decimal_point ? lc->decimal_point : "";
}

}  // namespace kesta::testsupport
