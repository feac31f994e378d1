#include "data/ovensetupdocument.h"

#include "data/blockpeek.h"
#include "data/librarypath.h"
#include "data/uiservices.h"
#include "platform/file/file.h"

#include <algorithm>
#include <filesystem>

COvenSetupDocument::~COvenSetupDocument()
{
    COvenSetupDocument::Clear();
}

CSubDocument* COvenSetupDocument::GetAs(int type)
{
    if (type == kDocOvenSetup)
        return this;
    return m_pOven ? m_pOven->GetAs(type) : nullptr;
}

std::string COvenSetupDocument::OvenPathFor(const std::string& setupPath)
{
    const std::filesystem::path folder = std::filesystem::path(setupPath).parent_path();
    return qrv::ResolveCaseInsensitive(folder / kOvenFileName).string();
}

bool COvenSetupDocument::openOven(const std::string& setupPath)
{
    m_pOven = std::make_unique<COvenDocument>(GetOwner());
    m_pOven->SetLinkingDocument(this);
    return m_pOven->Open(OvenPathFor(setupPath), kDocOven);
}

bool COvenSetupDocument::Read(qrv::File& file, int type)
{
    m_strName.clear();
    if (!CSubDocument::Read(file, type))
        return false;
    if (!openOven(file.path().string()))
        return false;
    m_strName = qrv::PeekString(*this, 4, 0);  // opening leaves the blocks as they are
    return true;
}

void COvenSetupDocument::Clear()
{
    CSubDocument::Clear();
    m_pOven.reset();
    m_strName.clear();
}

bool COvenSetupDocument::InitNew(int type, const std::string& path, int, int, int)
{
    m_nType = type;  // the structure-open flag stays as it is
    if (openOven(path))
        m_strName = qrv::PeekString(*this, 4, 0);
    return true;
}

bool COvenSetupDocument::SetName(const std::string& name)
{
    m_strName = name;
    return SetStringValue(4, 0, name);
}

int COvenSetupDocument::GetTemperatureUnit()
{
    return GetShortValue(4, 1, 0, int16_t(qrv::Ui().DefaultTemperatureUnit()));
}
bool COvenSetupDocument::SetTemperatureUnit(int unit) { return SetShortValue(4, 1, int16_t(unit), 0); }
int COvenSetupDocument::GetLineSpeedUnit() { return GetShortValue(4, 2, 0, 0); }
bool COvenSetupDocument::SetLineSpeedUnit(int unit) { return SetShortValue(4, 2, int16_t(unit), 0); }
int COvenSetupDocument::GetLineSpeedPrecision() { return GetShortValue(4, 3, 0, 0); }
bool COvenSetupDocument::SetLineSpeedPrecision(int decimals) { return SetShortValue(4, 3, int16_t(decimals), 0); }
int32_t COvenSetupDocument::GetLineSpeed() { return GetLongValue(4, 4, 0, 0); }
bool COvenSetupDocument::SetLineSpeed(int32_t mmPerHour) { return SetLongValue(4, 4, mmPerHour, 0); }

int COvenSetupDocument::element(int zone, int control)
{
    if (!m_pOven)  // without an oven the set-up counts no zones
        return (zone < 0 || control < 0) ? -1 : zone + control;
    return m_pOven->ControlElement(zone, control);
}

bool COvenSetupDocument::IsControlUsed(int zone, int control)
{
    const int e = element(zone, control);
    return e >= 0 && GetShortValue(4, 5, e, 0) == 0;
}

bool COvenSetupDocument::SetControlUsed(int zone, int control, bool used)
{
    const int e = element(zone, control);
    return e >= 0 && SetShortValue(4, 5, used ? 0 : 1, e);
}

int32_t COvenSetupDocument::GetControlSetting(int zone, int control)
{
    const int e = element(zone, control);
    return e < 0 ? 0 : GetLongValue(4, 6, e, 0);
}

bool COvenSetupDocument::SetControlSetting(int zone, int control, int32_t value)
{
    const int e = element(zone, control);
    return e >= 0 && SetLongValue(4, 6, value, e);
}

bool COvenSetupDocument::GetEffectiveControlSetting(int zone, int control, int32_t& value)
{
    if (!IsControlUsed(zone, control) || !m_pOven || !m_pOven->IsControlAvailable(zone, control))
        return false;
    value = GetControlSetting(zone, control);
    return true;
}

bool COvenSetupDocument::GetDescription(std::string& text) { return GetStringValue(4, 7, text); }
bool COvenSetupDocument::SetDescription(const std::string& text) { return SetStringValue(4, 7, text); }
