/*
 * Speaks the logger's request and reply protocol and turns its memory into batches. Requests for
 * parameters, blocks, values, records and memory are framed by Exchange, and the methods above
 * them convert between raw bytes and dates, limits or names. Identify must run before limits are
 * used, because the temperature unit it remembers decides whether they are converted. ScanSlots
 * walks the log memory and registers a batch for each used slot, whose events ReadBatchExtras
 * fetches later. The name halves and the calibration are shared between threads and are guarded by
 * the port lock.
 */
#include "drivers/dewpoint/hygrel_app.h"

#include "platform/com/date.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qrv::hygrel {
namespace {

using drivers::ReplySpec;

// The limit number shown to callers is not the logger's channel: limit 0 (air) is channel 1 and
// limit 1 (humidity) is channel 0. Channel 4 has no limit here.
constexpr int kChannelOfLimit[kLimitCount] = {1, 0, 2, 3, 5};
constexpr double kFahrenheitToCelsius = 0.5555555555555556;

std::string Text(const uint8_t* bytes, size_t length)
{
    // Stops at the first zero byte or at the full length, because a field that is completely
    // filled has no terminator.
    size_t n = 0;
    while (n < length && bytes[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

int16_t BigSigned(const uint8_t* p)
{
    // Command replies carry the high byte first, the opposite of the batch header that LowWord
    // reads: FF 38 is -200.
    return int16_t(uint16_t((p[0] << 8) | p[1]));
}

uint16_t LowWord(const std::vector<uint8_t>& h, size_t at)
{
    return uint16_t(h[at] | (h[at + 1] << 8));
}

// Whole seconds of an automation date, for comparing moments.
long long Seconds(double date)
{
    // Rounding keeps tiny errors in the day fraction from making equal moments look different.
    return std::llround(date * 86400.0);
}

}  // namespace

std::string DewPointCalibration::Name() const
{
    return Text(bytes.data(), 20);
}

double DewPointCalibration::Date() const
{
    // The order in the record is month, day, year since 2000, then hour, minute and second. An
    // invalid moment gives 0.
    double d = 0;
    if (!com::makeDate(2000 + bytes[24], bytes[22], bytes[23], bytes[25], bytes[26], bytes[27], d))
        return 0;
    return d;
}

double DecodeBigEndianSingle(const uint8_t* b)
{
    // The bytes are an IEEE single, put together by shifts so that the result does not depend on
    // the byte order of the machine.
    const uint32_t w = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    const bool negative = w >> 31;
    const int exponent = int((w >> 23) & 0xFF);
    const uint32_t mantissa = w & 0x7FFFFF;
    if (exponent == 0) {
        if (mantissa == 0)
            return 0.0;
        // Subnormal numbers have no hidden leading bit, and their lowest bit is worth 2 to the
        // power -149.
        const double v = std::ldexp(double(mantissa), -149);
        return negative ? -v : v;
    }
    // Infinities and NaN become the largest finite double, so callers get a number they can
    // compute with; only negative infinity gives the negative one.
    if (exponent == 255)
        return negative && mantissa == 0 ? -DBL_MAX : DBL_MAX;
    // The hidden bit is added and the 23 fraction bits are taken off the exponent. For C0 20 00 00
    // the exponent is 128 and the sum 10485760; times 2 to the power -22 that is 2.5, and the sign
    // makes it -2.5.
    const double v = std::ldexp(double(mantissa + (1u << 23)), exponent - 150);
    return negative ? -v : v;
}

long PackDate(int day, int month, int century, int yearInCentury)
{
    // Mixed radix: 13 leaves room for months up to 12 and 32 for days up to 31. 15 March 2024
    // gives (2024 * 13 + 3) * 32 + 15 = 842095.
    return ((long(century) * 100 + yearInCentury) * 13 + month) * 32 + day;
}

CHygrelApp::CHygrelApp() : COffloadDriverApp(1, 5000, false) {}

CHygrelApp::~CHygrelApp()
{
    // Called here, while the members and overrides of this class still exist; from the base
    // destructor, virtual calls would no longer reach them.
    ExitInstance();
}

// ---- commands ------------------------------------------------------------------

HRESULT CHygrelApp::Exchange(uint8_t command, int id, const std::vector<uint8_t>& payload, size_t replyLength,
                             std::vector<uint8_t>& reply, bool testStatus)
{
    // A request is the command, a byte left at zero, the id, and then the payload.
    std::vector<uint8_t> frame(3 + payload.size(), 0);
    frame[0] = command;
    frame[2] = uint8_t(id);
    std::copy(payload.begin(), payload.end(), frame.begin() + 3);
    ReplySpec spec{replyLength};
    // Memory reads skip the pause, which would otherwise be added to each block of a long
    // download.
    spec.pauseBeforeReadMs = command == kCmdMemory ? 0 : 100;
    return ExchangeCommand(frame, spec, [command, testStatus](const std::vector<uint8_t>& r) -> HRESULT {
        const HRESULT hr = CheckReply(command, r);
        if (FAILED(hr))
            return hr;
        // Byte 2 of a reply is the status, with 1 for done. Callers that pass false for
        // `testStatus` either look at that byte themselves or ignore it.
        if (testStatus && r[2] != 1)
            return E_FAIL;
        return S_OK;
    }, reply);
}

HRESULT CHygrelApp::ReadParameter(int id, com::Variant& value)
{
    std::vector<uint8_t> reply;
    // The top bit of the id marks a write, so it is masked off for a read. The 14 reply bytes are
    // three of head, ten of data and a checksum.
    const HRESULT hr = Exchange(kCmdParameter, id & 0x7F, std::vector<uint8_t>(10, 0), 14, reply, false);
    // A status other than 1 returns the successful result with `value` untouched; callers must
    // test whether the variant holds something.
    if (FAILED(hr) || reply[2] != 1)
        return hr;
    const uint8_t* b = reply.data() + 3;
    switch (id) {
    case kParamBattery:
        value = com::Variant::r8(b[0] * 0.1);
        break;
    case kParamClockTime:
        // Seconds since midnight: 10:30:45 gives 37845.
        value = com::Variant::i4((b[0] * 60 + b[1]) * 60 + b[2]);
        break;
    case kParamClockDate:
        value = com::Variant::i4(int32_t(PackDate(b[0], b[1], b[2], b[3])));
        break;
    case kParamUnits:
    case kParamLoggerType:
        value = com::Variant::ui1(b[0]);
        break;
    case kParamName1: {
        std::lock_guard lock(m_csPort);
        m_strNamePart1 = Text(b, 10);
        break;
    }
    case kParamName2: {
        std::lock_guard lock(m_csPort);
        // The second half counts only when the first fills its ten characters; a shorter name has
        // already ended there. Part 1 must therefore be read before part 2.
        m_strNamePart2 = m_strNamePart1.size() == 10 ? Text(b, 10) : std::string();
        break;
    }
    case kParamFirmware:
        // The firmware reply also serves as the marker reply; MarkerFrame sends this same request.
        SetMarkerReply(reply);
        m_nFirmwareMajor = b[0];
        m_nFirmwareMinor = b[1];
        m_nFirmwareBeta = b[2];
        break;
    case kParamLoggerId:
        value = com::Variant::i4(int32_t(std::strtol(Text(b, 10).c_str(), nullptr, 10)));
        break;
    default:
        break;
    }
    return hr;
}

std::vector<uint8_t> CHygrelApp::MarkerFrame() const
{
    std::vector<uint8_t> frame(13, 0);
    frame[0] = kCmdParameter;
    frame[2] = kParamFirmware;
    return frame;
}

size_t CHygrelApp::MarkerReplyLength(const uint8_t* bytes, size_t available) const
{
    constexpr size_t kLength = 14;
    // The length test comes first, so that the indexes after it are in range. A reply starts with
    // the complement of its command, and the cast is needed because ~ works on int and sets the
    // upper bits too.
    if (available < kLength || bytes[0] != uint8_t(~kCmdParameter) || bytes[2] != 1 ||
        drivers::FrameChecksum(bytes, kLength - 1) != bytes[kLength - 1])
        return 0;
    return kLength;
}

HRESULT CHygrelApp::WriteParameter(int id, long v)
{
    std::vector<uint8_t> payload(10, 0);
    switch (id) {
    case kParamClockTime:
        // A day has 86400 seconds, so the largest accepted value is 86399, sent as 23, 59, 59.
        if (v < 0 || v >= 86400)
            return E_INVALIDARG;
        payload[0] = uint8_t(v / 3600);
        payload[1] = uint8_t(v / 60 % 60);
        payload[2] = uint8_t(v % 60);
        break;
    case kParamClockDate:
        if (v < 0)
            return E_INVALIDARG;
        // Undoes PackDate, with 416 = 13 * 32 and 41600 = 100 * 416: 842095 gives day 15, month 3,
        // century 20 and year 24.
        payload[0] = uint8_t(v % 32);
        payload[1] = uint8_t(v / 32 % 13);
        payload[2] = uint8_t(v / 41600);
        payload[3] = uint8_t(v / 416 % 100);
        break;
    default:
        payload[0] = uint8_t(v);
        break;
    }
    std::vector<uint8_t> reply;
    // The top bit turns the request into a write, and the logger must confirm it with status 1.
    return Exchange(kCmdParameter, (id & 0x7F) | 0x80, payload, 14, reply, true);
}

HRESULT CHygrelApp::ExchangeBlock(bool write, int block, uint8_t (&data)[kBlockBytes])
{
    // A read sends zeros of the same size, so both directions have one frame length; `data`
    // changes only after a successful read.
    std::vector<uint8_t> payload(kBlockBytes, 0);
    if (write)
        std::memcpy(payload.data(), data, kBlockBytes);
    std::vector<uint8_t> reply;
    const HRESULT hr = Exchange(kCmdBlock, (block & 0x7F) | (write ? 0x80 : 0), payload, 14, reply, true);
    if (SUCCEEDED(hr) && !write)
        std::memcpy(data, reply.data() + 3, kBlockBytes);
    return hr;
}

HRESULT CHygrelApp::ReadValue(int id, double& value, bool& got)
{
    // `got` tells a missing value from a broken exchange: a reply with another status succeeds but
    // leaves `value` alone. Raw values are tenths, so 00 EB is 23.5.
    got = false;
    std::vector<uint8_t> reply;
    const HRESULT hr = Exchange(kCmdValue, id, {0, 0}, 6, reply, false);
    if (SUCCEEDED(hr) && reply[2] == 1) {
        value = BigSigned(reply.data() + 3) * 0.1;
        got = true;
    }
    return hr;
}

HRESULT CHygrelApp::SendCommand(int code)
{
    std::vector<uint8_t> reply;
    // The status is not tested, so success means that a valid reply came, not that its status was
    // 1.
    return Exchange(kCmdCommand, code, {}, 4, reply, false);
}

HRESULT CHygrelApp::ReadMemoryBlock(uint8_t* block, long address)
{
    std::vector<uint8_t> payload(35, 0);
    // The address is sent as 24 bits, high byte first: 0x012345 goes out as 01 23 45.
    payload[0] = uint8_t(address >> 16);
    payload[1] = uint8_t(address >> 8);
    payload[2] = uint8_t(address);
    std::vector<uint8_t> reply;
    const HRESULT hr = Exchange(kCmdMemory, 0, payload, 39, reply, true);
    // Data starts at byte 6 here, three bytes later than in parameter and block replies.
    if (SUCCEEDED(hr))
        std::memcpy(block, reply.data() + 6, drivers::kLogBlockBytes);
    return hr;
}

HRESULT CHygrelApp::ReadLogBlock(long address, uint8_t* block)
{
    return ReadMemoryBlock(block, address);
}

HRESULT CHygrelApp::ReadRecord(int id, uint8_t (&data)[kRecordBytes])
{
    std::vector<uint8_t> reply;
    const HRESULT hr = Exchange(kCmdRecord, id, std::vector<uint8_t>(kRecordBytes, 0), 24, reply, true);
    if (SUCCEEDED(hr))
        std::memcpy(data, reply.data() + 3, kRecordBytes);
    return hr;
}

// ---- identity, clock, settings ---------------------------------------------------

HRESULT CHygrelApp::ReadVersion(std::string& text)
{
    com::Variant unused;
    const HRESULT hr = ReadParameter(kParamFirmware, unused);
    if (FAILED(hr))
        return hr;
    // Uses the numbers that the read above left in the members: 1, 2 and 3 give "V1.2 Beta 3", and
    // a beta of 0 is left out.
    text = "V" + std::to_string(m_nFirmwareMajor) + "." + std::to_string(m_nFirmwareMinor);
    if (m_nFirmwareBeta != 0)
        text += " Beta " + std::to_string(m_nFirmwareBeta);
    return hr;
}

HRESULT CHygrelApp::ReadName(std::string& name)
{
    com::Variant unused;
    // The order matters, since part 2 is judged by the length of part 1.
    HRESULT hr = ReadParameter(kParamName1, unused);
    if (SUCCEEDED(hr))
        hr = ReadParameter(kParamName2, unused);
    if (SUCCEEDED(hr))
        name = LoggerName();
    return hr;
}

std::string CHygrelApp::LoggerName()
{
    const auto lock = LockPort();
    // Without the port lock the name comes back empty rather than being read while another thread
    // changes it.
    if (!lock.owns_lock())
        return {};
    return m_strNamePart1 + m_strNamePart2;
}

DewPointCalibration CHygrelApp::Calibration()
{
    const auto lock = LockPort();
    // Without the lock an empty calibration is returned, which callers treat like a logger that
    // has not been opened.
    if (!lock.owns_lock())
        return {};
    return m_pCalibration;
}

HRESULT CHygrelApp::ReadLoggerClock(LoggerClock& c)
{
    com::Variant time, date;
    HRESULT hr = ReadParameter(kParamClockTime, time);
    if (SUCCEEDED(hr))
        hr = ReadParameter(kParamClockDate, date);
    if (FAILED(hr))
        return hr;
    int32_t s = 0, v = 0;
    if (!time.toInt32(s) || !date.toInt32(v))
        return E_FAIL;  // the logger answered without a value
    c.hour = s / 3600;
    c.minute = s / 60 % 60;
    c.second = s % 60;
    // The date is packed as by PackDate; century and year within it are joined again to a full
    // year.
    c.day = v % 32;
    c.month = v / 32 % 13;
    c.year = v / 41600 * 100 + v / 416 % 100;
    return S_OK;
}

HRESULT CHygrelApp::WriteLoggerClock(const LoggerClock& c)
{
    // The time goes first; if that write fails, the date is not sent.
    const HRESULT hr = WriteParameter(kParamClockTime, c.hour * 3600L + c.minute * 60L + c.second);
    if (FAILED(hr))
        return hr;
    return WriteParameter(kParamClockDate, PackDate(c.day, c.month, c.year / 100, c.year % 100));
}

HRESULT CHygrelApp::GetSampleRate(long& sampleRate)
{
    uint8_t b[kBlockBytes] = {};
    const HRESULT hr = ExchangeBlock(false, kBlockInterval, b);
    // The two bytes count hundreds, high byte first: 00 0A is 1000.
    if (SUCCEEDED(hr))
        sampleRate = b[0] * 25600L + b[1] * 100L;
    return hr;
}

HRESULT CHygrelApp::PutSampleRate(long sampleRate)
{
    // What does not fill a hundred is dropped, so 1050 is stored as 10 and reads back as 1000. The
    // count must fit two bytes.
    const long v = sampleRate / 100;
    if (v < 0 || v > 0xFFFF)
        return E_INVALIDARG;
    uint8_t b[kBlockBytes] = {uint8_t(v / 256), uint8_t(v % 256)};
    return ExchangeBlock(true, kBlockInterval, b);
}

HRESULT CHygrelApp::GetStartStopTime(double& start, double& stop)
{
    double* out[2] = {&start, &stop};
    for (int k = 0; k < 2; ++k) {
        uint8_t b[kBlockBytes] = {};
        const HRESULT hr = ExchangeBlock(false, k == 0 ? kBlockStart : kBlockStop, b);
        if (FAILED(hr))
            return hr;
        double d = 0;
        // The block holds hour, minute, second, day, month, century and year, in the order
        // PutStartStopTime writes them.
        com::makeDate(b[5] * 100 + b[6], b[4], b[3], b[0], b[1], b[2], d);
        *out[k] = d;
    }
    return S_OK;
}

HRESULT CHygrelApp::PutStartStopTime(double start, double stop)
{
    LoggerClock c;
    // The logger's own clock is the reference, because it decides when logging starts, and it may
    // differ from the computer's.
    HRESULT hr = ReadLoggerClock(c);
    if (FAILED(hr))
        return hr;
    double now = 0;
    if (!com::makeDate(c.year, c.month, c.day, c.hour, c.minute, c.second, now))
        return E_FAIL;
    // Leaves ten seconds for the writes to finish before the start comes.
    const double earliest = now + 10.0 / 86400.0;
    if (Seconds(start) < Seconds(earliest))
        start = earliest;
    // Compared with the start as moved: at logger time 12:00:00 an earlier start becomes 12:00:10,
    // and a stop at 12:00:10 is refused.
    if (Seconds(stop) <= Seconds(start))
        return E_FAIL;
    // Both moments are split before the first write, so a date that cannot be split leaves the
    // logger unchanged.
    CivilTime parts[2];
    if (!com::splitDate(start, parts[0]) || !com::splitDate(stop, parts[1]))
        return E_INVALIDARG;
    for (int k = 0; k < 2; ++k) {
        const CivilTime& t = parts[k];
        uint8_t b[kBlockBytes] = {uint8_t(t.hour), uint8_t(t.minute), uint8_t(t.second), uint8_t(t.day),
                                  uint8_t(t.month), uint8_t(t.year / 100), uint8_t(t.year % 100)};
        hr = ExchangeBlock(true, k == 0 ? kBlockStart : kBlockStop, b);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CHygrelApp::GetLimit(int id, long& enabled, double& lower, double& upper)
{
    if (id < 0 || id >= kLimitCount)
        return E_FAIL;
    const int channel = kChannelOfLimit[id];
    uint8_t b[kBlockBytes] = {};
    const HRESULT hr = ExchangeBlock(false, kBlockFirstLimit + channel, b);
    if (FAILED(hr))
        return hr;
    // Block layout: the enable byte, then the upper and the lower limit as signed tenths, high
    // byte first.
    enabled = b[0];
    upper = BigSigned(b + 1) * 0.1;
    lower = BigSigned(b + 3) * 0.1;
    // The logger keeps temperature limits in its own unit, while callers work in Celsius: 77
    // becomes 25. Humidity has no unit to convert.
    if (m_nTemperatureUnits == 1 && channel != kChannelHumidity) {
        upper = (upper - 32) * kFahrenheitToCelsius;
        lower = (lower - 32) * kFahrenheitToCelsius;
    }
    return hr;
}

HRESULT CHygrelApp::PutLimit(int id, long enabled, double lower, double upper)
{
    if (id < 0 || id >= kLimitCount)
        return E_FAIL;
    const int channel = kChannelOfLimit[id];
    if (m_nTemperatureUnits == 1 && channel != kChannelHumidity) {
        // The extra 0.05 is half a tenth, to offset the cut below: 20.2 Celsius is 68.36
        // Fahrenheit and goes out as 684, not 683.
        upper = upper * 1.8 + 32.05;
        lower = lower * 1.8 + 32.05;
    }
    // Kept as doubles until the range is checked, because converting a value that int16_t cannot
    // hold is undefined. The negated test also refuses NaN, for which comparisons are false.
    const double upperTenths = std::trunc(upper * 10), lowerTenths = std::trunc(lower * 10);
    // A limit the logger cannot hold is refused, never sent wrapped round.
    if (!(upperTenths >= INT16_MIN && upperTenths <= INT16_MAX && lowerTenths >= INT16_MIN && lowerTenths <= INT16_MAX))
        return E_INVALIDARG;
    const uint16_t u = uint16_t(int16_t(upperTenths)), l = uint16_t(int16_t(lowerTenths));
    uint8_t b[kBlockBytes] = {uint8_t(enabled), uint8_t(u >> 8), uint8_t(u), uint8_t(l >> 8), uint8_t(l)};
    return ExchangeBlock(true, kBlockFirstLimit + channel, b);
}

HRESULT CHygrelApp::PutTemperatureUnits(long units)
{
    const HRESULT hr = WriteParameter(kParamUnits, units);
    // Remembered only after the logger has accepted it, so that limits are converted by the unit
    // in force.
    if (SUCCEEDED(hr))
        m_nTemperatureUnits = int(units);
    return hr;
}

void CHygrelApp::LoadDewPointCalibration()
{
    // Filled locally and stored in one step under the lock, so that no reader sees a half-loaded
    // calibration and the slow reads do not hold the lock here.
    DewPointCalibration cal;
    cal.present = true;
    uint8_t r[kRecordBytes] = {};
    // A failed record is skipped and its fields keep their defaults; the calibration still counts
    // as present.
    if (SUCCEEDED(ReadRecord(0, r)))
        std::memcpy(cal.bytes.data() + 22, r, 6);
    if (SUCCEEDED(ReadRecord(1, r)))
        std::memcpy(cal.bytes.data(), r, 20);
    if (SUCCEEDED(ReadRecord(2, r)))
        cal.gain = DecodeBigEndianSingle(r);
    if (SUCCEEDED(ReadRecord(3, r)))
        cal.offset = DecodeBigEndianSingle(r);
    // The decoded numbers are also put into the raw bytes, as doubles in the machine's own format.
    std::memcpy(cal.bytes.data() + 60, &cal.gain, sizeof(double));
    std::memcpy(cal.bytes.data() + 68, &cal.offset, sizeof(double));
    std::lock_guard lock(m_csPort);
    m_pCalibration = cal;
}

// ---- skeleton hooks --------------------------------------------------------------

void CHygrelApp::ClearLoggerState()
{
    {
        std::lock_guard lock(m_csPort);
        m_pCalibration = {};
    }
    // -1 stands for not known yet; as a unit it also keeps limits from being converted.
    m_nFirmwareMajor = -1;
    m_nFirmwareMinor = 0;
    m_nFirmwareBeta = 0;
    m_nTemperatureUnits = -1;
}

HRESULT CHygrelApp::Identify()
{
    std::string name, version;
    // Name, version and unit are required and end the identification when they fail; the sample
    // rate and the calibration are not.
    HRESULT hr = ReadName(name);
    if (FAILED(hr))
        return hr;
    {
        std::lock_guard lock(m_csPort);
        m_strLoggerName = name;
    }
    hr = ReadVersion(version);
    if (FAILED(hr))
        return hr;
    com::Variant units;
    hr = ReadParameter(kParamUnits, units);
    if (FAILED(hr))
        return hr;
    if (const uint8_t* u = units.asUi1())
        m_nTemperatureUnits = *u;
    long sampleRate = 0;
    if (SUCCEEDED(GetSampleRate(sampleRate)))
        m_nReadingInterval = 10 * sampleRate;
    LoadDewPointCalibration();
    return S_OK;
}

bool CHygrelApp::EnterLiveMode()
{
    double state = 0;
    bool got = false;
    // No reply, no value and a state other than 0 count alike: live mode is not entered and no
    // command is sent.
    if (FAILED(ReadValue(kLiveStateValue, state, got)) || !got || state != 0)
        return false;
    SendCommand(kEnterLiveMode);
    return true;
}

void CHygrelApp::LeaveLiveMode()
{
    SendCommand(kLeaveLiveMode);
}

bool CHygrelApp::ReadLiveValues()
{
    // Slots 0 and 1 both take the air temperature, then humidity and the
    // two thermocouples.
    static constexpr int kIds[5] = {4, 4, 0, 1, 2};
    // The lambda can use kIds without capturing it because the array is static. The slots filled
    // here are those GetTemperatureValues hands out.
    return ReadLiveSlots(0, 4, 4, [this](int slot, double& value, bool& got) {
        return ReadValue(kIds[slot], value, got);
    });
}

bool CHygrelApp::SetDriverGenericValue(long id, long, HRESULT& hr)
{
    // True means that the id was handled here and `hr` holds the outcome; ids 0 and 1 can't be
    // set.
    if (id == 0 || id == 1) {
        hr = E_FAIL;
        return true;
    }
    return false;
}

bool CHygrelApp::GetDriverGenericValue(long id, long& value, HRESULT& hr)
{
    if (id == 0) {
        com::Variant v;
        hr = ReadParameter(kParamBattery, v);
        double volts = 0;
        // Maps 4.0 to 0 and 6.0 to 100, rounded by the added half: 5.5 gives 75.
        if (SUCCEEDED(hr) && v.toDouble(volts))
            value = long((volts - 4.0) * 50 + 0.5);
        return true;
    }
    if (id == 1) {
        hr = E_FAIL;
        return true;
    }
    if (id == 2) {
        const DewPointCalibration cal = Calibration();
        hr = cal.present ? S_OK : E_FAIL;
        // The whole days of the date; the time of day is dropped.
        if (cal.present)
            value = long(std::floor(cal.Date()));
        return true;
    }
    return false;
}

// ---- batches -------------------------------------------------------------------

void CHygrelApp::ScanSlots()
{
    for (long base = 0; base < kLogEnd; base += kSlotSize) {
        // Checked before each slot, so a stop request waits for one header read at most in this
        // loop.
        if (StopRequested())
            return;
        std::vector<uint8_t> header;
        const HRESULT hr = ReadLogRange(header, base, kHeaderSize);
        // Good and bad reads are both reported; a bad slot is then passed over and the scan goes
        // on.
        NoteSlotRead(hr == S_OK);
        if (hr != S_OK)
            continue;
        long samples = LowWord(header, 18);
        // A slot without samples holds no batch.
        if (samples == 0)
            continue;
        auto r = std::make_unique<drivers::BatchRecord>();
        r->dataAddress = base + kDataOffset;
        // The two lowest bits are set whatever the header says, so there are at least two probes
        // and the division below can't be by zero. A header byte of 1 gives layout 7: three
        // probes, the last being 3.
        r->probeLayout = (uint32_t(header[17]) * 4) | 3;
        for (int bit = 0; bit < 4; ++bit)
            if (r->probeLayout & (1u << bit)) {
                ++r->probes;
                r->lastProbe = bit + 1;
            }
        // A header may claim more samples than the slot's data area holds;
        // nothing past it is read.
        samples = std::min(samples, kDataArea / (2L * r->probes));
        // The reduced count goes back into the header, because Describe reads it from there and
        // must agree with `rows`.
        header[18] = uint8_t(samples);
        header[19] = uint8_t(samples >> 8);
        // A value takes two bytes, so 100 samples of 3 probes need 600 bytes.
        r->byteCount = 2 * samples * r->probes;
        r->rows = samples;
        com::makeDate(2000 + header[2], header[3], header[4], header[5], header[6], header[7], r->startTime);
        const long events = LowWord(header, 86);
        r->description = "Events: " + std::to_string(events);
        // The description keeps the count from the header, while the number of records to read is
        // capped.
        r->eventCount = std::min(events, kMaxEvents);
        r->batchId = LowWord(header, 0);
        // Moved last, after the remaining fields have been taken from it.
        r->header = std::move(header);
        AddBatch(std::move(r));
    }
}

HRESULT CHygrelApp::ReadBatchExtras(drivers::BatchRecord& r, std::vector<uint8_t>& extras)
{
    // Without events there is nothing to read, and `extras` stays as it was.
    if (r.eventCount == 0)
        return S_OK;
    // The event records lie directly behind the slot's full data area, however little of it the
    // samples use.
    return ReadLogRange(extras, r.dataAddress + kDataArea, r.eventCount * kEventRecordSize, &r, true);
}

}  // namespace qrv::hygrel
