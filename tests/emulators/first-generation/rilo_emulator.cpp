#include "tests/emulators/first-generation/rilo_emulator.h"

#include <algorithm>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace qrv::emu {
namespace {

uint8_t XorChecksum(const std::vector<uint8_t>& bytes)
{
    uint8_t c = 0x5A;
    for (uint8_t b : bytes)
        c ^= b;
    return c;
}

std::vector<uint8_t> Packet(uint8_t replyByte, const uint8_t* data, size_t n)
{
    std::vector<uint8_t> p(n + 1, 0);
    p[0] = replyByte;
    for (size_t i = 0; i < n; ++i)
        p[i + 1] = data[i];
    p.push_back(XorChecksum(p));
    return p;
}

}  // namespace

void RiloModel::SetWord(size_t address, uint16_t v)
{
    config[address] = uint8_t(v & 0xFF);
    config[address + 1] = uint8_t(v >> 8);
}

void SetText(RiloModel& m, size_t address, size_t width, const std::string& text)
{
    for (size_t i = 0; i < width; ++i)
        m.config[address + i] = i < text.size() ? uint8_t(text[i]) : uint8_t(' ');
}

void SetCalibration(RiloModel& m, int sensor, const std::array<int16_t, 5>& points)
{
    for (int i = 0; i < 5; ++i)
        m.SetWord(29 + size_t(sensor * 5 + i) * 2, uint16_t(points[i]));
}

RiloModel MakeRiloLogger()
{
    RiloModel m;
    m.config[0] = 0x00;
    m.config[1] = 0;
    m.SetWord(2, 1234);
    m.SetWord(4, 7);
    m.SetWord(6, 10);
    m.SetWord(8, 0);
    m.SetWord(10, 0x2000);
    m.config[12] = 2;
    m.SetWord(13, 180);
    m.SetWord(15, 200);
    m.SetWord(21, 600);
    m.SetWord(23, 300);
    for (int s = 0; s < 6; ++s)
        SetCalibration(m, s, {52, 980, 1940, 2900, 3777});
    SetText(m, 89, 72, "Line 2 oven, weekly check");
    SetText(m, 161, 24, "Polyester white");
    for (int line = 0; line < 20; ++line)
        SetText(m, 185 + size_t(line) * 24, 24, "Printer line " + std::to_string(line + 1));
    m.clock = {0x15, 0x30, 0x14, 0x04, 0x24, 0x12, 0x25};
    for (int i = 0; i < 6; ++i) {
        m.calibrated[size_t(i)] = int16_t(640 + 32 * i);  // 200 °C and up in 0.3125 °C steps
        m.raw[size_t(i)] = int16_t(1100 + i);
    }
    return m;
}

std::vector<uint8_t> PackReadings(const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < values.size(); i += 2) {
        const uint16_t a = values[i] & 0x0FFF;
        const uint16_t b = i + 1 < values.size() ? (values[i + 1] & 0x0FFF) : 0;
        out.push_back(uint8_t(a & 0xFF));
        out.push_back(uint8_t(((a >> 8) << 4) | ((b >> 4) & 0x0F)));
        if (i + 1 < values.size())
            out.push_back(uint8_t(((b & 0x0F) << 4) | (b >> 8)));
    }
    return out;
}

void AddSeries(RiloModel& m, const SeriesSpec& s)
{
    const size_t h = m.HeaderAddress(s.slot);
    int sensors = 0;
    for (int b = 0; b < 6; ++b)
        sensors += (s.sensorBits >> b) & 1;
    const uint16_t readings = sensors ? uint16_t(s.values.size() / size_t(sensors)) : 0;
    m.config[h + 0] = s.date[0];
    m.config[h + 1] = s.date[1];
    m.config[h + 2] = s.date[2];
    m.config[h + 3] = s.time[0];
    m.config[h + 4] = s.time[1];
    m.config[h + 5] = s.time[2];
    m.SetWord(h + 6, s.number);
    m.SetWord(h + 8, s.interval);
    m.SetWord(h + 10, readings);
    m.config[h + 12] = s.sensorBits;
    m.config[h + 13] = s.limitCount;
    for (size_t i = 0; i < 4; ++i) {
        m.SetWord(h + 14 + i * 2, uint16_t(s.limits[i]));
        m.SetWord(h + 22 + i * 2, s.limitTimes[i]);
    }
    for (size_t c = 0; c < 24; ++c)
        m.SetWord(h + 30 + c * 2, s.counters[c]);
    m.config[h + 79] = 0xA5;
    SetText(m, h + 80, 24, s.description);
    for (size_t i = 0; i < 6; ++i)
        m.SetWord(h + 104 + i * 2, uint16_t(s.maxima[i]));
    const std::vector<uint8_t> packed = PackReadings(s.values);
    uint8_t x = 0;
    for (size_t i = 0; i < packed.size(); ++i) {
        m.config[m.DataAddress(s.slot) + i] = packed[i];
        x ^= packed[i];
    }
    m.config[h + 78] = s.spoilXor ? uint8_t(x ^ 0xFF) : x;
}

