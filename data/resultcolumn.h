// One result column of a template's result tables: a 654-byte record (block
// (14, n)) whose last two bytes are the start of the column's title. Fields
// by byte offset:
//
//   0 kind (string 6000 + kind holds its texts), 16 zoom range (-3 "Process",
//   -2 "Full", -1 "Current", else a zone from 0), 20 include air probes,
//   21 made by the profile, 22 made as a time-above or default column,
//   28 include virtual probes, 32 made from the paint type, 36/40/44 stored
//   parameters 1-3, 58/62/66 durations 1-3 (hundredths of a second),
//   74 title is UTF-16 (not 0) or 8-bit (0), 78/79/80 sources of parameters
//   1-3, 82 graph mark-up and event style, 652 the title.
//
// Bytes the system does not use are kept as read.
#pragma once

#include "data/recordbytes.h"

#include <array>
#include <cstdint>

class CResultColumn {
public:
    static constexpr size_t kSize = 654;
    static constexpr size_t kTitleOffset = 652;

    // Sources of a parameter (offsets 78-80); any other value: the stored value.
    enum ParameterSource : uint8_t {
        kSourcePaintMaximum = 1,
        kSourcePaintMinimum = 2,
        kSourceColumnMaximum = 3,
        kSourceProbeMaximum = 4,
    };

    std::array<uint8_t, kSize> bytes{};

    int32_t GetKind() const { return field(0); }
    void SetKind(int32_t v) { setField(0, v); }
    int32_t GetZoomRange() const { return field(16); }
    void SetZoomRange(int32_t v) { setField(16, v); }
    bool GetIncludeAir() const { return bytes[20] != 0; }
    void SetIncludeAir(bool v) { bytes[20] = v ? 1 : 0; }
    uint8_t GetByte21() const { return bytes[21]; }
    void SetByte21(uint8_t v) { bytes[21] = v; }
    uint8_t GetByte22() const { return bytes[22]; }
    void SetByte22(uint8_t v) { bytes[22] = v; }
    int32_t GetIncludeVirtual() const { return field(28); }
    void SetIncludeVirtual(int32_t v) { setField(28, v); }
    int32_t GetAutomatic() const { return field(32); }
    void SetAutomatic(int32_t v) { setField(32, v); }
    // Parameter and duration i = 0, 1, 2.
    int32_t GetParameter(int i) const { return inRange(i) ? field(36 + 4 * size_t(i)) : 0; }
    void SetParameter(int i, int32_t v)
    {
        if (inRange(i))
            setField(36 + 4 * size_t(i), v);
    }
    int32_t GetDuration(int i) const { return inRange(i) ? field(58 + 4 * size_t(i)) : 0; }
    void SetDuration(int i, int32_t hundredths)
    {
        if (inRange(i))
            setField(58 + 4 * size_t(i), hundredths);
    }
    int32_t GetWideTitle() const { return field(74); }
    void SetWideTitle(int32_t v) { setField(74, v); }
    uint8_t GetParameterSource(int i) const { return inRange(i) ? bytes[78 + size_t(i)] : 0; }
    void SetParameterSource(int i, uint8_t v)
    {
        if (inRange(i))
            bytes[78 + size_t(i)] = v;
    }
    uint8_t GetEventStyle() const { return bytes[82]; }
    void SetEventStyle(uint8_t v) { bytes[82] = v; }

    bool operator==(const CResultColumn&) const = default;

private:
    static bool inRange(int i) { return i >= 0 && i < 3; }
    int32_t field(size_t at) const { return qrv::recordbytes::getI32(bytes.data() + at); }
    void setField(size_t at, int32_t v) { qrv::recordbytes::setI32(bytes.data() + at, v); }
};
