/*
 * Builds and reads the ASCII frames of the line: addresses as two-digit text, checks on embedded
 * text, command assembly, and fixed-position reply fields. build validates every part before
 * joining them, so a bad address or unsafe text gives nothing rather than a partial frame. field,
 * parseHex and hexField chain, so a reply field that is missing or malformed yields the caller's
 * fallback.
 */
#include "framing.h"

#include <cstdio>

namespace frame {

std::string decimalAddress(int address)
{
    // Accepts 0..99 whatever the header says: 7 gives "07", 100 or -1 give an empty string.
    if (address < 0 || address > 99)
        return {};
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", address);
    return buf;
}

std::string hexAddress(int address)
{
    // Accepts 0..255: 26 gives "1A", 255 gives "FF".
    if (address < 0 || address > 255)
        return {};
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", address);
    return buf;
}

bool isSafeText(const std::string &text)
{
    for (const unsigned char c : text) {
        // CR (0x0D) falls below 0x20, so the range test rejects it along with the three prefix
        // characters. An empty text passes, which is why build checks for an empty code
        // separately.
        if (c < 0x20 || c > 0x7E || c == '#' || c == '%' || c == '$')
            return false;
    }
    return true;
}

static bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::optional<std::string> build(char prefix, const std::string &address, const std::string &code,
                                 const std::string &arguments)
{
    if (prefix != SetPrefix && prefix != QueryPrefix)
        return std::nullopt;
    if (address.size() != 2 || !isHexDigit(address[0]) || !isHexDigit(address[1]))
        return std::nullopt;
    if (code.empty() || !isSafeText(code) || !isSafeText(arguments))
        return std::nullopt;
    std::string out;
    // The 4 counts the prefix, the two address characters and the CR.
    out.reserve(4 + code.size() + arguments.size());
    out += prefix;
    out += address;
    out += code;
    out += arguments;
    out += CR;
    return out;
}

std::string field(const std::string &reply, int pos, int len)
{
    // With a 1-based pos, field("$07AB\r", 4, 2) gives "AB". A pos past the end gives an empty
    // string, and substr clips a len that runs past the end.
    if (pos < 1 || len <= 0 || static_cast<size_t>(pos - 1) >= reply.size())
        return {};
    return reply.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(len));
}

std::optional<long> parseHex(const std::string &text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    long v = 0;
    for (const char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

long hexField(const std::string &reply, int pos, int len, long fallback)
{
    const auto v = parseHex(field(reply, pos, len));
    return v ? *v : fallback;
}

std::string hex(long value, int width)
{
    char buf[24];
    // The width is a minimum, so hex(5, 4) gives "0005". The cast to unsigned long makes a
    // negative value print as its two's-complement digits.
    std::snprintf(buf, sizeof buf, "%0*lX", width, static_cast<unsigned long>(value));
    return buf;
}

bool echoMatches(const std::string &reply, const std::string &address)
{
    // Address characters sit at indices 1 and 2, so a reply shorter than 3 never matches.
    return reply.size() >= 3 && reply.compare(1, 2, address) == 0;
}

} // namespace frame
