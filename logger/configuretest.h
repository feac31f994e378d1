// What the Test button of Configure and Test reads of a logger: the link
// opened on the chosen port (not for download, not for real time), the
// logger's setup, identity, battery, firmware, calibration details and
// capabilities read, and the link closed again, all on the logger thread.
#pragma once

#include "logger/dataloggercom.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qrv::logger {

struct CLoggerTestDetails {
    bool m_bLoaded = true;  // the link's facade was made
    int32_t m_nResult = 0;  // Open's result: 0 when the rest was read
    bool m_bSetupRead = false;
    int32_t m_nInterval = 0;  // hundredths of a second
    DATE m_LoggerClock = 0;
    std::string m_strName;
    int32_t m_nSerial = 0;
    bool m_bBatteryOk = true;
    int16_t m_nBattery = -1;  // percent, -1 unknown
    uint32_t m_nStatusWord = 0;
    std::string m_strFirmware;
    DATE m_CalibrationDate = 0;  // 0: none
    int32_t m_nProbes = 0;
    // The calibration details the logger reports, by ZLM_Calibration id, in
    // the order the list shows them; empty texts are left out.
    std::vector<std::pair<int32_t, std::string>> m_Calibration;
    std::bitset<32> m_Features;

    bool HasFeature(int n) const { return n >= 0 && n < 32 && m_Features[size_t(n)]; }
    bool HasInternalError() const
    {
        return (m_nStatusWord & (kStatusInternalError4 | kStatusInternalError12)) != 0;
    }

    // Opens the link on port index `port`, reads, and closes it again.
    static CLoggerTestDetails Read(CDataloggerComLink& link, int32_t port);
};

// The calibration details of the list, in its order.
inline constexpr int32_t kTestCalibrationIds[] = {0, 1, 20, 21, 22, 23};

}  // namespace qrv::logger
