/*
 * Formats doubles as fixed-decimal text and reads decimal text back with std::to_chars and
 * std::from_chars, which never consult the C locale, so "." stays the decimal point whatever
 * locale is set.
 */
#include "common/numbertext.h"

#include <charconv>
#include <cmath>

namespace numbertext {

std::string Fixed(double value, int decimals)
{
    // Non-finite values get these three fixed names before any formatting call.
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    char buf[400];
    // Negative decimals count as zero. 400 bytes hold the largest finite double's 309 integer
    // digits with a moderate precision; a result that does not fit gives an empty string.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::optional<double> ParseDecimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // from_chars takes neither "+" nor blanks, and never looks at the locale;
    // only the shape "-digits.digits" is let through (not "inf" or "1e3").
    bool digit = false, point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else if (!(c == '-' && i == 0))
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    double value = 0;
    // The scan above already shut out exponents, a second point and signs other than a leading
    // "-". The end check rejects any text that from_chars did not use up.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace numbertext
