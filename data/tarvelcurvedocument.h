// A reference cure curve.
#pragma once

#include "data/documenttype.h"
#include "data/tolerancebanddocument.h"

#include <string>

class CTarvelCurveDocument : public CToleranceBandDocument {
public:
    explicit CTarvelCurveDocument(IDocumentOwner* owner = nullptr) : CToleranceBandDocument(owner)
    {
        m_nType = kDocTarvelCurve;
    }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};
