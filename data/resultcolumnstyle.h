// The display fields of a result column record that the results sheet and
// the graphs use: the cell colours, the graph mark-up and its pen. Colours
// are stored as a COLORREF in bits 0-23 with bit 24 set when the column has
// its own colour (else the colour setting of the field applies, so the
// column follows later changes of that setting). Offsets in the 654-byte
// record:
//   4 background colour (i32), 8 text colour (i32), 12 mark-up colour (i32),
//   23 automatic graph mark-up (byte), 24 label mark-ups (byte),
//   48 mark-up pen style (i16).
#pragma once

#include "data/recordbytes.h"
#include "data/resultcolumn.h"

#include <cstdint>

namespace qrv {

enum ColumnColour : int { kColumnBackground = 0, kColumnText = 1, kColumnMarkup = 2 };

// The colour setting each field falls back to: 33, 34, 48.
constexpr int ColumnColourSetting(int which) { return which == kColumnBackground ? 33 : which == kColumnText ? 34 : 48; }

inline int32_t GetColumnColourWord(const CResultColumn& c, int which)
{
    return recordbytes::getI32(c.bytes.data() + 4 + 4 * size_t(which));
}
inline void SetColumnColourWord(CResultColumn& c, int which, int32_t word)
{
    recordbytes::setI32(c.bytes.data() + 4 + 4 * size_t(which), word);
}
inline bool GetAutomaticMarkup(const CResultColumn& c) { return c.bytes[23] != 0; }
inline void SetAutomaticMarkup(CResultColumn& c, bool v) { c.bytes[23] = v ? 1 : 0; }
inline bool GetLabelMarkups(const CResultColumn& c) { return c.bytes[24] != 0; }
inline void SetLabelMarkups(CResultColumn& c, bool v) { c.bytes[24] = v ? 1 : 0; }
inline int16_t GetMarkupPenStyle(const CResultColumn& c)
{
    return int16_t(uint16_t(c.bytes[48]) | uint16_t(c.bytes[49]) << 8);
}
inline void SetMarkupPenStyle(CResultColumn& c, int16_t style)
{
    c.bytes[48] = uint8_t(uint16_t(style) & 0xFF);
    c.bytes[49] = uint8_t(uint16_t(style) >> 8);
}

}  // namespace qrv
