// A profile: a template with the readings of one run.
#pragma once

#include "data/documenttype.h"
#include "data/templatedocument.h"

#include <string>

class CProfileDocument : public CTemplateDocument {
public:
    explicit CProfileDocument(IDocumentOwner* owner = nullptr) : CTemplateDocument(owner) { m_nType = kDocProfile; }
    // Asked as a profile with the flag set, a tolerance band or reference
    // cure curve answers as the profile it derives from.
    CSubDocument* GetAsEx(int type, bool flag) override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;

    // Information value n: element n of the long array (17, 1), default 0.
    // Value 6 is the logger kind (1: dew-point logger).
    int32_t GetInfo(int n);
    bool SetInfo(int n, int32_t value);
};
