// A template: links to an oven set-up, a probe layout and a paint type, the
// result columns of the report and the event scripts.
#pragma once

#include "data/documenttype.h"
#include "data/subdocument.h"

#include <string>

class CTemplateDocument : public CSubDocument {
public:
    explicit CTemplateDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocTemplate; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};
