// What the exports of the first-generation protocol library do, on one
// instance of the library's state: opening and closing, the series list, the
// readings of a series, settings, live readings and the image dump. The
// exports (rilodll.h) call these under the library's lock.
#pragma once

#include "drivers/first-generation/rilo_protocol.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qrv::rilo {

// "dd-mm-yyyy" from BCD day, month and two-digit year; an impossible date
// gives "08-05-1968".
std::string DateText(uint8_t day, uint8_t month, uint8_t year);
// "hh:mm:ss" from BCD; an hour outside 1..23 or a minute or second outside
// 1..59 shows as "00".
std::string TimeText(uint8_t hours, uint8_t minutes, uint8_t seconds);
// BCD day, month, year from characters 1-2, 4-5 and 9-10 of a date text;
// missing characters count as '0'.
void DateFromText(const char* text, uint8_t bcd[3]);
// BCD hours, minutes, seconds from characters 1-2, 4-5 and 7-8.
void TimeFromText(const char* text, uint8_t bcd[3]);
// A raw 12-bit reading through a sensor's five calibration points: the
// points map to 0, 960, 1920, 2880 and 3840, values between them linearly,
// values above the last point along the last segment, and values not above
// the first point to 0. The value is c + trunc(x) with x the scaled offset
// from c, so it is one above the rounded ratio wherever x is negative.
int Calibrate(int raw, const int16_t points[5]);

// A series as the list exports give it.
struct SeriesInfo {
    std::string date, time, description;
    int32_t series = 0, interval = 0, readings = 0;
    int16_t sensorCount = 0, sensorBits = 0, limitCount = 0;
    int16_t limits[4] = {};
    int32_t limitTimes[4] = {};
    int32_t counters[4][6] = {};
    int16_t maxima[6] = {};
};

struct UserSettings {
    std::string date, time, userText, description;
    int16_t celsiusFahrenheit = 0, fatalError = 0, limitCount = 0;
    int32_t idNumber = 0, logInterval = 0;
    int16_t limits[4] = {};
    int32_t limitTimes[4] = {};
};

struct Diagnostics {
    int32_t idNumber = 0, lastBatch = 0, logStart = 0;
    int16_t fatalError = 0, blockSize = 0;
};

class RiloApi {
public:
    RiloApi();
    ~RiloApi();

    // 1 opened, 0 failed; a protocol already open is closed first.
    int16_t Open(int16_t port, int16_t deviceType, uint32_t responseTimeout = 25);
    void Close();
    int16_t HeaderStatus();
    // 1 with a series, 0 at the end (info untouched when there is none).
    int16_t FirstSeries(SeriesInfo& info);
    // *touched is set when info was filled (also for an empty slot, whose
    // date, time, number and interval are given with the other numbers at 0).
    int16_t NextSeries(SeriesInfo& info, bool* touched = nullptr);
    // 0..1000, or -1 when the data download gave up before the series was
    // read.
    int16_t DataStatus(int32_t series);
    int16_t FirstData(int32_t series, int16_t readMode, int16_t& xorStatus, int16_t values[6]);
    int16_t NextData(int32_t series, int16_t values[6]);
    int16_t ReadSettings(UserSettings& settings);
    int16_t WriteSettings(const char* date, const char* time, int16_t celsiusFahrenheit, int32_t logInterval,
                          const int16_t limits[4], const int32_t limitTimes[4], const char* userText,
                          const char* description);
    int16_t WriteStatus();
    int16_t StartLive(int16_t calibrationMode);
    int16_t StopLive();
    int16_t LiveValues(int16_t raw[6], int16_t calibrated[6]);
    int16_t ReadDiagnostics(Diagnostics& diagnostics);
    int16_t DumpInfo();
    // Logs the banner; shows nothing. 1.
    int16_t Info();

    // The maintenance exports. A question has a text, a title and message
    // box flags (Yes/No 0x4, warning icon 0x30) and gives the button pressed
    // (6 Yes, 7 No, 1 OK).
    using Ask = std::function<int(const std::string& text, const std::string& title, unsigned flags)>;
    void UploadDefault();
    // 0 while the logger's memory is still being read.
    int16_t ReadFactory(int32_t& idNumber, int16_t calibration[30]);
    int16_t WriteFactory(int32_t idNumber, const int32_t calibration[30]);
    // Asks whether to reset the logger; on Yes sends the reset at once and
    // tells what to do next. The answer to the last question asked.
    int16_t Reset(const Ask& ask);
    void RestartClock();
    int16_t ClearSeries();
    void SetDebugMode(int16_t mode);
    // Reads "px_info.dat" of the state folder over the memory image (an
    // empty file is made when there is none); non-zero when it was opened.
    int16_t ReadInfo();

    void DoComm() { m_protocol.DoComm(); }
    RiloProtocol& Protocol() { return m_protocol; }
    EventLog& Log() { return m_log; }

    static std::string Banner();

private:
    void FillSeries(int slot, SeriesInfo& info);
    int16_t DataProgress(int32_t series);
    bool SeriesHeld(int32_t series) const;
    int SlotCalibrated(int sensor, int raw) const;
    bool ReadRow(int16_t values[6]);

    TickClock m_clock;
    EventLog m_log;
    PortTable m_ports;
    RiloProtocol m_protocol;

    // series list
    bool m_listing = false;
    int m_listFirst = -1;
    int m_listLast = -1;

    // readings of a series
    bool m_reading = false;
    int32_t m_readSeries = 0;
    int m_readSlot = -1;
    int m_readBegin = -1;
    int m_readRow = 0;
    int16_t m_readMode = 0;
    size_t m_readByte = 0;
    bool m_readHalf = false;
};

}  // namespace qrv::rilo
