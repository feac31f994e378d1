// A graph annotation: a straight line between two points of the 2-D graph
// (x in seconds, y in degrees Celsius on the temperature axis), with optional
// arrowheads and a label. Documents hold arrays of them in memory only.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

class CGraphAnnotation {
public:
    enum Kind { Hidden = 0, Line = 1, Level = 2 };

    // Arrays grow with hidden placeholders (kind 0, index 0).
    CGraphAnnotation() : CGraphAnnotation(0, 0) {}
    CGraphAnnotation(int kind, int index);
    CGraphAnnotation(const CGraphAnnotation&) = default;
    CGraphAnnotation& operator=(const CGraphAnnotation&) = default;

    void SetKey(int kind, int index);
    void SetLine(int arrowSize, int penWidth, int arrowFlags, qrv::Colour penColour, int penStyle);
    const std::string& SetText(const std::string& text, qrv::Colour textColour);
    void SetPoints(double x1, double y1, double x2, double y2);
    CGraphAnnotation& Copy(const CGraphAnnotation& other);

    int32_t m_Kind;
    int32_t m_Key;
    std::string m_Text = "***";
    int32_t m_PenStyle = 0;
    int32_t m_ArrowFlags = 3;
    int16_t m_PenWidth = 1;
    int32_t m_ArrowSize = 0;
    qrv::Colour m_PenColour = 0;
    qrv::Colour m_TextColour = 0;
    double m_X1 = 0, m_Y1 = 0;
    double m_X2 = 0, m_Y2 = 0;
};
