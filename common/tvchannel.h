#pragma once
#include <optional>
#include <string>

// The terrestrial TV channel that a receiver frequency falls into, for the
// region the user picked. Both receiver control programs show it next to a
// frequency; they share the raster table and differ in three points:
//   - region numbering: 1..6 in the network program, 0..5 in the legacy one
//     (Australia, China, Europe, Japan, Taiwan, USA in both);
//   - the USA band ends at 806 MHz in the network program, 890 MHz in the
//     legacy one;
//   - a region number outside the range: the network program leaves its TV
//     box as it is, the legacy program takes the Taiwan raster.
// Frequencies are whole kHz, so a band edge or channel edge is exact.
namespace tvchannel {

enum class Variant { Network, Legacy };

// Network region numbers.
enum NetworkRegion { Australia = 1, China = 2, Europe = 3, Japan = 4, Taiwan = 5, USA = 6 };

// The channel number as decimal text, or the empty text when the frequency
// lies outside every band of the region. Nothing at all (leave the TV box
// unchanged) for a network region outside 1..6; a legacy region outside 0..5
// is read as Taiwan.
std::optional<std::string> ChannelText(Variant variant, int region, long kHz);

// The channel number, or 0 when the frequency is outside the region's bands
// or the region is not one of the variant's.
int Channel(Variant variant, int region, long kHz);

} // namespace tvchannel
