// An emulated first-generation logger on a pseudo-terminal.
//
// The model holds the logger's configuration memory (settings, calibration,
// texts, printer lines and the eight series slots with their headers and
// packed readings), its clock registers, its fatal-error register and its
// live values. The emulator answers the 5-byte command frames with numbered
// data packets (reads) or a status packet (writes), applies writes to the
// model, logs every frame and every write, and can be told to misbehave.
#pragma once

#include "tests/emulators/faulty_line.h"
#include "tests/emulators/pty_pair.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qrv::emu {

struct RiloModel {
    std::vector<uint8_t> config = std::vector<uint8_t>(65536, 0);  // configuration memory
    std::array<uint8_t, 7> clock{};  // registers 0..6: seconds, minutes, hours, weekday, day, month, year (BCD)
    uint8_t fatalRegister = 0;       // register 32
    uint8_t liveMode = 0;            // register 33
    std::array<int16_t, 6> calibrated{};  // live values at register 295
    std::array<int16_t, 6> raw{};         // and the raw converter readings after them

    uint16_t Word(size_t address) const { return uint16_t(config[address] | (config[address + 1] << 8)); }
    void SetWord(size_t address, uint16_t v);
    uint16_t BlockSize() const { return Word(10); }
    size_t HeaderAddress(int slot) const { return size_t(slot) * (BlockSize() / 2) + 672; }
    size_t DataAddress(int slot) const { return size_t(slot) * (BlockSize() / 2) + 788; }
};

// A logger with ID 1234, log interval 10 s, block size 0x2000, two limits,
// the default calibration table for all six sensors (52, 980, 1940, 2900,
// 3777), a user text, a description and the clock at 24-12-25 14:30:15.
RiloModel MakeRiloLogger();
void SetText(RiloModel& m, size_t address, size_t width, const std::string& text);
void SetCalibration(RiloModel& m, int sensor, const std::array<int16_t, 5>& points);

struct SeriesSpec {
    int slot = 0;
    uint16_t number = 1;
    std::array<uint8_t, 3> date{0x15, 0x03, 0x24};  // BCD day, month, year
    std::array<uint8_t, 3> time{0x08, 0x30, 0x00};  // BCD hours, minutes, seconds
    uint16_t interval = 10;
    uint8_t sensorBits = 0x3F;
    std::vector<uint16_t> values;  // 12-bit readings, row by row, one per logged sensor
    std::string description = "Powder 180";
    uint8_t limitCount = 0;
    std::array<int16_t, 4> limits{};
    std::array<uint16_t, 4> limitTimes{};
    std::array<uint16_t, 24> counters{};
    std::array<int16_t, 6> maxima{};
    bool spoilXor = false;  // store a wrong XOR byte in the header
};
// Writes the slot's header and packs its readings (two values in three bytes).
void AddSeries(RiloModel& m, const SeriesSpec& series);
// The packed bytes of readings.
std::vector<uint8_t> PackReadings(const std::vector<uint16_t>& values);

enum class RiloFault {
    NoReply,          // the frame is ignored
    BadChecksum,      // the checksum of one packet is wrong
    WrongReplyByte,   // the reply byte's low nibble does not match the command
    WrongPacketKind,  // a status packet to a read, a data packet to a write
    WrongSequence,    // a packet carries the wrong sequence number
    Noise,            // junk bytes go out before the reply
    Truncated,        // only the first bytes of the reply are sent
    Refused,          // a write is answered with status 0
};

struct RiloFaultSpec {
    RiloFault kind = RiloFault::NoReply;
    int command = -1;  // 0..7, -1 any
    int count = 1;     // replies it spoils
    int packet = 0;    // which packet of a multi-packet reply
    int after = 0;     // frames of the command answered well first
};

// A write the logger carried out.
struct RiloWrite {
    int command;  // 4 register, 5 configuration memory, 6 clock
    int address;
    uint8_t value;
    friend bool operator==(const RiloWrite&, const RiloWrite&) = default;
};

class RiloEmulator {
public:
    explicit RiloEmulator(RiloModel model);
    ~RiloEmulator();

    bool Start();
    void Stop();
    const std::string& Path() const { return m_pty.SlavePath(); }

    template <typename F>
    auto WithModel(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return f(m_model);
    }

    void InjectFault(const RiloFaultSpec& fault);
    void ClearFaults();
    // Faults of the line itself (stalls, damaged or late replies by count;
    // the command filter is the frame's 3-bit command).
    void SetLineFaults(const LineFaults& faults);
    int LineFaultsInjected();

    // Frames received with a valid checksum, in order.
    std::vector<std::array<uint8_t, 5>> Frames();
    size_t CountFrames(int command);
    std::vector<RiloWrite> Writes();
    void ClearLog();

    void SetEcho(bool echo) { m_echo = echo; }

private:
    void Run();
    void Consume();
    std::vector<uint8_t> Answer(const std::array<uint8_t, 5>& frame);
    std::vector<uint8_t> ReadBytes(int command, uint16_t address, uint8_t count) const;

    RiloModel m_model;
    PtyPair m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<uint8_t> m_input;
    std::vector<std::array<uint8_t, 5>> m_frames;
    std::vector<RiloWrite> m_writes;
    std::deque<RiloFaultSpec> m_faults;
    FaultyLine m_line;  // under m_mutex
    bool m_echo = false;
};

}  // namespace qrv::emu
