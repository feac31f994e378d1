// An oven set-up: one way of running an oven (which controls are used, their
// settings, the conveyor line speed in mm per hour). A set-up lives in its
// oven's folder and always opens that oven ("oven.ovn" beside it) with it.
//
// Keys: (4, 0) name, (4, 1) temperature unit, (4, 2) line speed unit,
// (4, 3) line speed decimals, (4, 4) line speed, (4, 5)[zone + control *
// (zones + 1)] 0 = used, (4, 6)[same element] setting, (4, 7) description.
#pragma once

#include "data/documenttype.h"
#include "data/ovendocument.h"
#include "data/subdocument.h"

#include <memory>
#include <string>

class COvenSetupDocument : public CSubDocument {
public:
    explicit COvenSetupDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocOvenSetup; }
    ~COvenSetupDocument() override;

    CSubDocument* GetAs(int type) override;
    bool Read(qrv::File& file, int type) override;
    void Clear() override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;

    // The set-up's oven, or null.
    COvenDocument* GetOvenDocument() const { return m_pOven.get(); }
    static COvenDocument* GetOvenDocument(const COvenSetupDocument* setup)
    {
        return setup ? setup->GetOvenDocument() : nullptr;
    }

    std::string GetName() const { return m_strName; }
    bool SetName(const std::string& name);
    int GetTemperatureUnit();
    bool SetTemperatureUnit(int unit);
    int GetLineSpeedUnit();
    bool SetLineSpeedUnit(int unit);
    int GetLineSpeedPrecision();
    bool SetLineSpeedPrecision(int decimals);
    // Line speed in mm per hour; 0 when none is set.
    int32_t GetLineSpeed();
    bool SetLineSpeed(int32_t millimetresPerHour);
    bool IsControlUsed(int zone, int control);
    bool SetControlUsed(int zone, int control, bool used);
    int32_t GetControlSetting(int zone, int control);
    bool SetControlSetting(int zone, int control, int32_t value);
    // The setting, when the control is used here and available in the oven.
    bool GetEffectiveControlSetting(int zone, int control, int32_t& value);
    bool GetDescription(std::string& text);
    bool SetDescription(const std::string& text);

    // Path of the oven file in the folder of `setupPath` (found without
    // regard to case when the exact name is missing).
    static std::string OvenPathFor(const std::string& setupPath);

private:
    bool openOven(const std::string& setupPath);
    int element(int zone, int control);

    std::unique_ptr<COvenDocument> m_pOven;
    std::string m_strName;
};
