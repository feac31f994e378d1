// An oven set-up: the settings of one run of an oven, in the oven's folder.
#pragma once

#include "data/documenttype.h"
#include "data/subdocument.h"

#include <string>

class COvenSetupDocument : public CSubDocument {
public:
    explicit COvenSetupDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocOvenSetup; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};
