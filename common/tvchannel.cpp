#include "tvchannel.h"

#include <array>

namespace tvchannel {
namespace {

// One band of a region's raster: channel = (f - base) div width + first,
// with both band ends inside the band.
struct Band {
    long lowKHz;
    long highKHz;
    long widthKHz;
    int first;
};

struct Raster {
    std::array<Band, 2> bands;
    int count;
};

// Index 0..5: Australia, China, Europe, Japan, Taiwan, USA (legacy numbering).
// The channel base of each band is its lower end.
constexpr Raster kRasters[6] = {
    {{{{526000, 820000, 7000, 28}, {}}}, 1},
    {{{{470000, 566000, 8000, 13}, {606000, 910000, 8000, 25}}}, 2},
    {{{{470000, 862000, 8000, 21}, {}}}, 1},
    {{{{470000, 770000, 6000, 13}, {}}}, 1},
    {{{{470000, 890000, 6000, 14}, {}}}, 1},
    {{{{470000, 806000, 6000, 14}, {}}}, 1}, // network program's USA band
};

constexpr int kTaiwan = 4;
constexpr int kUsa = 5;
constexpr long kLegacyUsaHighKHz = 890000;

// Legacy index of the region, or -1 when the variant leaves the box alone.
int regionIndex(Variant variant, int region)
{
    if (variant == Variant::Network)
        return (region >= 1 && region <= 6) ? region - 1 : -1;
    return (region >= 0 && region <= 5) ? region : kTaiwan;
}

} // namespace

int Channel(Variant variant, int region, long kHz)
{
    const int index = regionIndex(variant, region);
    if (index < 0)
        return 0;
    const Raster &raster = kRasters[index];
    for (int i = 0; i < raster.count; ++i) {
        Band band = raster.bands[static_cast<size_t>(i)];
        if (index == kUsa && variant == Variant::Legacy)
            band.highKHz = kLegacyUsaHighKHz;
        if (kHz >= band.lowKHz && kHz <= band.highKHz)
            return static_cast<int>((kHz - band.lowKHz) / band.widthKHz) + band.first;
    }
    return 0;
}

std::optional<std::string> ChannelText(Variant variant, int region, long kHz)
{
    if (regionIndex(variant, region) < 0)
        return std::nullopt;
    const int channel = Channel(variant, region, kHz);
    return channel > 0 ? std::to_string(channel) : std::string();
}

} // namespace tvchannel
