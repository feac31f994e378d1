#include "data/resultevents.h"

#include "data/probedocument.h"
#include "data/profilechannels.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/profilerecords.h"
#include "data/resultcolumn.h"
#include "settings/settings.h"
#include "settings/units.h"

#include <cmath>
#include <cstdio>

namespace qrv {
namespace {

std::string withLocaleDecimal(std::string s)
{
    const size_t dot = s.find('.');
    if (dot != std::string::npos)
        s.replace(dot, 1, GetUnitText(1));
    return s;
}

// "%s - %s '%s'"
std::string eventText(const std::string& probe, const std::string& title, const std::string& what)
{
    return probe + " - " + title + " '" + what + "'";
}

}  // namespace

std::string NotAvailableText()
{
    std::string s = LoadResourceString(1304);
    return s.empty() ? std::string("@127@N/A") : s;
}

std::string FormatOneDecimal(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    return withLocaleDecimal(buf);
}

void FormatReading(ReadingWord reading, std::string& text, int temperatureUnit)
{
    if (!IsValidReading(reading)) {
        FormatTemperature(text, reading, temperatureUnit);
        return;
    }
    switch (ReadingKind(reading)) {
    case kReadingKindTemperature: FormatTemperature(text, reading, temperatureUnit); break;
    case kReadingKindHumidity: FormatPercentReading(text, reading); break;
    case kReadingKindGloss: FormatPlainReading(text, reading); break;
    default: text = "*ER"; break;
    }
}

void FormatValueOfKind(int kind, double value, std::string& text, int temperatureUnit)
{
    switch (kind) {
    case int(kReadingKindTemperature):
        // Encoded with its sign: a temperature word holds T + 300.
        FormatTemperatureDifference(text, EncodeTemperature(value), temperatureUnit);
        break;
    case int(kReadingKindHumidity):
    case int(kReadingKindGloss): {
        // These words hold no sign: a negative value is written with one.
        const double a = std::fabs(value);
        if (kind == int(kReadingKindHumidity))
            FormatPercentReading(text, EncodeHumidity(a));
        else
            FormatPlainReading(text, EncodeGloss(a));
        if (value < 0 && text.find_first_of("123456789") != std::string::npos)
            text.insert(0, "-");
        break;
    }
    default: text = "*ER"; break;
    }
}

void FormatReadingScaled(ReadingWord reading, std::string& text, double divisor, int temperatureUnit)
{
    if (!IsValidReading(reading)) {
        FormatTemperature(text, reading, temperatureUnit);
        return;
    }
    const uint32_t kind = ReadingKind(reading);
    switch (kind) {
    case kReadingKindTemperature:
    case kReadingKindHumidity:
    case kReadingKindGloss:
        FormatValueOfKind(int(kind), DecodeReadingValue(reading) / divisor, text, temperatureUnit);
        break;
    default: text = "*ER"; break;
    }
}

}  // namespace qrv

using qrv::ReadingWord;

int32_t CProfileResults::parameter(const CResultColumn& column, int i, int probe)
{
    return GetResultColumnParameter(column, i, probe, &m_profile, this);
}

void CProfileResults::timeText(int64_t rowTime, std::string& text)
{
    m_nFoundTime = rowTime;
    m_profile.FormatSampleTime64(rowTime, 0, 0, text);
}

bool CProfileResults::FormatColumnValue(const CResultColumn& column, int probe, std::string& out, int unit)
{
    m_nFoundTime = -1;
    out = qrv::NotAvailableText();
    int32_t start = 0, end = 0;
    m_profile.GetZoomRange(column.GetZoomRange(), start, end);
    const int kind = column.GetKind();

    ensureProbeFlags();
    const bool air = probe >= 0 && size_t(probe) < m_air.size() && m_air[size_t(probe)];
    const bool computed = probe >= 0 && size_t(probe) < m_computed.size() && m_computed[size_t(probe)];
    if (!column.GetIncludeAir() && air && column.GetIncludeVirtual() == 0 && computed && kind != 9)
        return true;

    ReadingWord p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = ReadingWord(parameter(column, i, probe));

    std::string text;
    auto duration = [](int64_t ms) {
        std::string t;
        const int64_t h = ms / 10;
        qrv::FormatDuration(t, int(std::clamp<int64_t>(h, INT32_MIN + 1, INT32_MAX)), 0);
        return t;
    };
    // The kinds that need temperature readings.
    auto gate = [&]() {
        if (StartsWithTemperature(probe))
            return true;
        text = qrv::NotAvailableText();
        return false;
    };

    switch (kind) {
    case 0: qrv::FormatReading(GetProbeMaximum(start, end, probe), text, unit); break;
    case 1:
    case 3: {
        const int32_t row = kind == 1 ? FindMaximumRow(start, end, probe) : FindMinimumRow(start, end, probe);
        if (row != -1)
            timeText(GetRowTime(row), text);
        break;
    }
    case 2: qrv::FormatReading(GetProbeMinimum(start, end, probe), text, unit); break;
    case 4: qrv::FormatReading(GetProbeAverage(start, end, probe), text, unit); break;
    case 5:
    case 6:
    case 7:
    case 8: {
        double rate = 0;
        int32_t rateKind = 0, row = 0;
        const bool rise = kind == 5 || kind == 6;
        const bool found = rise ? FindLargestRise(start, end, probe, rate, rateKind, row, 10)
                                : FindLargestFall(start, end, probe, rate, rateKind, row, 10);
        if (found) {
            if (kind == 5 || kind == 7)
                qrv::FormatValueOfKind(rateKind, rate, text, unit);
            else
                timeText(GetRowTime(row), text);
        }
        break;
    }
    case 9: break;
    case 10: {
        if (!gate())
            break;
        int64_t t = 0;
        if (GetTimeAbove(start, end, probe, p[0], t, true)) {
            text = duration(t);
            if (t / 10 < column.GetDuration(0))
                text.insert(0, qrv::kFailMark);
        }
        break;
    }
    case 11:
    case 12: {
        if (!gate())
            break;
        text = "***";
        int64_t t = 0;
        const bool found = kind == 11 ? GetRisingTimeBetween(start, end, probe, p[0], p[1], t)
                                      : GetFallingTimeBetween(start, end, probe, p[0], p[1], t);
        if (found)
            text = duration(t);
        break;
    }
    case 13: {
        if (!gate())
            break;
        int64_t t = 0;
        if (GetTimeBetween(start, end, probe, p[0], p[1], t))
            text = duration(t);
        break;
    }
    case 14: {
        text = "***";
        if (!StartsWithTemperature(probe)) {
            text = qrv::kCureNotApplicable;
            break;
        }
        double percent = 0;
        int32_t capped = 0, linear = 0;
        bool fault = false;
        if (GetCureIndex(start, end, probe, percent, capped, linear, &fault)) {
            if (fault || !std::isfinite(percent)) {
                text = qrv::kCureFault;
                break;
            }
            const long rounded = long(std::min(percent + 0.5, 2.0e9));
            char buf[48];
            std::snprintf(buf, sizeof buf, linear ? "%ld%%" : "%ld", rounded);
            text = buf;
            if (percent < 100.0 || percent > 500.0)
                text.insert(0, qrv::kFailMark);
        }
        break;
    }
    case 15:
    case 16: {
        if (!gate())
            break;
        int32_t row = 0;
        const bool found = kind == 15 ? FindRiseThrough(start, end, probe, p[0], row)
                                      : FindRiseThroughBackward(start, end, probe, p[0], row);
        if (found)
            timeText(GetRowTime(row), text);
        break;
    }
    case 17: {
        if (!gate())
            break;
        int64_t t = 0;
        if (GetTimeAbove(start, end, probe, p[0], t, false))
            text = duration(t);
        break;
    }
    case 18: text = qrv::FormatOneDecimal(GetStandardDeviation(start, end, probe)); break;
    default: break;
    }
    out = text;
    return true;
}

