// What the data model uses of the logger link: the one application-wide
// logger object over the logger facade, while it is open. The link itself
// lives with the download and programming dialogs; the data model sees it
// only through these interfaces, so profiles can be filled and tested
// without a logger.
#pragma once

#include "data/readingword.h"

#include <cstdint>
#include <string>
#include <vector>

// The cure window of a paint type held by the logger.
class CCureSpecification {
public:
    CCureSpecification() = default;
    void Copy(const CCureSpecification& other) { *this = other; }

    std::string m_Name;
    int32_t m_PointCount = 0;
    int32_t m_Times[4] = {0, 0, 0, 0};                  // hundredths of a second
    qrv::ReadingWord m_Temperatures[4] = {0, 0, 0, 0};  // reading words
};

// One alarm limit of the logger; entry 4 of the list is the Delta-T limit
// (its limit in m_Low).
struct CLoggerAlarmLimit {
    bool m_Enabled = false;
    int32_t m_Kind = 0;  // 1 humidity, 0 temperature
    double m_Low = 0;
    double m_High = 0;
};

// The logger's settings record as the link reads it.
struct CLoggerSettings {
    int32_t m_TemperatureUnit = 0;
    bool m_HoldsPaintTypes = false;
    int32_t m_SelectedPaintType = 0;  // from 1
    std::vector<CCureSpecification> m_PaintTypes;
    CCureSpecification m_CurePoints;  // the logger's own cure points
    std::vector<CLoggerAlarmLimit> m_AlarmLimits;
};

// Capabilities the data model asks of a connected logger.
enum LoggerFeature : int {
    kLoggerFeatureHumidity1 = 12,
    kLoggerFeaturePaintTypes = 13,
    kLoggerFeatureAlarmLimits = 14,
    kLoggerFeatureHumidity2 = 16,
};

// The link's view of the connected logger (read when the link was opened).
class CDatalogger {
public:
    virtual ~CDatalogger() = default;
    virtual int32_t GetSerialNumber() const = 0;
    virtual std::string GetLoggerName() const = 0;
};

// The link while it is open: identity, capabilities, settings and live values.
class CDataloggerCom : public CDatalogger {
public:
    virtual int32_t GetNumberOfProbes() = 0;
    virtual bool GetFirmwareVersion(std::string& text) = 0;
    // Generic value 1001: the live sample interval in milliseconds.
    virtual int32_t GetGenericValue1001() = 0;
    virtual bool HasFeature(int n) = 0;
    // Reads the logger's settings record into the link.
    virtual bool ReadSettings() = 0;
    virtual const CLoggerSettings& GetSettings() const = 0;
};
