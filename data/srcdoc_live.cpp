// The live profile of the document container: a new profile made from a
// connected logger that grows as live readings arrive.
#include "data/liveprofile.h"
#include "data/loggerlink.h"
#include "data/profilechannels.h"
#include "data/srcdoc.h"
#include "platform/text/oledate.h"
#include "settings/settings.h"

#include <algorithm>
#include <ctime>

namespace {

// Reads the clock once and returns it in two forms, the broken-down local time through `local` and
// the OLE date as the result, so names, stamps and dates made from them describe the same second.
// tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January 2024.
double nowAsAutomationDate(std::tm& local)
{
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
    qrv::CivilTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return qrv::toOleDate(t);
}

}  // namespace

// Works in two stages. A bare profile is created, stamped and saved under its final name; then
// that file is opened as the current document and receives channels, template, cure points and
// limits. A false return after the first stage leaves the current document already replaced.
bool CSrcDoc::StartLiveProfile(CDataloggerCom& link)
{
    // Asked first, because OnNewDocument replaces what the container holds.
    if (!SaveModified())
        return false;
    if (!OnNewDocument() || !CreateSubDocument(kDocProfile))
        return false;
    auto* profile = dynamic_cast<CProfileDocument*>(m_pSubDoc);
    if (!profile)
        return false;

    // The unit is copied before ReadSettings is called further down; this copy is what the profile
    // and the oven receive.
    const int32_t unit = link.GetSettings().m_TemperatureUnit;
    const int32_t serial = link.GetSerialNumber();
    const int32_t interval = link.GetGenericValue1001();
    const int32_t probes = link.GetNumberOfProbes();

    // Both forms are needed: the setting as stored goes to LiveCapacityFromTemplate, the expanded
    // path to ApplyTemplate.
    const std::string templateSetting = LiveTemplateSetting();
    std::string templatePath = templateSetting;
    qrv::ExpandResourceToken(templatePath, false);

    std::tm local{};
    const double now = nowAsAutomationDate(local);
    std::string name = LiveProfileName(qrv::ReadSettingString("ExpressDownload", "RelativeDir", ""), serial, local);
    qrv::ExpandResourceToken(name, false);
    // Done after the token is expanded, so backslashes that come in with the expansion are turned
    // too.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    if (!profile->InitNew(kDocProfile, name, 0, 0, 0))
        return false;
    profile->SetDateTime(ZLM_DOWNLOAD_DATE_TIME, now);
    profile->SetDateTime(ZLM_START_RUN_DATE_TIME, now);
    profile->SetInfoText(ZLM_LOGGER_SERIAL_ID, std::to_string(serial));
    profile->SetInfoText(ZLM_LOGGER_BATCH_ID, LiveTimeStamp(local));
    std::string firmware;
    link.GetFirmwareVersion(firmware);
    profile->SetInfoText(ZLM_LOGGER_FIRMWARE_VERSION, firmware);
    profile->SetInfo(ZLM_METHOD_OF_FILE_CREATION, kCreatedByLiveRecording);
    if (!profile->SaveAs(name))
        return false;

    // The file has just been written, so nothing is pending when it is opened again below.
    SetModifiedFlag(false);
    if (IProfileCommandUi* ui = GetProfileCommandUi())
        ui->SwitchModeByName(name);
    if (!OpenDocumentOfType(name, kDocProfile))
        return false;
    // Opening the file puts another sub-document in place; the earlier pointer must not be used
    // beyond this point.
    profile = dynamic_cast<CProfileDocument*>(m_pSubDoc);
    if (!profile)
        return false;

    // What is set from here on lives in the reopened document; the file on disk holds only what
    // was set before SaveAs.
    profile->SetSampleCapacity(LiveCapacityFromTemplate(templateSetting, interval));
    profile->SetInfoText(ZLM_OPERATOR_NAME, qrv::ReadSettingString("ExpressDownload", "OperatorName", ""));
    profile->SetProbeCount(probes);

    // The first feature wins: a logger that reports both becomes kind 1, one with neither stays 0.
    int kind = 0;
    if (link.HasFeature(kLoggerFeatureHumidity1))
        kind = 1;
    else if (link.HasFeature(kLoggerFeatureHumidity2))
        kind = 2;
    profile->SetInfo(ZLM_LOGGER_KIND, kind);
    if (kind == 1 || kind == 2)
        profile->SetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE, 0);

    link.ReadSettings();
    const CLoggerSettings& settings = link.GetSettings();
    profile->SetInfoText(ZLM_LOGGER_TYPE, link.GetLoggerName());
    if (IProfileCommandUi* ui = GetProfileCommandUi()) {
        profile->SetInfoText(ZLM_PROGRAM_TITLE, ui->ProgramTitle());
        profile->SetInfoText(ZLM_PROGRAM_VERSION, ui->ProgramVersion());
    }

    // The template comes last, so it is applied to a profile that already has its columns and
    // channels.
    CProfileChannels::AddDefaultResultColumns(*profile, kind);
    CProfileChannels::SetChannelsFromLogger(*profile, kind);
    CProfileChannels::ApplyTemplate(*profile, false, -1, templatePath);

    if (link.HasFeature(kLoggerFeaturePaintTypes) && settings.m_HoldsPaintTypes) {
        // The selection counts from 1: 1 picks m_PaintTypes[0]. Zero, or a number past the list,
        // falls back to m_CurePoints.
        const CCureSpecification* cure = &settings.m_CurePoints;
        const int selected = settings.m_SelectedPaintType;
        if (selected >= 1 && size_t(selected) <= settings.m_PaintTypes.size())
            cure = &settings.m_PaintTypes[size_t(selected - 1)];
        std::string linkPath;
        profile->GetLinkPath(CTemplateDocument::kLinkProduct, linkPath);
        CProductDocument* product = profile->GetOwnProductDocument();
        if (product && !linkPath.empty()) {
            int counted = 0;
            double highest = 0, lowest = 0;
            // The count comes from the logger; the clamp keeps the loop within four points.
            const int points = std::clamp<int>(cure->m_PointCount, 0, 4);
            for (int i = 0; i < points; ++i) {
                const qrv::ReadingWord w = cure->m_Temperatures[i];
                if (!qrv::IsValidReading(w) || qrv::ReadingKind(w) != qrv::kReadingKindTemperature ||
                    qrv::DecodeTemperature(w) <= -50.0)
                    continue;
                // The automatic columns go only when the first usable point turns up, so without
                // one they stay as they were.
                if (counted == 0)
                    CProfileChannels::RemoveAutoResultColumns(*profile);
                // Usable points are stored without gaps: if points 0 and 2 pass and 1 is skipped,
                // they become cure points 0 and 1.
                ++counted;
                // The count is raised before the point is stored and is not lowered: a product
                // with four points keeps the count 4 when two arrive.
                if (product->GetValue(CProductDocument::kCurePointCount) < counted)
                    product->SetValue(CProductDocument::kCurePointCount, counted);
                product->SetCurePoint(counted - 1, cure->m_Times[i], int32_t(w));
                CProfileChannels::AddAutoResultColumn(*profile, 0, 0, int32_t(w), cure->m_Times[i], 1260);
                const double t = qrv::DecodeTemperature(w);
                // The first point sets both extremes; otherwise the starting 0 would remain the
                // lowest of 180 and 200.
                if (counted == 1 || t > highest)
                    highest = t;
                if (counted == 1 || t < lowest)
                    lowest = t;
            }
            if (counted > 0) {
                product->SetValue(CProductDocument::kMaxTemperature, int32_t(qrv::EncodeTemperature(highest)));
                product->SetValue(CProductDocument::kMinTemperature, int32_t(qrv::EncodeTemperature(lowest)));
            }
        }
    }

    profile->SetTemperatureUnit(unit);
    if (COvenDocument* oven = profile->GetOvenDocument())
        oven->SetTemperatureUnit(unit);

    if (link.HasFeature(kLoggerFeatureAlarmLimits)) {
        // These defaults hold when the list has no entry 4.
        qrv::ReadingWord deltaT = qrv::EncodeTemperature(3.0);
        int32_t deltaTEnabled = 1;
        const auto& limits = settings.m_AlarmLimits;
        for (size_t k = 0; k < limits.size(); ++k) {
            const CLoggerAlarmLimit& entry = limits[k];
            // Entry 4 is the delta T limit, not a probe, and only its low value is used. Other
            // entries keep their position as probe number, so entry 5 is still probe 5.
            if (k == 4) {
                deltaT = qrv::EncodeTemperature(entry.m_Low);
                deltaTEnabled = entry.m_Enabled ? 1 : 0;
                continue;
            }
            qrv::CLoggerLimit limit;
            limit.m_Probe = int32_t(k);
            limit.m_Enabled = entry.m_Enabled;
            limit.m_ShowOnGraph = false;
            if (entry.m_Kind == 1) {
                limit.m_Low = qrv::EncodeHumidity(entry.m_Low);
                limit.m_High = qrv::EncodeHumidity(entry.m_High);
            } else {
                limit.m_Low = qrv::EncodeTemperature(entry.m_Low);
                limit.m_High = qrv::EncodeTemperature(entry.m_High);
            }
            profile->GetLoggerLimits().push_back(limit);
        }
        profile->SetInfo(ZLM_SHOW_LOGGER_LIMITS, 1);
        profile->SetInfo(ZLM_DELTA_T_LIMIT, int32_t(deltaT));
        profile->SetInfo(ZLM_DELTA_T_CHECKED, deltaTEnabled);
    }

    // Set again because channels and template have been applied since; the logger's own count and
    // interval stand last.
    profile->SetProbeCount(probes);
    profile->SetSampleInterval(interval);
    UpdateAllViews(nullptr, 2);
    UpdateAllViews(nullptr, 194);
    return true;
}

// Adds one set of readings to a profile that is still growing, then widens its zoom ranges to all
// samples before the views are told.
bool CSrcDoc::AppendLiveReadings(double dateTime, const uint32_t* readings, int count)
{
    auto* profile = m_pSubDoc ? dynamic_cast<CProfileDocument*>(m_pSubDoc) : nullptr;
    // Nothing appended is a failure the live readings act on: they stop and
    // keep what the profile holds.
    if (!profile || m_nDocType != kDocProfile || !profile->IsGrowing())
        return false;
    if (!profile->AppendReadings(dateTime, readings, count))
        return false;
    const int32_t n = profile->GetSampleCount();
    // The call for -1 must come first: on an empty table CSubDocument::SetZoomRange allocates n +
    // 4 entries, here three, which also cover -2 and -3. Starting with -3 would make one entry and
    // the other two calls would be refused.
    profile->SetZoomRange(-1, 0, n);
    profile->SetZoomRange(-2, 0, n);
    profile->SetZoomRange(-3, 0, n);
    UpdateAllViews(nullptr, n > 1 ? 6 : 2);
    return true;
}
