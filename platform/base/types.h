// Plain value types shared by every layer: rectangles and points in device or
// logical units, and colours as 0x00BBGGRR words the way documents store them.
#pragma once

#include <cstdint>

namespace qrv {

using Colour = uint32_t;  // 0x00BBGGRR, red in the low byte

constexpr Colour rgb(int r, int g, int b)
{
    return Colour(uint8_t(r)) | (Colour(uint8_t(g)) << 8) | (Colour(uint8_t(b)) << 16);
}
constexpr int redOf(Colour c) { return int(c & 0xFF); }
constexpr int greenOf(Colour c) { return int((c >> 8) & 0xFF); }
constexpr int blueOf(Colour c) { return int((c >> 16) & 0xFF); }

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Edges as stored, right and bottom exclusive where a caller treats them so.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace qrv
