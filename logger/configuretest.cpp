/*
 * Takes a snapshot of one logger through an open, a series of reads and a close, and returns it by
 * value, so the result can be used after the link is closed.
 */
#include "logger/configuretest.h"

namespace qrv::logger {

CLoggerTestDetails CLoggerTestDetails::Read(CDataloggerComLink& link, int32_t port)
{
    CLoggerTestDetails d;
    d.m_bLoaded = link.IsLoaded();
    if (!d.m_bLoaded)
        return d;
    d.m_nResult = link.Open(port, false, false);
    // After any other result the fields below keep their defaults.
    if (d.m_nResult == 0) {
        // A failed setup read does not stop the other reads; m_bSetupRead tells whether interval
        // and clock are real.
        if (link.ReadSetup() == 0) {
            d.m_bSetupRead = true;
            d.m_nInterval = link.Settings().m_nInterval;
            d.m_LoggerClock = link.Settings().m_LoggerClock;
        }
        d.m_strName = link.GetLoggerName();
        d.m_nSerial = link.GetSerialNumber();
        d.m_bBatteryOk = link.IsBatteryOk();
        d.m_nBattery = link.GetBatteryPercent();
        d.m_nStatusWord = link.GetStatusWord();
        link.GetFirmwareVersion(d.m_strFirmware);
        // Without a date the field stays 0.
        if (const DATE* date = link.GetCalibrationDate().asDate())
            d.m_CalibrationDate = *date;
        d.m_nProbes = link.GetNumberOfProbes();
        for (int32_t id : kTestCalibrationIds) {
            std::string text;
            if (link.GetCalibrationText(facade::ZLM_Calibration(id), text))
                d.m_Calibration.emplace_back(id, text);
        }
        for (int n = 0; n < 32; ++n)
            d.m_Features[size_t(n)] = link.HasFeature(n);
    }
    // Also a logger that answered but is not ready leaves the link open.
    link.Close();
    return d;
}

}  // namespace qrv::logger
