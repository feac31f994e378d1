#include "tests/emulators/pyrox2_emulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace qrv::emu {
namespace {

// Argument bytes after the command byte, by command.
int ArgumentCount(uint8_t command)
{
    switch (command) {
    case 'R': return 2;
    case 'S': return 3;
    case 'T': return 2;
    case 'V': return 2;
    case '\\': return 3;
    case 'X': return 2;
    case 'Y': return 7;
    case 'Z': return 2;
    case '[': return 3;
    case '^': return 2;
    case '_': return 3;
    default: return -1;
    }
}

void Put16Low(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Close(std::vector<uint8_t>& reply)
{
    CloseFrame(reply);
}

}  // namespace

uint8_t Pyrox2Checksum(const uint8_t* bytes, size_t count)
{
    return LoggerChecksum(bytes, count);
}

// ---- fixture builders --------------------------------------------------------

std::string Pyrox2VersionText(int major, int minor)
{
    if (major >= 10)
        return "PX2 0 :V" + std::to_string(major) + "." + std::to_string(minor);
    return "PX2 " + std::to_string(major * 10 + minor);
}

Pyrox2Model MakePyrox2(int major, int minor, int probes)
{
    Pyrox2Model m;
    m.firmwareMajor = major;
    m.versionText = Pyrox2VersionText(major, minor);
    SetLoggerName(m, "Line 3 logger");
    SetSerialNumber(m, 4711);
    SetLoggerType(m, 2);
    SetSampleInterval(m, 2);
    m.adc[0] = 32100;  // about 0 °C at the cold junction
    for (size_t c = 1; c <= 12; ++c)
        m.adc[c] = uint16_t(32768 + 100 * c);
    // Channel 12 reads 0 on a logger with one pack of six probes.
    if (probes == 6)
        m.adc[12] = 0;
    for (size_t p = 0; p < 12; ++p)
        m.probeTenths[p] = int16_t(200 + 10 * int(p));
    m.clock = {14, 30, 15, 24, 12, 2025};
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8})
        m.parameters[id] = 0;
    m.parameters[10] = 0;
    m.parameters[11] = 0;
    m.parameters[12] = 87;
    return m;
}

void SetLoggerName(Pyrox2Model& m, const std::string& name)
{
    for (size_t i = 0; i < 21; ++i)
        m.config[601 + i] = i < name.size() ? uint8_t(name[i]) : 0;
}

void SetSerialNumber(Pyrox2Model& m, uint16_t serial)
{
    m.config[623] = uint8_t(serial >> 8);
    m.config[624] = uint8_t(serial);
}

void SetLoggerType(Pyrox2Model& m, uint8_t type)
{
    m.config[622] = type;
}

void SetSampleInterval(Pyrox2Model& m, uint16_t seconds)
{
    m.parameters[0] = seconds;
}

void SetSingleSlot(Pyrox2Model& m, bool single)
{
    m.config[639] = single ? 1 : 0;
}

void SetPaintTypes(Pyrox2Model& m, const std::vector<PaintTypeSpec>& types)
{
    m.config[600] = uint8_t(types.size());
    for (size_t k = 0; k < types.size(); ++k) {
        uint8_t* rec = m.config.data() + k * 40;
        std::memset(rec, 0, 40);
        std::memcpy(rec, types[k].name.data(), std::min<size_t>(21, types[k].name.size()));
        for (size_t i = 0; i < 4; ++i) {
            rec[21 + 2 * i] = uint8_t(types[k].temps[i] >> 8);
            rec[22 + 2 * i] = uint8_t(types[k].temps[i]);
            rec[29 + 2 * i] = uint8_t(types[k].times[i] >> 8);
            rec[30 + 2 * i] = uint8_t(types[k].times[i]);
        }
        rec[37] = types[k].entries;
    }
}

