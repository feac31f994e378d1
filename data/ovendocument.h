// An oven: its zones and controls, in "oven.ovn" inside the oven's own folder.
#pragma once

#include "data/documenttype.h"
#include "data/subdocument.h"

#include <string>

class COvenDocument : public CSubDocument {
public:
    explicit COvenDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocOven; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};
