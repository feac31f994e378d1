// An oven with its set-up, written byte by byte into a folder, for the
// profile's link 0 (zones and line speed).
#pragma once

#include "tests/data/blockfile/blockbytes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace libraryfiles {

inline blockbytes::Bytes shortBlock(int16_t tag, int16_t index, const std::vector<int16_t>& values)
{
    blockbytes::Bytes p;
    for (int16_t v : values)
        blockbytes::u16(p, uint16_t(v));
    return blockbytes::block(uint32_t(p.size()), tag, index, 0, 3, 0, p);
}

// "oven.ovn" with the zone lengths (mm) given, and "line.ost" with the line
// speed (mm per hour); answers the set-up's path.
inline std::string writeOvenAndSetup(const std::filesystem::path& folder, const std::vector<int32_t>& zoneLengths,
                                     int32_t lineSpeed)
{
    std::filesystem::create_directories(folder);
    std::vector<int32_t> lengths{0};
    lengths.insert(lengths.end(), zoneLengths.begin(), zoneLengths.end());
    blockbytes::writeFile(folder / "oven.ovn",
                          blockbytes::concat({blockbytes::stringBlock(2, 4, "Oven"),
                                              shortBlock(2, 0, {int16_t(zoneLengths.size())}),
                                              blockbytes::longBlock(2, 7, lengths)}));
    blockbytes::writeFile(folder / "line.ost", blockbytes::concat({blockbytes::stringBlock(4, 0, "Line"),
                                                                   blockbytes::longBlock(4, 4, {lineSpeed})}));
    return (folder / "line.ost").string();
}

}  // namespace libraryfiles
