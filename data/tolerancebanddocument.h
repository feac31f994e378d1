// A tolerance band: a profile with two channels (the lower and upper limit
// curves) and its list of band sections, drawn by other profiles as an
// overlay. A reference cure curve (one channel) derives from it.
//
// Own keys: (28, 0) line thickness (0: the type's default), (28, 1)[n] colour
// word n (flag 0: colour setting 38), (28, 2) display name. The sections are
// stored as the record image of (27, 5).
#pragma once

#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "platform/base/types.h"

#include <string>

class CToleranceBandDocument : public CProfileDocument {
public:
    explicit CToleranceBandDocument(IDocumentOwner* owner = nullptr) : CProfileDocument(owner)
    {
        m_nType = kDocToleranceBand;
    }

    bool Read(qrv::File& file, int type) override;
    // Stores the section list first, except while a copy is saved under another name.
    bool Write(qrv::File& file) override;
    void Clear() override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
    int GetProbeCount() const override { return 2; }
    virtual int GetDefaultThickness() const { return 2; }

    int GetThickness();
    bool SetThickness(int thickness);
    qrv::Colour GetColour(int n, int& flag);
    // Stored with flag 1.
    bool SetColour(int n, qrv::Colour colour);
    bool GetDisplayName(std::string& name);
    bool SetDisplayName(const std::string& name);
};
