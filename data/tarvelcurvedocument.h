// A reference cure curve: a profile with one channel, drawn by other profiles
// as an overlay. It keeps the tolerance band's keys and its Write.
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
    bool Read(qrv::File& file, int type) override;
    void Clear() override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
    int GetProbeCount() const override { return 1; }
    int GetDefaultThickness() const override { return 10; }
};
