/*
 * Turns the memory image held by the protocol object into dates, series records, readings and
 * settings, and passes write and live requests on to that object. The status calls run DoComm
 * before they answer; the listing and reading calls just look at the image as it stands. Listing
 * and reading each keep a position between calls, set by the First call and moved on by the Next
 * call. Slots form a ring in which a series may span several neighbours, so walks wrap round and
 * stop where they began.
 */
#include "drivers/first-generation/rilo_api.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <unistd.h>

#ifndef RILODLL_VERSION
#define RILODLL_VERSION "0.0.0.0"
#endif

namespace qrv::rilo {

namespace {

constexpr const char* kInvalidDate = "08-05-1968";

// The decimal value of a BCD byte, -1 when a nibble is no digit.
int BcdValue(uint8_t b)
{
    // A half above 9 is refused: 0x28 gives 28, 0x2A gives -1.
    if ((b >> 4) > 9 || (b & 0x0F) > 9)
        return -1;
    return (b >> 4) * 10 + (b & 0x0F);
}

bool LeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The BCD byte of two characters, each taken as the character minus '0'.
uint8_t BcdFromChars(const char* text, size_t length, size_t at)
{
    // A position past the end counts as 0, so a null text, passed with length 0, is not touched.
    // The characters '2' and '8' give 2 * 16 + 8 = 0x28.
    const int hi = at < length ? text[at] - '0' : 0;
    const int lo = at + 1 < length ? text[at + 1] - '0' : 0;
    return uint8_t(hi * 16 + lo);
}

}  // namespace

std::string DateText(uint8_t day, uint8_t month, uint8_t year)
{
    std::string t(10, '-');
    auto digits = [&](size_t at, uint8_t b) {
        t[at] = char('0' + (b >> 4));
        t[at + 1] = char('0' + (b & 0x0F));
    };
    digits(0, day);
    digits(3, month);
    // A tens digit of 9 means 1990 to 1999, a lower one 2000 to 2089.
    t[6] = (year >> 4) == 9 ? '1' : '2';
    t[7] = (year >> 4) == 9 ? '9' : '0';
    digits(8, year);
    const int d = BcdValue(day), m = BcdValue(month), y2 = BcdValue(year);
    if (d < 0 || m < 0 || y2 < 0)
        return kInvalidDate;
    const int y = ((year >> 4) == 9 ? 1900 : 2000) + y2;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup, which takes m - 1 as its index.
    if (m < 1 || m > 12)
        return kInvalidDate;
    const int length = kDays[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
    if (d < 1 || d > length)
        return kInvalidDate;
    return t;
}

std::string TimeText(uint8_t hours, uint8_t minutes, uint8_t seconds)
{
    auto field = [](uint8_t b, int high) {
        const int v = BcdValue(b);
        // A byte that is no BCD gives -1 and falls under the same test as zero.
        if (v < 1 || v > high)
            return std::string("00");
        return std::string{char('0' + (b >> 4)), char('0' + (b & 0x0F))};
    };
    return field(hours, 23) + ":" + field(minutes, 59) + ":" + field(seconds, 59);
}

void DateFromText(const char* text, uint8_t bcd[3])
{
    const size_t n = text ? std::strlen(text) : 0;
    bcd[0] = BcdFromChars(text, n, 0);
    bcd[1] = BcdFromChars(text, n, 3);
    // The year's last two digits stand at 8 and 9; the century at 6 and 7 is skipped, so
    // 28-05-2004 gives 0x28, 0x05, 0x04.
    bcd[2] = BcdFromChars(text, n, 8);
}

void TimeFromText(const char* text, uint8_t bcd[3])
{
    const size_t n = text ? std::strlen(text) : 0;
    bcd[0] = BcdFromChars(text, n, 0);
    bcd[1] = BcdFromChars(text, n, 3);
    bcd[2] = BcdFromChars(text, n, 6);
}

int Calibrate(int c, const int16_t p[5])
{
    // Picks the segment by the first upper point above c; 3 stays when c is at or beyond p[3],
    // which also carries values past p[4] along the last segment.
    int i = 3;
    for (int k = 0; k < 3; ++k) {
        if (c < p[k + 1]) {
            i = k;
            break;
        }
    }
    if (i == 0 && c <= p[0])
        return 0;
    // A segment of no width (two equal points) adds nothing of its own.
    const int width = p[i + 1] - p[i];
    const float f = width != 0 ? float(c - p[i]) / float(width) : 0.0f;
    // c + trunc(x): x is truncated toward zero on its own, so where it is
    // negative the result is one above the rounded ratio. Ratio and product
    // in single precision, the sum in double.
    const float product = float(p[i] - p[i + 1] + 960) * f;
    // As c is p[i] plus f times the width, c + x comes to 960 * i + 960 * f + 0.5. With points
    // 100, 1100, 2000, 3000, 4000 and c = 600, f is 0.5, the product -20 and x -119.5; truncation
    // gives -119 and the result 481, where the plain ratio is 480.
    const double x = double(product) + 0.5 - double(p[i] - 960 * i);
    return c + int(std::trunc(x));
}

std::string RiloApi::Banner()
{
    return std::string("Rilosoft dll version ") + RILODLL_VERSION;
}

// The protocol is built from the other three, so it must stay declared after them; it is then also
// destroyed before them.
RiloApi::RiloApi() : m_log(m_clock), m_ports(m_clock), m_protocol(m_clock, m_log, m_ports) {}

RiloApi::~RiloApi() = default;

int16_t RiloApi::Info()
{
    m_log.Log(Banner());
    return 1;
}

int16_t RiloApi::Open(int16_t port, int16_t deviceType, uint32_t responseTimeout)
{
    // Dropped before the attempt, so no list or reading from an earlier connection can continue,
    // even when opening fails.
    m_listing = false;
    m_reading = false;
    if (!m_protocol.Open(port, deviceType, responseTimeout)) {
        m_log.Log("Serial port not available or allready in use!");
        return 0;
    }
    return 1;
}

void RiloApi::Close()
{
    m_protocol.Close();
}

int16_t RiloApi::HeaderStatus()
{
    m_protocol.DoComm();
    return int16_t(m_protocol.HeaderProgress());
}

int RiloApi::SlotCalibrated(int sensor, int raw) const
{
    int16_t points[5];
    for (int i = 0; i < 5; ++i)
        points[i] = m_protocol.Image().Calibration(sensor, i);
    return Calibrate(raw, points);
}

// Merges the run of neighbouring slots that share one series number, starting at slot; sensors,
// description and limits come from that first slot. m_listFirst must be set beforehand, as the
// walk stops there after going round the ring. m_listLast is left on the run's last slot, where
// NextSeries goes on.
void RiloApi::FillSeries(int slot, SeriesInfo& info)
{
    const LoggerImage& im = m_protocol.Image();
    const size_t s = im.Slot(slot);
    const uint16_t series = im.SeriesNumber(slot);
    info.readings = 0;
    std::memset(info.counters, 0, sizeof info.counters);
    int maxima[6] = {};
    int k = slot;
    do {
        // Readings add up over the run while the counters below are overwritten: slots with 100
        // and 50 readings give 150, with the counters of the second.
        info.readings += im.Readings(k);
        for (int c = 0; c < 24; ++c)
            info.counters[c / 6][c % 6] = im.SlotWord(k, image::kSlotLimitCounters + size_t(c) * 2);
        for (int i = 0; i < 6; ++i)
            maxima[i] = std::max<int>(maxima[i], int16_t(im.SlotWord(k, image::kSlotMaxima + size_t(i) * 2)));
        m_listLast = k;
        k = (k + 1) % kSeriesSlots;
    } while (k != m_listFirst && im.SeriesNumber(k) == series);

    info.sensorCount = int16_t(im.SensorCount(slot));
    info.sensorBits = int16_t(im.SensorBits(slot));
    info.description.assign(reinterpret_cast<const char*>(&im.bytes[s + image::kSlotDescription]),
                            strnlen(reinterpret_cast<const char*>(&im.bytes[s + image::kSlotDescription]), 24));
    info.limitCount = int16_t(im.SlotByte(slot, image::kSlotLimitCount));
    for (int i = 0; i < 4; ++i) {
        info.limits[i] = int16_t(im.SlotWord(slot, image::kSlotLimits + size_t(i) * 2));
        info.limitTimes[i] = im.SlotWord(slot, image::kSlotLimitTimes + size_t(i) * 2);
    }
    // The maxima are compared raw and calibrated only once the highest is known.
    for (int i = 0; i < 6; ++i)
        info.maxima[i] = int16_t(SlotCalibrated(i, maxima[i]));
}

namespace {

void SeriesHead(const LoggerImage& im, int slot, SeriesInfo& info)
{
    const size_t s = im.Slot(slot);
    info.date = DateText(im.At(s + 0), im.At(s + 1), im.At(s + 2));
    info.time = TimeText(im.At(s + 3), im.At(s + 4), im.At(s + 5));
    info.series = im.SeriesNumber(slot);
    info.interval = im.SlotWord(slot, image::kSlotInterval);
}

// Leaves the fields SeriesHead sets, and also the description, which for an empty slot therefore
// stays as the caller passed it.
void ZeroSeriesNumbers(SeriesInfo& info)
{
    const SeriesInfo blank;
    info.readings = 0;
    info.sensorCount = info.sensorBits = info.limitCount = 0;
    std::copy(blank.limits, blank.limits + 4, info.limits);
    std::copy(blank.limitTimes, blank.limitTimes + 4, info.limitTimes);
    std::memset(info.counters, 0, sizeof info.counters);
    std::copy(blank.maxima, blank.maxima + 6, info.maxima);
}

}  // namespace

int16_t RiloApi::FirstSeries(SeriesInfo& info)
{
    const LoggerImage& im = m_protocol.Image();
    uint16_t lowest = 0;
    for (int k = 0; k < kSeriesSlots; ++k) {
        const uint16_t n = im.SeriesNumber(k);
        // Number 0 marks an empty slot and, in lowest, that none was found yet: slots numbered 0,
        // 7, 5, 5 give 5.
        if (n && (!lowest || n < lowest))
            lowest = n;
    }
    if (!lowest)
        return 0;
    const int first = FirstSlotOfSeries(im, lowest);
    m_listing = true;
    m_listFirst = m_listLast = first;
    SeriesHead(im, first, info);
    ZeroSeriesNumbers(info);
    FillSeries(first, info);
    return 1;
}

int16_t RiloApi::NextSeries(SeriesInfo& info, bool* touched)
{
    if (!m_listing)
        return 0;
    const LoggerImage& im = m_protocol.Image();
    const int k = (m_listLast + 1) % kSeriesSlots;
    if (k == m_listFirst) {
        m_listing = false;
        return 0;
    }
    SeriesHead(im, k, info);
    ZeroSeriesNumbers(info);
    if (touched)
        *touched = true;
    // The listing is neither ended nor moved on here, so a further call looks at this same slot
    // again.
    if (im.SeriesNumber(k) == 0)
        return 0;
    FillSeries(k, info);
    return 1;
}

int16_t RiloApi::DataStatus(int32_t series)
{
    const int16_t progress = DataProgress(series);
    // A series the download gave up on before it was read reports -1.
    if (progress < 1000 && progress >= 0 && m_protocol.DataFailed() && SeriesHeld(series))
        return -1;
    return progress;
}

bool RiloApi::SeriesHeld(int32_t series) const
{
    // Keeps 0, the mark of an empty slot, from matching as a series.
    if (series < 1 || series > 65535)
        return false;
    for (int k = 0; k < kSeriesSlots; ++k)
        if (m_protocol.Image().SeriesNumber(k) == series)
            return true;
    return false;
}

// Scales byte counts to 950 and gives 1000 only once the slots that count carry the read flag. The
// start series is measured by its own slots; another series waits behind the slots before it in
// the ring, so their bytes count as well.
int16_t RiloApi::DataProgress(int32_t series)
{
    m_protocol.DoComm();
    if (series < 1 || series > 65535)
        return 0;
    const LoggerImage& im = m_protocol.Image();
    bool held = false;
    for (int k = 0; k < kSeriesSlots; ++k)
        held = held || im.SeriesNumber(k) == series;
    const int start = m_protocol.DataStartSlot();
    if (!held || start < 0)
        return 0;
    const int current = m_protocol.DataCurrentSlot();
    const uint32_t fetched = m_protocol.DataFetched();
    auto isRead = [&](int k) { return im.SlotByte(k, image::kSlotRead) != 0; };
    const uint16_t startSeries = im.SeriesNumber(start);

    if (series == startSeries) {
        uint64_t all = 0, done = 0;
        int k = start;
        do {
            all += im.SlotByteCount(k);
            k = (k + 1) % kSeriesSlots;
        } while (k != start && im.SeriesNumber(k) == series);
        k = start;
        do {
            if (!isRead(k)) {
                if (k != current || all == 0)
                    return 0;
                // With two slots of 1000 bytes, the first read and 500 bytes of the second
                // fetched, 950 * 1500 / 2000 gives 712.
                return int16_t(950 * (done + fetched) / all);
            }
            done += im.SlotByteCount(k);
            k = (k + 1) % kSeriesSlots;
        } while (k != start && im.SeriesNumber(k) == series);
        return 1000;
    }

    // Other series are read after the start series, in ring order.
    int last = -1;
    for (int i = 1; i < kSeriesSlots; ++i) {
        const int k = (start + i) % kSeriesSlots;
        if (im.SeriesNumber(k) == series)
            last = i;
    }
    if (last < 0)
        return 0;
    uint64_t total = 0, done = 0;
    bool allRead = true;
    for (int i = 1; i <= last; ++i) {
        const int k = (start + i) % kSeriesSlots;
        if (im.SeriesNumber(k) == startSeries)
            continue;
        const uint32_t bytes = im.SlotByteCount(k);
        total += bytes;
        if (isRead(k)) {
            done += bytes;
        } else {
            allRead = false;
            // Capped at the slot's size so that done cannot pass total. With 1000 bytes read ahead
            // and 200 of this slot's 1000, 950 * 1200 / 2000 gives 570.
            if (k == current)
                done += std::min(fetched, bytes);
        }
    }
    if (allRead)
        return 1000;
    return total ? int16_t(950 * done / total) : 0;
}

// Unpacks the next row at m_readByte and m_readHalf. Two 12-bit readings share three bytes and
// rows follow one another without padding, so a row with an odd number of sensors can leave the
// next one starting in the middle of a triple.
bool RiloApi::ReadRow(int16_t values[6])
{
    const LoggerImage& im = m_protocol.Image();
    // Only rows of a slot whose data has been read are handed out.
    if (im.SlotByte(m_readSlot, image::kSlotRead) != 1)
        return false;
    const size_t area = im.Slot(m_readSlot) + image::kSlotData;
    const uint8_t bits = im.SensorBits(m_readSlot);
    // A row whose bytes lie past what the slot's data area can hold is not
    // read (a damaged header may claim more readings than fit).
    const size_t halves = size_t(std::popcount(unsigned(bits)));
    // Counts readings from the start of the slot to the end of this row; each takes one and a half
    // bytes, rounded up below. Three sensors from byte 3, second half, end at 2 + 1 + 3 = 6
    // readings, or 9 bytes.
    const size_t endHalf = (m_readByte / 3) * 2 + (m_readHalf ? 1 : 0) + halves;
    if ((endHalf * 3 + 1) / 2 > image::kSlotDataSize)
        return false;
    for (int s = 0; s < 6; ++s) {
        // A sensor without its bit takes no space in the row and keeps the 0 that the callers
        // filled in.
        if (!(bits & (1 << s)))
            continue;
        const uint8_t* b = &im.bytes[area + m_readByte];
        int v;
        if (!m_readHalf) {
            // Bytes 0x34 0x15 0x62 hold 0x134 here and 0x256 in the second half, whose lowest four
            // bits are the high nibble of the third byte.
            v = b[0] + 256 * (b[1] >> 4);
            m_readHalf = true;
        } else {
            v = 16 * (b[1] & 0x0F) + (b[2] >> 4) + 256 * (b[2] & 0x0F);
            m_readHalf = false;
            m_readByte += 3;
        }
        values[s] = int16_t(m_readMode ? SlotCalibrated(s, v) : v);
    }
    ++m_readRow;
    return true;
}

int16_t RiloApi::FirstData(int32_t series, int16_t readMode, int16_t& xorStatus, int16_t values[6])
{
    std::fill(values, values + 6, int16_t(0));
    // Cleared first, so that after a failed start NextData gives 0 until a start succeeds.
    m_reading = false;
    if (series < 1 || series > 65535)
        return 0;
    const LoggerImage& im = m_protocol.Image();
    const int first = FirstSlotOfSeries(im, uint16_t(series));
    if (first < 0)
        return 0;
    m_readMode = readMode;
    int k = first;
    while (im.Readings(k) == 0) {
        const int next = (k + 1) % kSeriesSlots;
        if (next == first || im.SeriesNumber(next) != series)
            return 0;
        k = next;
    }
    m_readSlot = k;
    m_readBegin = first;
    m_readSeries = series;
    m_readRow = 0;
    m_readByte = 0;
    m_readHalf = false;
    bool allOk = true;
    int j = k;
    do {
        allOk = allOk && im.SlotByte(j, image::kSlotXorOk) == 1;
        j = (j + 1) % kSeriesSlots;
    } while (j != k && im.SeriesNumber(j) == series);
    // Set before the row is read, so a 0 from there still comes with a status, while the returns
    // above leave it untouched.
    xorStatus = allOk ? 1 : 0;
    if (!ReadRow(values))
        return 0;
    m_reading = true;
    return 1;
}

int16_t RiloApi::NextData(int32_t series, int16_t values[6])
{
    std::fill(values, values + 6, int16_t(0));
    if (!m_reading)
        return 0;
    const LoggerImage& im = m_protocol.Image();
    // A loop, not a single test, since the following slots may hold no readings. The series
    // argument is compared only when a slot is used up, so callers must pass the one given to
    // FirstData.
    while (m_readRow >= im.Readings(m_readSlot)) {
        const int next = (m_readSlot + 1) % kSeriesSlots;
        if (im.SeriesNumber(next) != series || next == m_readBegin) {
            m_reading = false;
            return 0;
        }
        m_readSlot = next;
        m_readRow = 0;
        m_readByte = 0;
        m_readHalf = false;
    }
    if (!ReadRow(values)) {
        m_reading = false;
        return 0;
    }
    return 1;
}

int16_t RiloApi::ReadSettings(UserSettings& out)
{
    // Gives 0 with out untouched until the header progress reaches 110. Nothing here moves the
    // communication on, so a waiting caller has to keep polling a status call.
    if (m_protocol.HeaderProgress() < 110)
        return 0;
    const LoggerImage& im = m_protocol.Image();
    const size_t c = image::kClock;
    out.date = DateText(im.At(c + 0), im.At(c + 1), im.At(c + 2));
    out.time = TimeText(im.At(c + 3), im.At(c + 4), im.At(c + 5));
    out.celsiusFahrenheit = (im.At(image::kFlags) & 0x08) ? 1 : 0;
    out.fatalError = im.At(image::kFatalCode);
    out.idNumber = im.Word(image::kIdNumber);
    out.logInterval = im.Word(image::kLogInterval);
    out.limitCount = im.At(image::kLimitCount);
    for (int i = 0; i < 4; ++i) {
        out.limits[i] = int16_t(im.Word(image::kLimits + size_t(i) * 2));
        out.limitTimes[i] = im.Word(image::kLimitTimes + size_t(i) * 2);
    }
    const char* user = reinterpret_cast<const char*>(&im.bytes[image::kUserText]);
    out.userText.assign(user, strnlen(user, 72));
    const char* descr = reinterpret_cast<const char*>(&im.bytes[image::kDescription]);
    out.description.assign(descr, strnlen(descr, 24));
    return 1;
}

int16_t RiloApi::WriteSettings(const char* date, const char* time, int16_t celsiusFahrenheit, int32_t logInterval,
                               const int16_t limits[4], const int32_t limitTimes[4], const char* userText,
                               const char* description)
{
    UserWriteRequest r;
    uint8_t d[3], t[3];
    DateFromText(date, d);
    TimeFromText(time, t);
    r.clock[0] = d[0];
    r.clock[1] = d[1];
    r.clock[2] = d[2];
    r.clock[3] = t[0];
    r.clock[4] = t[1];
    r.clock[5] = t[2];
    // Only bit 0x08 changes; the other flag bits are written back as the image holds them, so the
    // image must have been read before.
    const uint8_t flags = m_protocol.Image().At(image::kFlags);
    r.flags = celsiusFahrenheit ? uint8_t(flags | 0x08) : uint8_t(flags & ~0x08);
    r.logInterval = uint16_t(logInterval);
    int kept = 0;
    for (int i = 0; i < 4; ++i) {
        // Closes gaps: limits 100, 0, 300, 0 with times 10, 5, 30, 0 become 100 and 300 with 10
        // and 30, and a count of 2.
        if (limits[i] > 0 && limitTimes[i] > 0) {
            r.limits[kept] = limits[i];
            r.limitTimes[kept] = uint16_t(limitTimes[i]);
            ++kept;
        }
    }
    r.limitCount = uint8_t(kept);
    // Blank-padded field with no terminator; longer text is cut and null gives blanks throughout.
    auto fixed = [](const char* text, uint8_t* out, size_t width) {
        const size_t n = text ? strnlen(text, width) : 0;
        std::memset(out, ' ', width);
        std::memcpy(out, text ? text : "", n);
    };
    fixed(userText, r.userText, 72);
    fixed(description, r.description, 24);
    // Only hands the request over; the 1 says nothing about its outcome, which WriteStatus
    // follows.
    m_protocol.RequestUserWrite(r);
    return 1;
}

int16_t RiloApi::WriteStatus()
{
    m_protocol.DoComm();
    // Requests still waiting hold the value down: a progress of 800 with one pending gives 400.
    return int16_t(m_protocol.WriteProgress() / (1 + m_protocol.PendingWrites()));
}

int16_t RiloApi::StartLive(int16_t calibrationMode)
{
    m_protocol.StartLive(calibrationMode != 0);
    return 0;
}

int16_t RiloApi::StopLive()
{
    return int16_t(m_protocol.StopLive());
}

int16_t RiloApi::LiveValues(int16_t raw[6], int16_t calibrated[6])
{
    // Cleared first so that old numbers in the caller's arrays are not taken for readings when
    // there are none.
    std::fill(raw, raw + 6, int16_t(0));
    std::fill(calibrated, calibrated + 6, int16_t(0));
    return m_protocol.LiveValues(raw, calibrated) ? 1 : 0;
}

int16_t RiloApi::ReadDiagnostics(Diagnostics& out)
{
    if (m_protocol.HeaderProgress() < 110)
        return 0;
    const LoggerImage& im = m_protocol.Image();
    out.idNumber = im.Word(image::kIdNumber);
    out.lastBatch = im.Word(image::kLastBatch);
    out.fatalError = im.At(image::kFatalCode);
    out.logStart = im.Word(image::kLogStart);
    out.blockSize = int16_t(im.Word(image::kBlockSize));
    return 1;
}

int16_t RiloApi::DumpInfo()
{
    const int fd = OpenStateFile("px_info.dat", false);
    if (fd < 0)
        return 0;
    const auto& bytes = m_protocol.Image().bytes;
    size_t done = 0;
    // A write may take fewer bytes than asked, so it is repeated from where it stopped; an error
    // or a count of 0 ends the loop and the result is 0, with whatever was written left in the
    // file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    return done == bytes.size() ? 1 : 0;
}

}  // namespace qrv::rilo