RiloEmulator::RiloEmulator(RiloModel model) : m_model(std::move(model)) {}

RiloEmulator::~RiloEmulator()
{
    Stop();
}

bool RiloEmulator::Start()
{
    if (!m_pty.Open())
        return false;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void RiloEmulator::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_pty.Close();
}

void RiloEmulator::InjectFault(const RiloFaultSpec& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
}

void RiloEmulator::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<std::array<uint8_t, 5>> RiloEmulator::Frames()
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

size_t RiloEmulator::CountFrames(int command)
{
    std::lock_guard lock(m_mutex);
    return size_t(std::count_if(m_frames.begin(), m_frames.end(), [&](const std::array<uint8_t, 5>& f) {
        return command < 0 || ((f[0] >> 2) & 7) == command;
    }));
}

std::vector<RiloWrite> RiloEmulator::Writes()
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void RiloEmulator::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_frames.clear();
    m_writes.clear();
}

void RiloEmulator::SetLineFaults(const LineFaults& faults)
{
    std::lock_guard lock(m_mutex);
    m_line.Set(faults);
}

int RiloEmulator::LineFaultsInjected()
{
    std::lock_guard lock(m_mutex);
    return m_line.Damaged();
}

void RiloEmulator::Run()
{
    while (!m_stop) {
        int wait = 20;
        {
            std::lock_guard lock(m_mutex);
            uint64_t out = 0;
            if (!m_line.SendDue(m_pty, out))
                wait = 1;
        }
        pollfd fd{m_pty.Master(), POLLIN, 0};
        if (::poll(&fd, 1, wait) > 0 && (fd.revents & POLLIN)) {
            uint8_t buf[256];
            const ssize_t n = ::read(m_pty.Master(), buf, sizeof buf);
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_input.insert(m_input.end(), buf, buf + n);
                Consume();
            }
        }
    }
}

void RiloEmulator::Consume()
{
    // A frame starts with a byte whose bit 7 is set and ends with its
    // checksum; anything else is skipped one byte at a time.
    while (!m_input.empty()) {
        if (!(m_input[0] & 0x80)) {
            m_input.erase(m_input.begin());
            continue;
        }
        if (m_input.size() < 5)
            return;
        std::array<uint8_t, 5> frame;
        std::copy(m_input.begin(), m_input.begin() + 5, frame.begin());
        if (uint8_t(0x5A ^ frame[0] ^ frame[1] ^ frame[2] ^ frame[3]) != frame[4]) {
            m_input.erase(m_input.begin());
            continue;
        }
        m_input.erase(m_input.begin(), m_input.begin() + 5);
        m_frames.push_back(frame);
        if (m_echo) {
            std::printf("frame %02X %02X %02X %02X %02X\n", frame[0], frame[1], frame[2], frame[3], frame[4]);
            std::fflush(stdout);
        }
        std::vector<uint8_t> reply = Answer(frame);
        if (m_line.Active()) {
            // Replies leave in order through the faulty line; the command
            // is the frame's 3-bit field.
            m_line.Queue(std::move(reply), (frame[0] >> 2) & 7, std::chrono::steady_clock::now());
            uint64_t out = 0;
            m_line.SendDue(m_pty, out);
            continue;
        }
        if (!reply.empty())
            m_pty.WriteMaster(reply.data(), reply.size());
    }
}

