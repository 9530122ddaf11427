/*
 * Computes the values derived from a receiver's plain data: family names, a Level's triangle wave,
 * firmware as tenths, lookups in the group/channel plan and the status character.
 */
#include "receiver.h"

#include <algorithm>

namespace sim {

std::string familyName(Family f)
{
    if (f == Family::Legacy)
        return "Legacy";
    return f == Family::M4b ? "M4b" : "K26";
}

int Level::at(std::uint64_t n) const
{
    int v = base;
    if (wander > 0) {
        // Triangle: 0, 1, .., w, w-1, .., -w, .., -1, 0, ...
        const auto period = static_cast<std::uint64_t>(4 * wander);
        // With wander 2 the period is 8, and n = 0..7 adds 0, 1, 2, 1, 0, -1, -2, -1.
        const int p = static_cast<int>(n % period);
        if (p <= wander)
            v += p;
        else if (p <= 3 * wander)
            v += 2 * wander - p;
        else
            v += p - 4 * wander;
    }
    return std::clamp(v, 0, 255);
}

int Receiver::firmwareTenths() const
{
    if (firmware.size() < 3 || firmware[0] < '0' || firmware[0] > '9' || firmware[1] != '.'
        || firmware[2] < '0' || firmware[2] > '9')
        return 0;
    // Any other form gives 0, so it counts as old firmware.
    return (firmware[0] - '0') * 10 + (firmware[2] - '0');
}

int Receiver::channelCount(int g) const
{
    if (g < 1 || g > groupCount())
        return 0;
    return static_cast<int>(plan[static_cast<size_t>(g - 1)].size());
}

int Receiver::channelCode(int g, int c) const
{
    // channelCount returns 0 for a group outside the plan, so this check also guards the group
    // index.
    if (c < 1 || c > channelCount(g))
        return -1;
    return plan[static_cast<size_t>(g - 1)][static_cast<size_t>(c - 1)];
}

char Receiver::statusChar() const
{
    // K26 and an M4b with encryption off: "0".."3" (0x30: bit 5 set).
    // M4b with encryption on: "@".."C" (0x40: bit 5 clear, still printable).
    int c = 0x30;
    if (family == Family::M4b && encryption)
        c = 0x40;
    if (userFrequency)
        c |= 0x01;
    if (muted)
        c |= 0x02;
    // For example, a K26 tuned by frequency and muted gives 0x30 | 1 | 2 = 0x33, which is '3'.
    return static_cast<char>(c);
}

} // namespace sim
