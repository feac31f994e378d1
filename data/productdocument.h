// A paint type: the cure specification of a coating. Times are hundredths of
// a second, temperatures reading words.
//
// Keys: (8, 0) name, (8, 1)[n] values (0 temperature unit, 1 cure model,
// 2 constraint count, 3 cure point count, 4 always 1, 5 minimum and
// 6 maximum temperature), (8, 2)[constraint] colour, (8, 3)/(8, 4)[point]
// cure point time / temperature, (9, constraint) the constraint record.
#pragma once

#include "data/constraintrecord.h"
#include "data/documenttype.h"
#include "data/subdocument.h"
#include "platform/base/types.h"

#include <string>

class CProductDocument : public CSubDocument {
public:
    enum Value : int {
        kTemperatureUnit = 0,
        kCureModel = 1,
        kConstraintCount = 2,
        kCurePointCount = 3,
        kAlwaysOne = 4,
        kMinTemperature = 5,
        kMaxTemperature = 6,
    };

    // As many constraints and cure points as the paint-type editor makes;
    // more only when the paint type holds the last of them.
    static constexpr int kMaxConstraints = 20;
    static constexpr int kMaxCurePoints = 20;

    explicit CProductDocument(IDocumentOwner* owner = nullptr);

    bool AttachBlocks(CDataDisk* first, int type) override;
    bool Read(qrv::File& file, int type) override;
    void Clear() override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;

    // Element n of (8, 1); the constraint count reads as at least 1, the cure
    // point count as at least 2, element 4 always as 1.
    int32_t GetValue(int n);
    bool SetValue(int n, int32_t value);
    qrv::Colour GetConstraintColour(int n, int& flag);
    bool SetConstraintColour(int n, int flag, qrv::Colour colour);
    bool GetCurePoint(int n, int32_t* time, int32_t* temperature);
    bool SetCurePoint(int n, int32_t time, int32_t temperature);
    // A missing or damaged record gives an all-zero record and "Constraint #n + 1".
    bool GetConstraint(int n, CConstraintRecord& record, std::string& name);
    bool SetConstraint(int n, const CConstraintRecord& record, const std::string& name);
    std::string GetName() const { return m_strName; }
    bool SetName(const std::string& name);

protected:
    bool CountsBorneOut() override;

private:
    std::string m_strName;
};