void SetCalibration(Pyrox2Model& m, int pack, const CalibrationSpec& s)
{
    auto& b = m.calibration[size_t(pack)];
    b.fill(0);
    std::memcpy(b.data(), s.text0.data(), std::min<size_t>(21, s.text0.size()));
    b[22] = uint8_t(s.month);
    b[23] = uint8_t(s.day);
    b[24] = uint8_t(s.year - 2000);
    b[25] = uint8_t(s.hour);
    b[26] = uint8_t(s.minute);
    b[27] = uint8_t(s.second);
    std::memcpy(b.data() + 28, s.text1.data(), std::min<size_t>(20, s.text1.size()));
    const auto put24 = [&](size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 16);
        b[at + 1] = uint8_t(v >> 8);
        b[at + 2] = uint8_t(v);
    };
    const auto put16 = [&](size_t at, int16_t v) {
        b[at] = uint8_t(uint16_t(v) >> 8);
        b[at + 1] = uint8_t(uint16_t(v));
    };
    put24(49, s.gainMillionths);
    put16(52, s.gainInteger);
    put24(54, s.offsetMillionths);
    put16(57, s.offsetInteger);
    b[59] = uint8_t(s.coldJunctionOffset);
    // Bytes the logger leaves as they are; a reader must not depend on them.
    for (size_t i = 61; i < 77; ++i)
        b[i] = 0xEE;
}

BatchSpec LongTwoProbeBatch(uint16_t batchId, int rows)
{
    BatchSpec batch;
    batch.batchId = batchId;
    batch.probeMask = 0x0003;
    batch.sampleTime = 2;
    for (int r = 0; r < rows; ++r)
        batch.samples.insert(batch.samples.end(), {int16_t(200 + r % 50), int16_t(210 + r % 40)});
    return batch;
}

void AddBatch(Pyrox2Model& m, const BatchSpec& batch)
{
    const size_t base = size_t(batch.slot) * 51200;
    std::vector<uint8_t> h(226, 0);
    h[0] = uint8_t(batch.day);
    h[1] = uint8_t(batch.month);
    h[2] = uint8_t(batch.year - 2000);
    h[3] = uint8_t(batch.hour);
    h[4] = uint8_t(batch.minute);
    h[5] = uint8_t(batch.second);
    Put16Low(h, 6, batch.batchId);
    Put16Low(h, 8, batch.sampleTime);
    const uint32_t total = uint32_t(batch.samples.size());
    Put16Low(h, 10, uint16_t(total));
    Put16Low(h, 12, batch.probeMask);
    h[149] = 1;
    std::memcpy(h.data() + 150, batch.description.data(), std::min<size_t>(74, batch.description.size()));
    h[225] = uint8_t(total >> 16);
    std::copy(h.begin(), h.end(), m.log.begin() + long(base));
    size_t at = base + 600;
    for (int16_t s : batch.samples) {
        m.log[at++] = uint8_t(uint16_t(s) >> 8);
        m.log[at++] = uint8_t(uint16_t(s));
    }
}

// ---- emulator ------------------------------------------------------------------

Pyrox2Emulator::Pyrox2Emulator(Pyrox2Model model) : ModelEmulator(std::move(model)) {}

Pyrox2Emulator::~Pyrox2Emulator()
{
    Stop();
}

size_t Pyrox2Emulator::FrameLength(const std::vector<uint8_t>& bytes) const
{
    const int args = ArgumentCount(bytes[0]);
    return args < 0 ? 0 : size_t(args) + 2;
}

