/*
 * Converts between doubles and the texts of edits and the status line, with '.' as separator
 * whatever the locale, since only to_chars and from_chars handle digits. FormatNumber lets
 * to_chars round to 15 significant digits in scientific form, then rebuilds fixed or E notation
 * from that digit string and exponent. TryParseNumber checks the grammar by hand before passing
 * the unsigned part to from_chars; ParseNumber turns its false into a ConversionError.
 * NumberRanges stands alone, and no state is shared.
 */
#include "eqtool/eqcore/eqformat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "eqtool/eqcore/eqmodel.h"

namespace eqcore {

std::string FormatNumber(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // -0.0 also compares equal here, so it prints "0" without a sign.
  if (value == 0.0) return "0";

  // Round to 15 significant digits; to_chars ignores the C locale, so the
  // separator is '.' even after the GUI has set the user's locale.
  char buf[64];
  // Precision 14 after the point gives 15 significant digits: 0.00005 becomes
  // "5.00000000000000e-05", leaving digits "5" and exponent -5 once the zeros are stripped.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));  // "-d.ddddddddddddddde+XX"

  bool negative = false;
  if (!sci.empty() && sci.front() == '-') {
    negative = true;
    sci.remove_prefix(1);
  }
  const std::size_t ePos = sci.find('e');
  std::string digits;
  for (char ch : sci.substr(0, ePos))
    if (ch != '.') digits.push_back(ch);
  const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  // Fixed notation from 0.0001 up to 15 digits before the point; below
  // 0.0001 (after rounding to 15 digits) the class library writes
  // scientific notation: 0.0001 -> "0.0001", 0.00005 -> "5E-5".
  if (exponent < -4 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    if (exponent < 0) out += '-';
    out += std::to_string(std::abs(exponent));
  } else if (exponent < 0) {
    out += "0.";
    // 0.06 has exponent -2: "0.", one zero, then "6".
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    // 1500 has digits "15" and exponent 3, so two zeros pad its four integer digits; 19.942 has
    // digits "19942" and exponent 1 and splits after two.
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out += '.';
      out.append(digits, intDigits, std::string::npos);
    }
  }
  return out;
}

bool TryParseNumber(const std::string& text, double& value) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  std::string_view s(text.data() + b, e - b);
  if (s.empty()) return false;

  // Check the grammar ourselves: sign, digits with at most one '.', at least
  // one digit, optional exponent. from_chars alone would accept "inf"/"nan".
  std::size_t i = 0;
  bool negative = false;
  // from_chars rejects a '+', so the sign is taken here and applied at the end; "-0" yields -0.0.
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  const std::size_t numberStart = i;
  int mantissaDigits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
  }
  // ".5" and "5." pass; "." and "-" have no digit and fail.
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;

  double v = 0.0;
  auto res = std::from_chars(s.data() + numberStart, s.data() + s.size(), v,
                             std::chars_format::general);
  // A magnitude from_chars cannot represent, such as "1e999", makes it report an error, so the
  // text fails rather than becoming an infinity.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  value = negative ? -v : v;
  return true;
}

double ParseNumber(const std::string& text) {
  double v = 0.0;
  if (!TryParseNumber(text, v))
    throw ConversionError("'" + text + "' is not a valid floating point value");
  return v;
}

std::string NumberRanges(const std::vector<int>& numbers, const std::string& prefix) {
  std::string out;
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    // Three or more consecutive values become a range; a pair such as 1, 2 is listed singly. Only
    // steps of exactly +1 join, so repeats and descending values each stand alone.
    if (j - i >= 2) {
      add(prefix + std::to_string(numbers[i]) + ".." + prefix + std::to_string(numbers[j]));
    } else {
      for (std::size_t k = i; k <= j; ++k) add(prefix + std::to_string(numbers[k]));
    }
    i = j + 1;
  }
  return out;
}

}  // namespace eqcore
