// Every record list image reader over arbitrary bytes: no read past the end,
// no allocation from an unchecked length; a written list reads back equal.
#include "data/profilerecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qrv;

template <typename List>
static void roundTrip(const uint8_t* data, size_t size)
{
    List list;
    ImageToList(data, size, list);
    const std::vector<uint8_t> image = ListToImage(list);
    List again;
    if (!ImageToList(image.data(), image.size(), again))
        __builtin_trap();
    if (ListToImage(again) != image)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the list type; the rest is the image, copied so
    // that a read past its end is caught.
    const std::vector<uint8_t> image(data + 1, data + size);
    switch (data[0] % 6) {
    case 0: roundTrip<CGraphMarkerList>(image.data(), image.size()); break;
    case 1: roundTrip<CGraphEventsList>(image.data(), image.size()); break;
    case 2: roundTrip<CLoggerTriggersList>(image.data(), image.size()); break;
    case 3: roundTrip<CLoggerLimitList>(image.data(), image.size()); break;
    case 4: roundTrip<CAsynchBlockList>(image.data(), image.size()); break;
    case 5: roundTrip<CToleranceBandSectionList>(image.data(), image.size()); break;
    }
    return 0;
}