std::vector<uint8_t> Pyrox2Emulator::Answer(const std::vector<uint8_t>& f)
{
    Pyrox2Model& m = m_model;
    const uint8_t cmd = f[0];
    const uint8_t echo = uint8_t(~cmd);
    std::vector<uint8_t> r;
    switch (cmd) {
    case 'R': {
        const size_t addr = size_t(f[1]) << 8 | f[2];
        r = {echo, f[1], f[2], addr < m.config.size() ? m.config[addr] : uint8_t(0xFF)};
        Close(r);
        break;
    }
    case 'S': {
        const size_t addr = size_t(f[1]) << 8 | f[2];
        uint8_t status = addr < m.config.size() ? 1 : 0;
        if (status)
            m.config[addr] = f[3];
        if (m.configWriteStatus)
            status = *m.configWriteStatus;
        r = {echo, f[1], f[2], status};
        Close(r);
        break;
    }
    case 'T':
    case 'V': {
        const size_t space = cmd == 'T' ? 0 : 1;
        const size_t addr = size_t(f[1]) << 8 | f[2];
        const uint8_t head = (cmd == 'T' && m.memory0RepliesWithSpace1Header) ? uint8_t(~'V') : echo;
        r = {head, f[1], f[2], addr < Pyrox2Model::kCalibrationSize ? m.calibration[space][addr] : uint8_t(0xFF)};
        Close(r);
        break;
    }
    case '\\': {
        const size_t addr = size_t(f[1]) << 16 | size_t(f[2]) << 8 | f[3];
        r = {echo, f[1], f[2], f[3]};
        for (size_t i = 0; i < 32; ++i)
            r.push_back(addr + i < m.log.size() ? m.log[addr + i] : uint8_t(0xFF));
        Close(r);
        break;
    }
    case 'X':
        r = {echo, uint8_t(m.clock.hour), uint8_t(m.clock.minute), uint8_t(m.clock.second), uint8_t(m.clock.day),
             uint8_t(m.clock.month), uint8_t(m.clock.year / 100), uint8_t(m.clock.year % 100)};
        Close(r);
        break;
    case 'Y': {
        const bool valid = f[1] < 24 && f[2] < 60 && f[3] < 60 && f[4] >= 1 && f[4] <= 31 && f[5] >= 1 && f[5] <= 12 &&
                           f[7] < 100;
        if (valid)
            m.clock = {f[1], f[2], f[3], f[4], f[5], f[6] * 100 + f[7]};
        r = {echo, uint8_t(valid ? 1 : 0)};
        Close(r);
        break;
    }
    case 'Z': {
        const std::string text = m.versionText.substr(0, 21);
        r = {echo, uint8_t(m.versionLengthOverride >= 0 ? m.versionLengthOverride : int(text.size()))};
        r.insert(r.end(), text.begin(), text.end());
        break;
    }
    case '[': {
        const bool read = f[1] & 0x80;
        const int id = f[1] & 0x7F;
        const uint16_t data = uint16_t(f[2] << 8 | f[3]);
        const bool v5 = m.firmwareMajor >= 5;
        uint8_t status = 1;
        uint16_t value = 0;
        if (read) {
            switch (id) {
            case 13:
                ++m.wakeUps;
                break;
            case 14:
                if (!v5 || (data & 0xFF) >= 12)
                    status = 0;
                else
                    value = uint16_t(m.probeTenths[data & 0xFF]);
                break;
            case 15:
                ++m.keepAlives;
                value = data;
                break;
            case 10:
            case 11:
            case 12:
                if (!v5)
                    status = 0;
                else
                    value = m.parameters[id];
                break;
            default:
                if (id <= 8)
                    value = m.parameters[id];
                else
                    status = 0;
            }
        } else {
            const bool writable = id <= 8 || (v5 && (id == 10 || id == 11));
            if (!writable || m.refuseParameterWrites) {
                status = 0;
            } else {
                m.parameters[id] = data;
            }
            value = m.parameters.count(id) ? m.parameters[id] : 0;
        }
        r = {echo, status, uint8_t(value >> 8), uint8_t(value)};
        Close(r);
        break;
    }
    case '^': {
        const size_t ch = f[1] == 0xFF ? 0 : size_t(f[2]) + 1;
        const uint16_t v = ch < m.adc.size() ? m.adc[ch] : 0;
        r = {echo, f[1], f[2], uint8_t(v >> 8), uint8_t(v)};
        Close(r);
        break;
    }
    case '_': {
        if (f[1] == 2)
            m.realTimeMode = 1;
        else if (f[1] == 3)
            m.realTimeMode = 0;
        r = {echo, 0, uint8_t(m.realTimeMode >> 8), uint8_t(m.realTimeMode), 0};
        Close(r);
        break;
    }
    default:
        break;
    }
    return r;
}

}  // namespace qrv::emu
