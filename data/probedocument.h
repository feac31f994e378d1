// A probe layout: where the probes sit on the product.
#pragma once

#include "data/documenttype.h"
#include "data/subdocument.h"

#include <string>

class CProbeDocument : public CSubDocument {
public:
    explicit CProbeDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocProbe; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};
