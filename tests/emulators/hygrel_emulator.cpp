/*
 * Builds dew-point logger models for tests and answers request frames from them. The builders
 * write straight into the model's blocks, records and log memory, and run before the model is
 * passed to the emulator. FrameLength sizes a request by its first byte; Answer then switches on
 * that same byte, passes parameter requests to Parameter and hands each reply it builds to
 * CloseFrame. Multi-byte numbers are big-endian in frames, blocks and records, but little-endian
 * in the log's batch headers, samples and events.
 */
#include "tests/emulators/hygrel_emulator.h"

#include <algorithm>
#include <cstring>

namespace qrv::emu {
namespace {

enum : uint8_t {
    kParameter = 0x50,
    kBlock = 0x51,
    kValue = 0x52,
    kCommand = 0x53,
    kMemory = 0x58,
    kRecord = 0x59,
};

void PutLow(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void PutBig(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Copies the bits with memcpy because reading a float through an integer pointer is undefined;
// 1.25 becomes 3F A0 00 00.
void PutBigFloat(uint8_t* p, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    p[0] = uint8_t(bits >> 24);
    p[1] = uint8_t(bits >> 16);
    p[2] = uint8_t(bits >> 8);
    p[3] = uint8_t(bits);
}

// Packs a moment into 33 bits: seconds from bit 0, minutes 6, hours 12, day 17, month 22, year
// since 2000 from 26. Bit 32 carries the year's seventh bit, so years 2000 to 2127 fit: 2070
// stores 6 in the year field and sets bit 32. The masks keep a field from spilling into its
// neighbour.
uint64_t PackMoment(const HygrelMoment& t)
{
    const int y = t.year - 2000;
    return uint64_t(t.second & 63) | uint64_t(t.minute & 63) << 6 | uint64_t(t.hour & 31) << 12 |
           uint64_t(t.day & 31) << 17 | uint64_t(t.month & 15) << 22 | uint64_t(y & 63) << 26 |
           uint64_t(y >= 64 ? 1 : 0) << 32;
}

}  // namespace

// ---- fixture builders --------------------------------------------------------

HygrelModel MakeHygrel()
{
    HygrelModel m;
    SetHygrelSampleInterval(m, 5);
    m.values[4] = 215;   // air temperature
    m.values[0] = 450;   // relative humidity
    m.values[1] = 302;   // thermocouple 1
    m.values[2] = -50;   // thermocouple 2
    m.values[16] = 0;    // not in live mode
    SetHygrelLimit(m, 0, true, 800, 200);
    SetHygrelLimit(m, 1, true, 350, -25);
    SetHygrelLimit(m, 2, false, 600, 0);
    SetHygrelLimit(m, 3, true, 550, 50);
    SetHygrelLimit(m, 5, true, 30, 0);
    return m;
}

// Record 0 holds the date and time, 1 the name, 2 the gain and 3 the offset. Clearing them first
// keeps the tail of a longer earlier name from showing; a name over 20 bytes is cut, and one of
// exactly 20 has no terminator.
void SetHygrelCalibration(HygrelModel& m, const HygrelCalibrationSpec& s)
{
    for (auto& r : m.records)
        r.fill(0);
    m.records[0][0] = uint8_t(s.month);
    m.records[0][1] = uint8_t(s.day);
    m.records[0][2] = uint8_t(s.year - 2000);
    m.records[0][3] = uint8_t(s.hour);
    m.records[0][4] = uint8_t(s.minute);
    m.records[0][5] = uint8_t(s.second);
    std::memcpy(m.records[1].data(), s.name.data(), std::min<size_t>(20, s.name.size()));
    PutBigFloat(m.records[2].data(), s.gain);
    PutBigFloat(m.records[3].data(), s.offset);
}

// Channels 0 to 5 map to blocks 3 to 8, the last of the nine. The upper limit comes before the
// lower, the reverse of the batch header. Negative tenths travel as two's complement: -25 becomes
// FF E7.
void SetHygrelLimit(HygrelModel& m, int channel, bool enabled, int16_t upperTenths, int16_t lowerTenths)
{
    auto& b = m.blocks[size_t(3 + channel)];
    b.fill(0);
    b[0] = enabled ? 1 : 0;
    PutBig(b.data() + 1, uint16_t(upperTenths));
    PutBig(b.data() + 3, uint16_t(lowerTenths));
}

void SetHygrelSampleInterval(HygrelModel& m, uint16_t seconds)
{
    m.blocks[2].fill(0);
    PutBig(m.blocks[2].data(), seconds);
}

std::array<uint8_t, 11> HygrelEventRecord(const HygrelMoment& start, const HygrelMoment& end, uint8_t alarmId)
{
    std::array<uint8_t, 11> r{};
    const uint64_t a = PackMoment(start), b = PackMoment(end);
    // Five bytes, low byte first, are enough for the 33 bits of each moment; start fills 0 to 4,
    // end 5 to 9.
    for (size_t i = 0; i < 5; ++i) {
        r[i] = uint8_t(a >> (8 * i));
        r[5 + i] = uint8_t(b >> (8 * i));
    }
    r[10] = alarmId;
    return r;
}

HygrelBatchSpec SteppedHygrelBatch(int rows, int wrap)
{
    HygrelBatchSpec b;
    b.batchId = 515;
    b.sampleTime = 1000;
    b.thermocouples = 1;
    for (int r = 0; r < rows; ++r) {
        // wrap must not be 0 when there are rows. With wrap 3, rows 0 to 4 take steps 0, 1, 2, 0,
        // 1.
        const int step = r % wrap;
        b.rows.push_back({int16_t(200 + step), int16_t(500 - step), int16_t(-40 - step)});
    }
    return b;
}

// Overwrites only the bytes it needs, so a shorter batch put in a used slot leaves older samples
// behind its own. The caller keeps slot within 0 to 4 and the samples before the event area:
// (100456 - 200) / 2 = 50128 values, or 12532 rows of four channels.
void AddHygrelBatch(HygrelModel& m, const HygrelBatchSpec& s)
{
    const size_t base = size_t(s.slot) * HygrelModel::kSlotSize;
    std::vector<uint8_t> h(88, 0);
    PutLow(h, 0, s.batchId);
    h[2] = uint8_t(s.start.year - 2000);
    h[3] = uint8_t(s.start.month);
    h[4] = uint8_t(s.start.day);
    h[5] = uint8_t(s.start.hour);
    h[6] = uint8_t(s.start.minute);
    h[7] = uint8_t(s.start.second);
    PutLow(h, 14, s.sampleTime);
    h[17] = s.thermocouples;
    // Any count from 0 up replaces the real one, so a header can claim no samples while the rows
    // are still written below.
    PutLow(h, 18, uint16_t(s.headerSamples >= 0 ? s.headerSamples : long(s.rows.size())));
    PutLow(h, 56, uint16_t(s.tc1Lower));
    PutLow(h, 58, uint16_t(s.tc1Upper));
    PutLow(h, 60, uint16_t(s.tc2Lower));
    PutLow(h, 62, uint16_t(s.tc2Upper));
    PutLow(h, 68, uint16_t(s.airLower));
    PutLow(h, 70, uint16_t(s.airUpper));
    PutLow(h, 72, uint16_t(s.rhLower));
    PutLow(h, 74, uint16_t(s.rhUpper));
    PutLow(h, 76, uint16_t(s.deltaT));
    h[80] = s.tc1Enabled;
    h[81] = s.tc2Enabled;
    h[83] = s.airEnabled;
    h[84] = s.rhEnabled;
    h[85] = s.deltaTEnabled;
    PutLow(h, 86, uint16_t(s.headerEvents >= 0 ? s.headerEvents : long(s.events.size())));
    std::copy(h.begin(), h.end(), m.log.begin() + long(base));
    size_t at = base + HygrelModel::kDataOffset;
    for (const auto& row : s.rows)
        for (int16_t v : row) {
            // Low byte first: -40 is stored as D8 FF.
            m.log[at++] = uint8_t(uint16_t(v));
            m.log[at++] = uint8_t(uint16_t(v) >> 8);
        }
    at = base + HygrelModel::kEventOffset;
    for (const auto& e : s.events) {
        std::copy(e.begin(), e.end(), m.log.begin() + long(at));
        at += e.size();
    }
}

// ---- emulator ------------------------------------------------------------------

HygrelEmulator::HygrelEmulator(HygrelModel model) : ModelEmulator(std::move(model)) {}

HygrelEmulator::~HygrelEmulator()
{
    // Stopping here, rather than in a base destructor, ends the work while the FrameLength and
    // Answer overrides can still be called.
    Stop();
}

// Needs at least one byte. The lengths cover each index that Answer and Parameter read, so those
// do no size checks; an unknown first byte gives 0.
size_t HygrelEmulator::FrameLength(const std::vector<uint8_t>& bytes) const
{
    switch (bytes[0]) {
    case kParameter:
    case kBlock:
        return 14;
    case kValue:
        return 6;
    case kCommand:
        return 4;
    case kMemory:
        return 39;
    case kRecord:
        return 24;
    default:
        return 0;
    }
}

std::vector<uint8_t> HygrelEmulator::Parameter(const std::vector<uint8_t>& f)
{
    HygrelModel& m = m_model;
    std::vector<uint8_t> r(14, 0);
    // A reply opens with the complement of the request's first byte, 0x50 giving 0xAF; byte 2 is
    // the status, 1 for done and 0 for refused.
    r[0] = uint8_t(~f[0]);
    r[2] = 1;
    uint8_t* v = r.data() + 3;
    // The top bit of the id byte marks a write: 0x81 sets the time that 0x01 reads.
    const bool write = f[2] & 0x80;
    const int id = f[2] & 0x7F;
    if (write) {
        const uint8_t* p = f.data() + 3;
        if (m.refuseWrites) {
            r[2] = 0;
        } else if (id == 1 && p[0] < 24 && p[1] < 60 && p[2] < 60) {
            m.hour = p[0];
            m.minute = p[1];
            m.second = p[2];
        } else if (id == 2 && p[0] >= 1 && p[0] <= 31 && p[1] >= 1 && p[1] <= 12 && p[3] < 100) {
            // The year comes as century and remainder, 20 and 25 for 2025. Day 31 is accepted in
            // any month.
            m.day = p[0];
            m.month = p[1];
            m.year = p[2] * 100 + p[3];
        } else if (id == 3 && p[0] <= 1) {
            m.units = p[0];
        } else {
            r[2] = 0;
        }
        r.resize(13);
        CloseFrame(r);
        return r;
    }
    switch (id) {
    case 0: v[0] = m.batteryTenths; break;
    case 1: v[0] = uint8_t(m.hour); v[1] = uint8_t(m.minute); v[2] = uint8_t(m.second); break;
    case 2: v[0] = uint8_t(m.day); v[1] = uint8_t(m.month); v[2] = uint8_t(m.year / 100); v[3] = uint8_t(m.year % 100); break;
    case 3: v[0] = m.units; break;
    case 5: std::memcpy(v, m.name.data(), std::min<size_t>(10, m.name.size())); break;
    case 10: v[0] = uint8_t(m.firmwareMajor); v[1] = uint8_t(m.firmwareMinor); v[2] = uint8_t(m.firmwareBeta); break;
    case 11: v[0] = m.loggerType; break;
    case 12: std::memcpy(v, m.loggerId.data(), std::min<size_t>(10, m.loggerId.size())); break;
    // The name is read in two parts of ten bytes: "Dew logger north" gives "Dew logger" under id 5
    // and " north" here. A name of ten bytes or fewer gives zeros with status 1.
    case 13:
        if (m.name.size() > 10)
            std::memcpy(v, m.name.data() + 10, std::min<size_t>(10, m.name.size() - 10));
        break;
    default: r[2] = 0; break;
    }
    r.resize(13);
    CloseFrame(r);
    return r;
}

std::vector<uint8_t> HygrelEmulator::Answer(const std::vector<uint8_t>& f)
{
    HygrelModel& m = m_model;
    const uint8_t head = uint8_t(~f[0]);
    std::vector<uint8_t> r;
    switch (f[0]) {
    case kParameter:
        return Parameter(f);
    case kBlock: {
        const int id = f[2] & 0x7F;
        r.assign(13, 0);
        r[0] = head;
        const bool known = size_t(id) < m.blocks.size();
        r[2] = known ? 1 : 0;
        // A write's reply carries only the status, its ten data bytes staying zero; a refused
        // write leaves the block as it was.
        if (known && (f[2] & 0x80)) {
            if (m.refuseWrites)
                r[2] = 0;
            else
                std::copy(f.begin() + 3, f.begin() + 13, m.blocks[size_t(id)].begin());
        } else if (known) {
            std::copy(m.blocks[size_t(id)].begin(), m.blocks[size_t(id)].end(), r.begin() + 3);
        }
        break;
    }
    case kValue: {
        const auto it = m.values.find(f[2]);
        // An id absent from the map answers 0 with status 0, which tells it from a real zero
        // reading. -50 is sent as FF CE.
        const uint16_t v = it == m.values.end() ? 0 : uint16_t(it->second);
        r = {head, 0, uint8_t(it == m.values.end() ? 0 : 1), uint8_t(v >> 8), uint8_t(v)};
        break;
    }
    case kCommand:
        if (f[2] == 2) {
            m.values[16] = 1;
            ++m.liveEntered;
        } else if (f[2] == 3) {
            m.values[16] = 0;
            ++m.liveLeft;
        } else if (f[2] == 4) {
            m.logging = true;
        }
        // Commands other than 2, 3 and 4 change nothing but still get status 1, and refuseWrites
        // has no effect here.
        r = {head, 0, 1};
        break;
    case kMemory: {
        // The 24-bit address is big-endian and is echoed in the reply: 01 9A 60 is 105056, the
        // first sample of slot 1. Bytes past the log read as FF, so a read at 524272 returns 8 log
        // bytes and 24 of FF.
        const size_t addr = size_t(f[3]) << 16 | size_t(f[4]) << 8 | f[5];
        r = {head, 0, 1, f[3], f[4], f[5]};
        for (size_t i = 0; i < 32; ++i)
            r.push_back(addr + i < m.log.size() ? m.log[addr + i] : uint8_t(0xFF));
        break;
    }
    case kRecord: {
        const int id = f[2];
        r.assign(23, 0);
        r[0] = head;
        r[2] = id < 4 ? 1 : 0;
        if (id < 4)
            std::copy(m.records[size_t(id)].begin(), m.records[size_t(id)].end(), r.begin() + 3);
        break;
    }
    default:
        // An unknown first byte gives an empty reply that skips CloseFrame.
        return r;
    }
    CloseFrame(r);
    return r;
}

}  // namespace qrv::emu