void CProfileResults::BuildColumnEvents(const CResultColumn& column, int probe, int unit, const std::string& probeName,
                                        const std::string& columnTitle, qrv::CResultEventList& events)
{
    ReadingWord p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = ReadingWord(parameter(column, i, probe));

    if (column.GetKind() != 15) {
        std::string cell;
        FormatColumnValue(column, probe, cell, unit);
        if (m_nFoundTime != -1)
            events.push_back({m_nFoundTime / 1000.0, m_nFoundTime / 1000.0, qrv::eventText(probeName, columnTitle, cell)});
        return;
    }

    if (!StartsWithTemperature(probe))
        return;
    int32_t start = 0, end = 0;
    m_profile.GetZoomRange(column.GetZoomRange(), start, end);
    qrv::measures::RowSeries s;
    int32_t first = 0, last = 0;
    if (!rowRange(start, end, probe, s, first, last))
        return;
    // The end of the range: its last row that exists.
    const int32_t lastRow = std::min<int32_t>(last, s.rows - 1);
    int32_t from = first;
    for (;;) {
        int32_t rise = 0;
        if (!qrv::measures::RiseThrough(s, from, last, p[0], rise))
            break;
        const int64_t t1 = s.time(rise);
        int32_t fall = 0;
        int64_t t2 = 0;
        const bool fell = qrv::measures::FallBelow(s, rise, last, p[0], fall);
        t2 = fell ? s.time(fall) : s.time(lastRow);
        std::string when;
        m_profile.FormatSampleTime64(t1, 0, 0, when);
        events.push_back({t1 / 1000.0, t2 / 1000.0, qrv::eventText(probeName, columnTitle, when)});
        if (!fell)
            break;
        from = fall;
    }
}

void CProfileResults::CheckLimit(const qrv::CLoggerLimit& limit, int, const std::string& probeName,
                                 qrv::CResultEventList& events, bool inverted)
{
    const double low = qrv::DecodeReadingValue(limit.m_Low);
    const double high = qrv::DecodeReadingValue(limit.m_High);
    CSampleReader& reader = this->reader();
    if (!reader.SelectProbe(limit.m_Probe))
        return;
    m_nCurrentProbe = limit.m_Probe;
    const int32_t n = m_profile.GetSampleCount();

    bool open = false, above = false;
    int32_t openedAt = 0;
    auto close = [&](int32_t at) {
        std::string text;
        if (!inverted)
            text = probeName + "  " + (above ? ">" : "<") + " " + qrv::FormatOneDecimal(above ? high : low);
        else
            text = probeName + " < " + qrv::FormatOneDecimal(high);
        events.push_back({openedAt / 100.0, at / 100.0, text});
        open = false;
    };
    for (int32_t i = 0; i <= n; ++i) {
        const ReadingWord w = reader.GetReading(i);
        if (!qrv::IsValidReading(w))
            continue;
        const double T = qrv::DecodeReadingValue(w);
        const bool fine = inverted ? (T < low || T > high) : (low <= T && T <= high);
        if (!fine && !open) {
            open = true;
            openedAt = reader.SampleToHundredths(i);
            above = T > high;
        } else if (fine && open) {
            close(reader.SampleToHundredths(i));
        }
    }
    // Still outside at the end of the run: the event ends at the last sample.
    if (open)
        close(reader.SampleToHundredths(std::max<int32_t>(0, n - 1)));
}