std::vector<uint8_t> RiloEmulator::ReadBytes(int command, uint16_t address, uint8_t count) const
{
    std::vector<uint8_t> out(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const size_t a = size_t(address) + i;
        if (command == 1) {
            out[i] = m_model.config[a & 0xFFFF];
        } else if (command == 2) {
            out[i] = a < 7 ? m_model.clock[a] : 0;
        } else if (a == 32) {
            out[i] = m_model.fatalRegister;
        } else if (a == 33) {
            out[i] = m_model.liveMode;
        } else if (a >= 295 && a < 295 + 24) {
            const size_t k = a - 295;
            const int16_t v = k < 12 ? m_model.calibrated[k / 2] : m_model.raw[(k - 12) / 2];
            out[i] = (k % 2) ? uint8_t(uint16_t(v) >> 8) : uint8_t(v & 0xFF);
        }
    }
    return out;
}

std::vector<uint8_t> RiloEmulator::Answer(const std::array<uint8_t, 5>& frame)
{
    const int command = (frame[0] >> 2) & 7;
    const uint8_t low = frame[0] & 0x0F;
    const uint16_t address = uint16_t(frame[1] | (frame[2] << 8));
    const uint8_t byte = frame[3];

    bool faulty = false;
    RiloFaultSpec fault;
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->command < 0 || it->command == command) {
            if (it->after > 0) {
                --it->after;
                break;
            }
            fault = *it;
            faulty = true;
            if (--it->count <= 0)
                m_faults.erase(it);
            break;
        }
    }
    if (command == 3 || command == 7 || (faulty && fault.kind == RiloFault::NoReply))
        return {};

    std::vector<uint8_t> reply;
    if (faulty && fault.kind == RiloFault::Noise)
        reply = {0x00, 0x13, 0x37};
    if (command <= 2) {
        const std::vector<uint8_t> data = ReadBytes(command, address, byte);
        const size_t packets = (data.size() + 7) / 8;
        for (size_t i = 0; i < packets; ++i) {
            uint8_t chunk[8] = {};
            std::copy(data.begin() + long(i * 8), data.begin() + long(std::min(data.size(), i * 8 + 8)), chunk);
            const bool hit = faulty && size_t(fault.packet) == i;
            uint8_t rb = uint8_t(0x80 | ((i & 7) << 4) | low);
            if (hit && fault.kind == RiloFault::WrongReplyByte)
                rb ^= 0x01;
            if (hit && fault.kind == RiloFault::WrongSequence)
                rb = uint8_t(0x80 | (((i + 1) & 7) << 4) | low);
            std::vector<uint8_t> p = hit && fault.kind == RiloFault::WrongPacketKind
                ? Packet(uint8_t(((i & 7) << 4) | low), chunk, 1)
                : Packet(rb, chunk, 8);
            if (hit && fault.kind == RiloFault::BadChecksum)
                p.back() ^= 0xFF;
            reply.insert(reply.end(), p.begin(), p.end());
        }
    } else {
        const bool refused = faulty && fault.kind == RiloFault::Refused;
        if (!refused) {
            if (command == 4 && address == 33)
                m_model.liveMode = byte;
            else if (command == 5)
                m_model.config[address] = byte;
            else if (command == 6 && address < 7)
                m_model.clock[address] = byte;
            m_writes.push_back({command, address, byte});
        }
        uint8_t status[8] = {uint8_t(refused ? 0 : 1)};
        std::vector<uint8_t> p = faulty && fault.kind == RiloFault::WrongPacketKind
            ? Packet(uint8_t(0x80 | low), status, 8)
            : Packet(low, status, 1);
        if (faulty && fault.kind == RiloFault::WrongReplyByte)
            p[0] ^= 0x01, p.back() ^= 0x01;
        if (faulty && fault.kind == RiloFault::BadChecksum)
            p.back() ^= 0xFF;
        reply.insert(reply.end(), p.begin(), p.end());
    }
    if (faulty && fault.kind == RiloFault::Truncated)
        reply.resize(std::min<size_t>(reply.size(), 4));
    return reply;
}

}  // namespace qrv::emu
