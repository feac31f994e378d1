// A time-above constraint of a paint type: a line between two time and
// temperature points, drawn and evaluated on the time-above chart. Stored as
// a 69-byte record (block (9, n)) whose last byte is the first character of
// the constraint's name:
//
//   0 time of point 1, 4 time of point 2 (hundredths of a second),
//   8 / 12 temperatures of points 1 and 2 (reading words), 16 line style,
//   20 / 24 / 28 colour words (defaults: colour settings 26, 27, 28),
//   32 hatching (0: not filled), 36-66 kept as read, 67 hatch pattern,
//   68 the name's characters and a 0 byte.
#pragma once

#include "data/recordbytes.h"

#include <array>
#include <cstdint>

class CConstraintRecord {
public:
    static constexpr size_t kSize = 69;
    static constexpr size_t kNameOffset = 68;

    std::array<uint8_t, kSize> bytes{};

    int32_t GetTime(int point) const { return field(point == 2 ? 4 : 0); }
    void SetTime(int point, int32_t v) { setField(point == 2 ? 4 : 0, v); }
    uint32_t GetTemperature(int point) const { return uint32_t(field(point == 2 ? 12 : 8)); }
    void SetTemperature(int point, uint32_t word) { setField(point == 2 ? 12 : 8, int32_t(word)); }
    int32_t GetLineStyle() const { return field(16); }
    void SetLineStyle(int32_t v) { setField(16, v); }
    // Colour word n = 0, 1, 2 (offsets 20, 24, 28).
    int32_t GetColourWord(int n) const { return field(20 + 4 * n); }
    void SetColourWord(int n, int32_t word) { setField(20 + 4 * n, word); }
    int32_t GetHatching() const { return field(32); }
    void SetHatching(int32_t v) { setField(32, v); }
    uint8_t GetHatchPattern() const { return bytes[67]; }
    void SetHatchPattern(uint8_t v) { bytes[67] = v; }

    bool operator==(const CConstraintRecord&) const = default;

private:
    int32_t field(size_t at) const { return qrv::recordbytes::getI32(bytes.data() + at); }
    void setField(size_t at, int32_t v) { qrv::recordbytes::setI32(bytes.data() + at, v); }
};

// The name the paint-type editor and charts use for the record.
using TimeAboveConstraint = CConstraintRecord;
