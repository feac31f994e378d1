/*
 * Speaks the logger's command protocol and builds identification, calibration, stored batches and
 * live readings on it. Each single command builds a frame, passes it to ExchangeCommand with the
 * expected reply length and a check, and picks its value out of the accepted reply. Identify
 * stores the firmware version and the number of probe packs, and the later steps branch on them.
 * Firmware from major version 5 delivers converted probe values; older firmware delivers raw ADC
 * values, which need the calibration records and a cold junction reading.
 */
#include "drivers/second-generation/pyrox2_app.h"

#include "platform/text/oledate.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qrv::pyrox2 {
namespace {

using drivers::ReplySpec;

// The longest version text a 23-byte reply can carry.
constexpr uint8_t kVersionTextMax = 21;

// Command replies and calibration records put the high byte first, unlike the log headers in
// ScanSlots, which are low byte first.
uint16_t Word(uint8_t high, uint8_t low)
{
    return uint16_t((high << 8) | low);
}

// Text of a zero-terminated field of at most `length` bytes.
std::string FieldText(const uint8_t* bytes, size_t length)
{
    size_t n = 0;
    while (n < length && bytes[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

std::string CalibrationRecord::Text0() const
{
    return FieldText(bytes.data(), 22);
}

// The second text starts at byte 28, behind the 22 bytes of the first text and the six date bytes.
std::string CalibrationRecord::Text1() const
{
    return FieldText(bytes.data() + 28, 21);
}

// Month comes before day here, the reverse of the log header's order. A month or day out of range,
// as in a blank record, gives 0.0 instead of a made-up date.
double CalibrationRecord::Date() const
{
    CivilTime t;
    t.month = bytes[22];
    t.day = bytes[23];
    t.year = 2000 + bytes[24];
    t.hour = bytes[25];
    t.minute = bytes[26];
    t.second = bytes[27];
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31)
        return 0.0;
    return toOleDate(t);
}

CPyrox2App::CPyrox2App() : COffloadDriverApp(2, 2000, true) {}

CPyrox2App::~CPyrox2App()
{
    // Shut down here rather than in the base destructor: once this destructor has finished,
    // virtual calls no longer reach this class's overrides.
    ExitInstance();
}

// ---- single commands -------------------------------------------------------

HRESULT CPyrox2App::ReadConfigByte(int address, uint8_t& value)
{
    const std::vector<uint8_t> frame = {kCmdReadConfigByte, uint8_t(address >> 8), uint8_t(address)};
    std::vector<uint8_t> reply;
    const HRESULT hr = ExchangeCommand(frame, ReplySpec{5}, [](const std::vector<uint8_t>& r) {
        return CheckReply(kCmdReadConfigByte, r);
    }, reply);
    // On failure the caller's variable keeps its old value, so callers have to test the result
    // before using it.
    if (SUCCEEDED(hr))
        value = reply[3];
    return hr;
}

// A refused write comes back as S_FALSE, which SUCCEEDED accepts. Callers that need the byte
// stored must compare with S_OK, as WriteConfigRange does.
HRESULT CPyrox2App::WriteConfigByte(int address, uint8_t value)
{
    const std::vector<uint8_t> frame = {kCmdWriteConfigByte, uint8_t(address >> 8), uint8_t(address), value};
    std::vector<uint8_t> reply;
    return ExchangeCommand(frame, ReplySpec{5}, [value](const std::vector<uint8_t>& r) -> HRESULT {
        const HRESULT hr = CheckReplyHeader(kCmdWriteConfigByte, r);
        if (FAILED(hr))
            return hr;
        const uint8_t status = r[3];
        // Status 1 means accepted. When the byte written is 0, a status of 0 is accepted too.
        if (status == 1 || (value == 0 && status == 0))
            return S_OK;
        return S_FALSE;
    }, reply);
}

HRESULT CPyrox2App::ReadMemoryByte(int space, int address, uint8_t& value)
{
    const uint8_t command = space == 0 ? kCmdReadMemory0 : kCmdReadMemory1;
    const std::vector<uint8_t> frame = {command, uint8_t(address >> 8), uint8_t(address)};
    std::vector<uint8_t> reply;
    const HRESULT hr = ExchangeCommand(frame, ReplySpec{5}, [command](const std::vector<uint8_t>& r) -> HRESULT {
        // Space 0 replies are also accepted with the header of space 1.
        const bool headerOk = r[0] == uint8_t(~command) || (command == kCmdReadMemory0 && r[0] == uint8_t(~kCmdReadMemory1));
        if (!headerOk)
            return E_POINTER;
        return CheckReplyChecksum(r);
    }, reply);
    if (SUCCEEDED(hr))
        value = reply[3];
    return hr;
}

HRESULT CPyrox2App::ReadLogBlock(long address, uint8_t* block)
{
    // Log addresses need three bytes, high byte first: 0x012345 is sent as 01 23 45.
    const std::vector<uint8_t> frame = {kCmdReadLogBlock, uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
    std::vector<uint8_t> reply;
    ReplySpec spec{37};
    spec.holdPortAcrossTries = true;
    const HRESULT hr = ExchangeCommand(frame, spec, [](const std::vector<uint8_t>& r) {
        return CheckReply(kCmdReadLogBlock, r);
    }, reply);
    // The data starts after four leading bytes. The caller's block must have room for
    // kLogBlockSize bytes and is not touched on failure.
    if (SUCCEEDED(hr))
        std::memcpy(block, reply.data() + 4, kLogBlockSize);
    return hr;
}

HRESULT CPyrox2App::ReadClock(ClockValue& clock)
{
    const std::vector<uint8_t> frame = {kCmdReadClock, 0, 0};
    std::vector<uint8_t> reply;
    const HRESULT hr = ExchangeCommand(frame, ReplySpec{9}, [](const std::vector<uint8_t>& r) {
        return CheckReply(kCmdReadClock, r);
    }, reply);
    if (SUCCEEDED(hr)) {
        clock.hour = reply[1];
        clock.minute = reply[2];
        clock.second = reply[3];
        clock.day = reply[4];
        clock.month = reply[5];
        // The year comes as two numbers, century and year within it: 20 and 24 give 2024. SetClock
        // splits it the same way.
        clock.year = reply[6] * 100 + reply[7];
    }
    return hr;
}

HRESULT CPyrox2App::SetClock(const ClockValue& c)
{
    const std::vector<uint8_t> frame = {kCmdSetClock, uint8_t(c.hour), uint8_t(c.minute), uint8_t(c.second),
                                        uint8_t(c.day), uint8_t(c.month), uint8_t(c.year / 100), uint8_t(c.year % 100)};
    std::vector<uint8_t> reply;
    return ExchangeCommand(frame, ReplySpec{3}, [](const std::vector<uint8_t>& r) -> HRESULT {
        const HRESULT hr = CheckReplyHeader(kCmdSetClock, r);
        if (FAILED(hr))
            return hr;
        // A logger that answers but does not accept the time gives S_FALSE, decided before the
        // checksum is looked at.
        if (r[1] != 1)
            return S_FALSE;
        return CheckReplyChecksum(r);
    }, reply);
}

// Takes the number after the first white space as ten times major plus minor: "X 56" gives 5 and
// 6, and "X 100" gives 10 and 0. If that yields zero for both, it looks for ":V" and reads the
// parts around the dot, so "X:V10.2" gives 10 and 2.
void CPyrox2App::ParseVersionText(const std::string& text, int& major, int& minor)
{
    size_t i = 0;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const long v = std::strtol(text.c_str() + i, nullptr, 10);
    major = int(v / 10);
    minor = int(v % 10);
    if (major == 0 && minor == 0) {
        const size_t at = text.find(":V");
        if (at != std::string::npos) {
            major = int(std::strtol(text.c_str() + at + 2, nullptr, 10));
            const size_t dot = text.find('.', at + 2);
            minor = dot == std::string::npos ? 0 : int(std::strtol(text.c_str() + dot + 1, nullptr, 10));
        }
    }
}

// Reads the version, stores its numbers for the firmware tests elsewhere and returns it in the
// uniform form "V: 5.6". The accepted reply is also remembered as the marker reply, against which
// later version replies are compared.
HRESULT CPyrox2App::ReadVersion(std::string& text)
{
    const std::vector<uint8_t> frame = {kCmdReadVersion, 0, 0};
    std::vector<uint8_t> reply;
    ReplySpec spec{23, 3};
    spec.pauseBeforeReadMs = 100;
    // Empty until a version has been accepted, in which case the comparison below is skipped and
    // any well-formed reply passes.
    const std::vector<uint8_t> known = KnownMarkerReply();
    const HRESULT hr = ExchangeCommand(frame, spec, [&known](const std::vector<uint8_t>& r) -> HRESULT {
        const HRESULT check = CheckReplyHeader(kCmdReadVersion, r);
        if (FAILED(check))
            return check;
        // A reply shorter than its own length byte lost bytes on the way.
        if (r.size() < 2 || r.size() < 2 + size_t(std::min<uint8_t>(r[1], kVersionTextMax)))
            return E_ACCESSDENIED;
        // The reply carries no checksum; once the logger's version is known,
        // an answer that differs from it was damaged on the way.
        if (!known.empty() && !std::equal(known.begin(), known.end(), r.begin(), r.begin() + long(std::min(r.size(), known.size()))))
            return E_FAIL;
        if (!known.empty() && r.size() < known.size())
            return E_ACCESSDENIED;
        return S_OK;
    }, reply);
    if (FAILED(hr))
        return hr;
    // The check above has made sure that the reply holds 2 + length bytes, so the copies below
    // stay inside it. A length byte of 30 is cut to 21.
    const size_t length = std::min<size_t>(reply[1], kVersionTextMax);
    SetMarkerReply(std::vector<uint8_t>(reply.begin(), reply.begin() + long(2 + length)));
    const std::string raw = FieldText(reply.data() + 2, length);
    int major = 0, minor = 0;
    ParseVersionText(raw, major, minor);
    m_nFirmwareMajor = major;
    m_nFirmwareMinor = minor;
    text = "V: " + std::to_string(major) + "." + std::to_string(minor);
    return hr;
}

std::vector<uint8_t> CPyrox2App::MarkerFrame() const
{
    // Must stay the same frame as in ReadVersion, because the stored marker reply is the answer to
    // that command.
    return {kCmdReadVersion, 0, 0};
}

// Returns the length of a complete version reply at the start of the bytes, or 0 if there is none
// yet. A length byte of 5 needs 7 bytes in all, and the text must be printable ASCII, which keeps
// stray data from passing as a marker.
size_t CPyrox2App::MarkerReplyLength(const uint8_t* bytes, size_t available) const
{
    if (available < 3 || bytes[0] != uint8_t(~kCmdReadVersion) || bytes[1] == 0 || bytes[1] > kVersionTextMax)
        return 0;
    const size_t n = 2 + size_t(bytes[1]);
    if (available < n)
        return 0;
    for (size_t i = 2; i < n; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return 0;
    return n;
}

// Reads and writes share one command; bit 7 of the id marks a read, so id 0x12 is read as 0x92.
// Ids must therefore stay below 0x80. The data word is sent in both cases, and some reads use it
// as an argument.
HRESULT CPyrox2App::SetupParameter(int id, bool read, uint16_t data, uint16_t* value, int waitMs)
{
    const std::vector<uint8_t> frame = {kCmdSetupParameter, uint8_t(read ? (id | 0x80) : id), uint8_t(data >> 8),
                                        uint8_t(data)};
    std::vector<uint8_t> reply;
    ReplySpec spec{5};
    spec.waitMs = waitMs;
    const HRESULT hr = ExchangeCommand(frame, spec, [](const std::vector<uint8_t>& r) -> HRESULT {
        const HRESULT check = CheckReply(kCmdSetupParameter, r);
        if (FAILED(check))
            return check;
        // A zero in byte 1 is the logger's refusal and becomes E_FAIL, which the value copy below
        // tells apart from other failures.
        return r[1] != 0 ? S_OK : E_FAIL;
    }, reply);
    // A read hands back the value bytes even when the logger refused.
    if (value && reply.size() >= 4 && (SUCCEEDED(hr) || hr == E_FAIL))
        *value = Word(reply[2], reply[3]);
    return hr;
}

HRESULT CPyrox2App::ReadSetupParameter(int id, uint16_t& value, int waitMs)
{
    return SetupParameter(id, true, 0, &value, waitMs);
}

HRESULT CPyrox2App::ReadSetupParameterWithData(int id, uint16_t data, uint16_t& value)
{
    return SetupParameter(id, true, data, &value, 0);
}

HRESULT CPyrox2App::WriteSetupParameter(int id, uint16_t value)
{
    return SetupParameter(id, false, value, nullptr, 0);
}

HRESULT CPyrox2App::ReadAdc(int channel, uint16_t& value)
{
    // The cold junction has a frame of its own. Probes count from 0 on the wire, so channel 12 is
    // sent as 11.
    const std::vector<uint8_t> frame = channel == 0
        ? std::vector<uint8_t>{kCmdReadAdc, 0xFF, 0x00}
        : std::vector<uint8_t>{kCmdReadAdc, 0x00, uint8_t(channel - 1)};
    std::vector<uint8_t> reply;
    const HRESULT hr = ExchangeCommand(frame, ReplySpec{6}, [](const std::vector<uint8_t>& r) {
        return CheckReply(kCmdReadAdc, r);
    }, reply);
    if (SUCCEEDED(hr))
        value = Word(reply[3], reply[4]);
    return hr;
}

HRESULT CPyrox2App::RealTimeMode(int mode, uint16_t& value)
{
    const std::vector<uint8_t> frame = {kCmdRealTimeMode, uint8_t(mode), 0, 0};
    std::vector<uint8_t> reply;
    ReplySpec spec{6};
    spec.checkUnderPortLock = true;
    const HRESULT hr = ExchangeCommand(frame, spec, [](const std::vector<uint8_t>& r) {
        return CheckReply(kCmdRealTimeMode, r);
    }, reply);
    if (SUCCEEDED(hr))
        value = Word(reply[2], reply[3]);
    return hr;
}

// ---- ranges ----------------------------------------------------------------

HRESULT CPyrox2App::ReadConfigRange(int address, int length, std::vector<uint8_t>& bytes)
{
    // One exchange per byte is collected in a local buffer, so the caller's vector changes only
    // when the whole range was read. A negative length gives an empty result.
    std::vector<uint8_t> out(size_t(std::max(length, 0)), 0);
    for (int i = 0; i < length; ++i) {
        const HRESULT hr = ReadConfigByte(address + i, out[size_t(i)]);
        if (FAILED(hr))
            return hr;
    }
    bytes = std::move(out);
    return S_OK;
}

HRESULT CPyrox2App::WriteConfigRange(const uint8_t* bytes, int address, int length)
{
    for (int i = 0; i < length; ++i) {
        const HRESULT hr = WriteConfigByte(address + i, bytes[i]);
        // Compared with S_OK and not with FAILED, so that a refused byte stops the loop too. Bytes
        // before it are already stored in the logger.
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

HRESULT CPyrox2App::ReadMemoryRange(int space, int address, int length, std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(size_t(std::max(length, 0)), 0);
    for (int i = 0; i < length; ++i) {
        const HRESULT hr = ReadMemoryByte(space, address + i, out[size_t(i)]);
        if (FAILED(hr))
            return hr;
    }
    bytes = std::move(out);
    return S_OK;
}

// ---- calibration, wake-up, probes --------------------------------------------

std::string CPyrox2App::LoggerName()
{
    // Identify writes the name under the same lock, so the copy is never taken in the middle of a
    // change. If the port cannot be locked, the name comes back empty.
    const auto lock = LockPort();
    if (!lock.owns_lock())
        return {};
    return m_strLoggerName;
}

// Reads the record of each pack once and works out gain and offset from it. The loaded flag is
// tested again under the lock, because another thread may have finished the work while this one
// waited.
HRESULT CPyrox2App::LoadCalibration()
{
    if (m_bCalibrationLoaded)
        return S_OK;
    // Both threads may ask at once; one of them reads the records.
    const auto lock = LockPort();
    if (!lock.owns_lock())
        return drivers::kStopAborted;
    if (m_bCalibrationLoaded)
        return S_OK;
    // Makes the next raw cycle try all channels again, since its reprobe time has then already
    // passed.
    m_nNextReprobe = 0;
    HRESULT hr = S_OK;
    for (int pack = 0; pack < 2; ++pack) {
        std::vector<uint8_t> bytes;
        // The pack number doubles as the memory space: each pack's record starts at address 0 of
        // its own space. A pack that fails is skipped and keeps loaded false.
        hr = ReadMemoryRange(pack, 0, kCalibrationSize, bytes);
        if (FAILED(hr))
            continue;
        CalibrationRecord& rec = m_pCalibration[size_t(pack)];
        std::copy(bytes.begin(), bytes.end(), rec.bytes.begin());
        const auto fraction = [&](int at) {
            return double((uint32_t(bytes[size_t(at)]) << 16) | (uint32_t(bytes[size_t(at) + 1]) << 8) | bytes[size_t(at) + 2]);
        };
        const auto integer = [&](int at) { return double(int16_t(Word(bytes[size_t(at)], bytes[size_t(at) + 1]))); };
        // A number is a 3-byte count of millionths plus a signed 2-byte whole part. Bytes 07 A1 20
        // are 500000, or 0.5; with 00 01 behind them the gain is 1.5. A whole part of -1 with 0.25
        // gives -0.75.
        rec.gain = fraction(49) * 1e-6 + integer(52);
        rec.offset = fraction(54) * 1e-6 + integer(57);
        // Keeps the computed values in the record as well, as two native doubles in bytes 61 to
        // 76.
        std::memcpy(rec.bytes.data() + 61, &rec.gain, sizeof(double));
        std::memcpy(rec.bytes.data() + 69, &rec.offset, sizeof(double));
        rec.loaded = true;
        // One readable pack is enough to set this, so code that uses a particular pack has to look
        // at that record's own loaded flag.
        m_bCalibrationLoaded = true;
    }
    return hr;
}

ConversionState CPyrox2App::PackConversion(int pack, long coldJunctionTenths) const
{
    // The mask keeps the index at 0 or 1 whatever the caller passes. The record is used as it is,
    // so LoadCalibration has to come first.
    const CalibrationRecord& rec = m_pCalibration[size_t(pack & 1)];
    return MakeConversionState(rec.gain, rec.offset, coldJunctionTenths);
}

// Sends the wake-up read when one is pending and due. E_FAIL also means that there was nothing to
// do, which is why ReadProbeParameter ignores the result.
HRESULT CPyrox2App::WakeLogger()
{
    if (!FirmwareAtLeast5())
        return E_FAIL;
    const uint64_t now = TickCount();
    if (!m_bWakePending || now < m_nNextWake)
        return E_FAIL;
    uint16_t value = 0;
    const HRESULT hr = ReadSetupParameter(kParamWakeUp, value, kWakeUpWaitMs);
    const uint64_t after = TickCount();
    // Makes a keep-alive due at once, so the KeepAlive call that follows in ReadProbeParameter is
    // not held back by an earlier interval.
    m_nNextKeepAlive = after;
    m_nNextWake = after + kWakeRepeatMs;
    const int major = m_nFirmwareMajor, minor = m_nFirmwareMinor;
    // Firmware 5.7 up to 9.x is woken once per opening. Versions 5.0 to 5.6 and 10 or later stay
    // pending and are woken again after each kWakeRepeatMs.
    if ((major == 5 && minor > 6) || (major >= 6 && major <= 9))
        m_bWakePending = false;
    return hr;
}

HRESULT CPyrox2App::KeepAlive()
{
    if (!FirmwareAtLeast5())
        return S_OK;
    if (TickCount() < m_nNextKeepAlive)
        return S_OK;
    uint16_t value = 0;
    // The parameter is read with 0 and then with 1, and only the second answer counts. The next
    // time is set even after a failure, so a failing logger is not asked again before the interval
    // has passed.
    ReadSetupParameterWithData(kParamKeepAlive, 0, value);
    const HRESULT hr = ReadSetupParameterWithData(kParamKeepAlive, 1, value);
    m_nNextKeepAlive = TickCount() + kKeepAliveRepeatMs;
    return hr;
}

HRESULT CPyrox2App::ReadProbeParameter(int probe, long& value)
{
    if (!FirmwareAtLeast5())
        return E_FAIL;
    // The order matters: waking resets the keep-alive time, and the probe value is asked for only
    // after the keep-alive has succeeded.
    WakeLogger();
    HRESULT hr = KeepAlive();
    if (FAILED(hr))
        return hr;
    uint16_t raw = 0;
    hr = ReadSetupParameterWithData(kParamProbeValue, uint16_t(probe - 1) & 0xFF, raw);
    // Probe values are signed tenths: 0xFFCE is -50, which ReadProbeValuesCycle turns into -5.0.
    if (SUCCEEDED(hr))
        value = int16_t(raw);
    return hr;
}

// Reads channel 12, the last input of the second pack: exactly 0 means a logger with 6 probes,
// anything else 12. A failed read gives -1, so callers must not take the result as a count without
// testing it.
int CPyrox2App::ProbeCountFromAdc()
{
    uint16_t value = 0;
    if (FAILED(ReadAdc(12, value)))
        return -1;
    return value == 0 ? 6 : 12;
}

HRESULT CPyrox2App::GetSampleRate(long& sampleRate)
{
    uint16_t value = 0;
    const HRESULT hr = ReadSetupParameter(kParamSampleInterval, value);
    // The logger counts whole seconds and callers use hundredths: 5 becomes 500.
    if (SUCCEEDED(hr))
        sampleRate = long(value) * 100;
    return hr;
}

HRESULT CPyrox2App::PutSampleRate(long sampleRate)
{
    // Parts of a second are dropped, so 250 is stored as 2. The largest rate that fits the 16-bit
    // parameter is 6553500.
    const long seconds = sampleRate / 100;
    if (seconds < 0 || seconds > 0xFFFF)
        return E_INVALIDARG;
    const HRESULT hr = WriteSetupParameter(kParamSampleInterval, uint16_t(seconds));
    // Any success other than S_OK is turned into E_FAIL, so callers may rely on SUCCEEDED.
    return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_FAIL);
}

HRESULT CPyrox2App::GetTemperatureUnits(long& units)
{
    if (!FirmwareAtLeast5())
        return E_FAIL;
    uint16_t value = 0;
    const HRESULT hr = ReadSetupParameter(kParamUnits, value);
    // Only the low byte carries the units; the high byte is masked off here and sent as 0 when
    // writing.
    if (SUCCEEDED(hr))
        units = value & 0xFF;
    return hr;
}

HRESULT CPyrox2App::PutTemperatureUnits(long units)
{
    if (!FirmwareAtLeast5())
        return E_FAIL;
    const HRESULT hr = WriteSetupParameter(kParamUnits, uint16_t(units & 0xFF));
    return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_FAIL);
}

// ---- skeleton hooks ----------------------------------------------------------

void CPyrox2App::OnOpening()
{
    // Every opening starts with a wake-up pending, and a next time of 0 lets the first WakeLogger
    // call send it without delay.
    m_bWakePending = true;
    m_nNextWake = 0;
}

void CPyrox2App::ClearLoggerState()
{
    // The records and the flag have to be cleared together; otherwise LoadCalibration would return
    // at once and the next logger would be converted with blank or foreign values.
    m_pCalibration = {};
    m_bCalibrationLoaded = false;
    // -1 stands for unknown and fails the tests for version 10 in ScanSlots and EnterLiveMode.
    m_nFirmwareMajor = -1;
    m_nFirmwareMinor = 0;
}

// Reads name, version, probe packs and sample interval in that order. The first two must succeed;
// the others fall back to a default or keep the earlier value.
HRESULT CPyrox2App::Identify()
{
    std::vector<uint8_t> name;
    HRESULT hr = ReadConfigRange(kLoggerNameAddress, kLoggerNameLength, name);
    if (FAILED(hr))
        return hr;
    {
        // The lock covers just the assignment that LoggerName may be reading at the same time, not
        // the exchanges around it.
        std::lock_guard lock(m_csPort);
        m_strLoggerName = FieldText(name.data(), name.size());
    }
    std::string version;
    hr = ReadVersion(version);
    if (FAILED(hr))
        return hr;
    // Only a clear answer of 6 gives one pack; a failed read, -1, is treated as two packs so that
    // no probe is left out.
    m_nProbePacks = ProbeCountFromAdc() == 6 ? 1 : 2;
    long sampleRate = 0;
    if (SUCCEEDED(GetSampleRate(sampleRate)))
        m_nReadingInterval = 10 * sampleRate;
    return S_OK;
}

// ---- batches -------------------------------------------------------------------

void CPyrox2App::ScanSlots()
{
    int slots = kLogSlots;
    if (m_nFirmwareMajor >= 10) {
        uint8_t mode = 0;
        // Firmware 10 or later can run with the memory as one slot; if the mode byte cannot be
        // read, all slots are scanned.
        if (SUCCEEDED(ReadConfigByte(kSlotModeAddress, mode)) && mode == 1)
            slots = 1;
    }
    for (int i = 0; i < slots; ++i) {
        if (StopRequested())
            return;
        const long base = long(i) * kLogSlotSize;
        std::vector<uint8_t> used;
        HRESULT hr = ReadLogRange(used, base + 149, 1);
        // The order of the tests matters, since used may be empty when the read failed. An unused
        // slot still counts as a successful read.
        if (hr != S_OK || used[0] != 1) {
            NoteSlotRead(hr == S_OK);
            continue;
        }
        std::vector<uint8_t> header;
        hr = ReadLogRange(header, base, kLogHeaderSize);
        NoteSlotRead(hr == S_OK);
        if (hr != S_OK || header[149] != 1)
            continue;
        auto r = std::make_unique<drivers::BatchRecord>();
        const auto word = [&](size_t at) { return uint16_t(header[at] | (header[at + 1] << 8)); };
        r->dataAddress = base + kLogDataOffset;
        // One bit per probe, twelve at most. Mask 0x0005 gives two probes with probe 3 as the last
        // one.
        const uint16_t mask = word(12) & 0x0FFF;
        for (int bit = 0; bit < 12; ++bit)
            if (mask & (1u << bit)) {
                ++r->probes;
                r->lastProbe = bit + 1;
            }
        long total = word(10);
        if (m_nFirmwareMajor >= 10)
            total += long(header[225]) * 65536;
        // A header may claim more samples than its slot holds; nothing past
        // the slot's data area is read.
        total = std::min(total, kLogSlotSamples);
        r->byteCount = 2 * total;
        // Two bytes per sample, and one row holds a sample of each probe: 100 samples from 2
        // probes are 200 bytes and 50 rows. An empty mask gives 0 rows and avoids a division by
        // zero.
        r->rows = r->probes > 0 ? total / r->probes : 0;
        // CPX2::Describe reads the sample count from these two bytes, so they are changed from the
        // total to the row count.
        header[10] = uint8_t(r->rows);
        header[11] = uint8_t(r->rows >> 8);
        std::string text = FieldText(header.data() + 150, 75);
        r->description = text.empty() ? "Readings: " + std::to_string(r->rows) : text;
        // Has to be taken before the header is moved on the next line, because word reads from the
        // local header.
        r->batchId = word(6);
        r->header = std::move(header);
        AddBatch(std::move(r));
    }
}

// Needs firmware 10 or later. Mode 0 must answer 0 before mode 2 is sent; any other answer means
// live mode is not entered.
bool CPyrox2App::EnterLiveMode()
{
    if (m_nFirmwareMajor < 10)
        return false;
    uint16_t value = 0;
    if (FAILED(RealTimeMode(0, value)) || value != 0)
        return false;
    RealTimeMode(2, value);
    return true;
}

void CPyrox2App::LeaveLiveMode()
{
    uint16_t value = 0;
    RealTimeMode(3, value);
}

bool CPyrox2App::ReadLiveValues()
{
    if (FirmwareAtLeast5())
        return ReadProbeValuesCycle();
    return ReadRawValuesCycle();
}

// Fills the slots of the packs found by Identify with values the logger has already converted, so
// neither calibration nor cold junction is needed here.
bool CPyrox2App::ReadProbeValuesCycle()
{
    return ReadLiveSlots(1, 6 * m_nProbePacks, 12, [this](int probe, double& value, bool& got) {
        long tenths = 0;
        const HRESULT hr = ReadProbeParameter(probe, tenths);
        value = tenths * 0.1;
        got = true;
        return hr;
    });
}

bool CPyrox2App::ReadRawValuesCycle()
{
    // A failed load is tolerated as long as one pack's record is there; the other pack then shows
    // no reading.
    if (FAILED(LoadCalibration()) && !m_bCalibrationLoaded)
        return false;
    uint16_t raw = 0;
    // The first cold junction read is discarded and the one after the pause is used. Pause
    // returning true means a stop was requested and ends the cycle.
    ReadAdc(0, raw);
    if (Pause(250))
        return false;
    if (FAILED(ReadAdc(0, raw)))
        return false;
    const double cjTenths = ColdJunctionTenths(raw, m_pCalibration[0].ColdJunctionOffset());
    SetReading(0, cjTenths * 0.1);

    const uint64_t now = TickCount();
    // At each kReprobeMs all mask bits are set, so probes plugged in since then are found. In
    // between, channels whose bit is clear are not read, which saves the 120 ms pause on each.
    if (now >= m_nNextReprobe) {
        m_nChannelMask = 0xFFFFFFFFu;
        m_nNextReprobe = now + kReprobeMs;
    }
    double slot0;
    {
        // The readings have their own lock; it is held for this one copy and not during the slow
        // ADC exchanges below.
        std::lock_guard lock(m_csReadings);
        slot0 = m_dReadings[0];
    }
    uint32_t newMask = 0;
    uint32_t bit = 1;
    for (int pack = 0; pack < m_nProbePacks; ++pack) {
        const CalibrationRecord& rec = m_pCalibration[size_t(pack)];
        // Slot 0 is in degrees, so it is turned back into the whole tenths the conversion expects.
        // One state serves all six probes of the pack.
        const ConversionState state = MakeConversionState(rec.gain, rec.offset, long(slot0 * 10));
        for (int c = 1; c <= 6; ++c) {
            if (StopRequested())
                break;
            const int slot = pack * 6 + c;
            if (m_nChannelMask & bit) {
                uint16_t value = 0;
                if (SUCCEEDED(ReadAdc(slot, value))) {
                    if (Pause(120))
                        break;
                    ReadAdc(slot, value);
                    if (value == 0)
                        break;
                    // Raw values of 60000 and above are not converted, and their mask bit is not
                    // set for the next cycle.
                    if (value < 60000) {
                        newMask |= bit;
                        // A pack whose calibration could not be read gives
                        // no reading rather than an unconverted one.
                        SetReading(slot, rec.loaded ? ConvertRawToTemperature(value, state) : drivers::kNoReading);
                    }
                }
            } else {
                SetReading(slot, drivers::kNoReading);
            }
            bit <<= 1;
        }
    }
    m_nChannelMask = newMask;
    return true;
}

// The return value tells whether the id is known here, and hr carries the outcome. Id 0 is known
// but can only be read, so writing it gives E_FAIL with true.
bool CPyrox2App::SetDriverGenericValue(long id, long value, HRESULT& hr)
{
    if (id == 0) {
        hr = E_FAIL;
        return true;
    }
    if (id == 1) {
        hr = FirmwareAtLeast5() ? WriteSetupParameter(kParamGeneric1, uint16_t(value & 0xFF)) : E_FAIL;
        return true;
    }
    return false;
}

bool CPyrox2App::GetDriverGenericValue(long id, long& value, HRESULT& hr)
{
    if (id == 0 || id == 1) {
        if (!FirmwareAtLeast5()) {
            hr = E_FAIL;
            return true;
        }
        uint16_t v = 0;
        // Ids 0 and 1 are single-byte setup parameters, so the high byte of the answer is masked
        // off.
        hr = ReadSetupParameter(id == 0 ? kParamBattery : kParamGeneric1, v);
        if (SUCCEEDED(hr))
            value = v & 0xFF;
        return true;
    }
    if (id == 2) {
        hr = LoadCalibration();
        if (SUCCEEDED(hr))
            value = long(std::floor(m_pCalibration[0].Date()));
        return true;
    }
    return false;
}

}  // namespace qrv::pyrox2
