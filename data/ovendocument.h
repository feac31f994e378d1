// An oven: its zones (numbered from 1) with their lengths, names and colours,
// and the controls (numbered from 0) that each zone may have. Each oven lives
// in a folder of its own in library 0 as "oven.ovn"; its set-ups are the
// other files of that folder. Lengths are in millimetres.
//
// Keys: (2, 0) zone count, (2, 3) description, (2, 4) name, (2, 5) distance
// decimals, (2, 6) distance unit, (2, 7)[zone] length, (2, 8)[zone] colour,
// (2, 9) controls per zone, (2, 10)[control] colour, (2, 11)[control] setting
// kind, (2, 12)[zone] second colour, (2, 13)[zone + control * (zones + 1)]
// 0 = available, (2, 14) temperature unit, (3, zone) zone name,
// (5, control) control name.
#pragma once

#include "data/documenttype.h"
#include "data/subdocument.h"
#include "platform/base/types.h"

#include <string>

class COvenDocument : public CSubDocument {
public:
    explicit COvenDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocOven; }

    bool Read(qrv::File& file, int type) override;
    void Clear() override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;

    // As many zones and controls as the oven editor makes; more only when
    // the oven holds the last of them.
    static constexpr int kMaxZones = 30;
    static constexpr int kMaxControls = 10;

    int GetZoneCount();
    // Changing a count makes every control available in every zone again.
    bool SetZoneCount(int count);
    int GetControlsPerZone();
    bool SetControlsPerZone(int count);
    int GetPrecision();
    bool SetPrecision(int decimals);
    int GetDistanceUnit();
    bool SetDistanceUnit(int unit);
    int GetTemperatureUnit();
    bool SetTemperatureUnit(int unit);

    int32_t GetZoneLength(int zone);
    bool SetZoneLength(int zone, int32_t millimetres);
    // Distance from the oven entry to the start of zone n (n limited to zones + 1).
    int64_t GetZoneLengthSum(int zone);

    qrv::Colour GetZoneColour(int zone, int& flag);
    bool SetZoneColour(int zone, qrv::Colour colour, int flag);
    qrv::Colour GetZoneColour2(int zone, int& flag);
    bool SetZoneColour2(int zone, qrv::Colour colour, int flag);
    // Colour and flag as stored; no default colour.
    qrv::Colour GetControlColour(int control, int& flag);
    bool SetControlColour(int control, qrv::Colour colour, int flag);
    int GetControlType(int control);
    bool SetControlType(int control, int kind);
    bool IsControlAvailable(int zone, int control);
    bool SetControlAvailable(int zone, int control, bool available);

    bool GetZoneName(int zone, std::string& name);
    bool SetZoneName(int zone, const std::string& name);
    bool GetControlName(int control, std::string& name);
    bool SetControlName(int control, const std::string& name);
    bool GetDescription(std::string& text);
    bool SetDescription(const std::string& text);
    std::string GetName() const { return m_strName; }
    bool SetName(const std::string& name);

    // Label of zone n, or of the fixed ranges -1 "Current", -2 "Full",
    // -3 "Process". Styles: 0 plain, 1 numbered with the first zone spelled
    // out, 2 the zone's name first, 3 the name first, quoted with its number.
    bool GetZoneLabel(int n, std::string& text, int style);

    // Element of the per zone and control arrays; -1 when outside them.
    int ControlElement(int zone, int control);

private:
    std::string m_strName;

protected:
    bool CountsBorneOut() override;
};
