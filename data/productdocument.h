// A paint type: the cure specification of a coating.
#pragma once

#include "data/documenttype.h"
#include "data/subdocument.h"

#include <string>

class CProductDocument : public CSubDocument {
public:
    explicit CProductDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocProduct; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};
