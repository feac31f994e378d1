#include "graph/records/annotation.h"

CGraphAnnotation::CGraphAnnotation(int kind, int index) : m_Kind(kind), m_Key(kind * 1000 + index) {}

void CGraphAnnotation::SetKey(int kind, int index)
{
    m_Kind = kind;
    m_Key = kind * 1000 + index;
}

void CGraphAnnotation::SetLine(int arrowSize, int penWidth, int arrowFlags, qrv::Colour penColour, int penStyle)
{
    m_ArrowSize = arrowSize;
    m_PenWidth = int16_t(uint16_t(uint32_t(penWidth)));  // only the low 16 bits are kept
    m_ArrowFlags = arrowFlags;
    m_PenColour = penColour;
    m_PenStyle = penStyle;
}

const std::string& CGraphAnnotation::SetText(const std::string& text, qrv::Colour textColour)
{
    m_Text = text;
    m_TextColour = textColour;
    return m_Text;
}

void CGraphAnnotation::SetPoints(double x1, double y1, double x2, double y2)
{
    m_X1 = x1;
    m_Y1 = y1;
    m_X2 = x2;
    m_Y2 = y2;
}

CGraphAnnotation& CGraphAnnotation::Copy(const CGraphAnnotation& other)
{
    *this = other;
    return *this;
}
