// A tolerance band: a profile-shaped band that runs are checked against.
#pragma once

#include "data/documenttype.h"
#include "data/profiledocument.h"

#include <string>

class CToleranceBandDocument : public CProfileDocument {
public:
    explicit CToleranceBandDocument(IDocumentOwner* owner = nullptr) : CProfileDocument(owner)
    {
        m_nType = kDocToleranceBand;
    }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};
