// Colours as the documents store them (COLORREF: red in the low byte, then
// green and blue) and as Qt paints them.
#pragma once

#include <QColor>

#include <cstdint>

namespace qrv::ui {

inline QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
inline uint32_t ToColorRef(const QColor& c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

}  // namespace qrv::ui
