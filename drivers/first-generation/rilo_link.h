// The lower layers of the first-generation protocol library: the tick clock,
// the event log, the serial port slots and the data link (one command frame
// out, numbered and checked reply packets back, retries, time-outs and
// resynchronisation). Nothing here blocks: the link advances in small steps
// each time it is polled.
#pragma once

#include "platform/serial/serial_port.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace qrv::rilo {

// Counts 50 ms periods in which it was read at least once: each read that
// falls in another period than the previous read adds exactly one.
class TickClock {
public:
    TickClock();
    uint32_t Now();

private:
    std::chrono::steady_clock::time_point m_start;
    int64_t m_lastPeriod = 0;
    uint32_t m_ticks = 0;
};

// The folder of the library's own files ("Eventlog.txt", "px_info.dat"):
// $XDG_STATE_HOME/QRV, else ~/.local/state/QRV. Created (mode 0700) when
// missing; empty when it cannot be made.
std::filesystem::path StateFolder();
// Opens a file of the state folder for writing without following a link in
// its place (mode 0600 when created). -1 on failure.
int OpenStateFile(const char* name, bool append);

// The event log "Eventlog.txt": written only while the debug mode is on.
class EventLog {
public:
    explicit EventLog(TickClock& clock) : m_clock(clock) {}
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void SetDebug(bool on);
    bool Debug() const { return m_debug; }
    void Log(const std::string& message);
    // printf-style convenience.
    void Logf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void Write(const std::string& message);

    TickClock& m_clock;
    bool m_debug = false;
    std::FILE* m_file = nullptr;
};

constexpr int kPortSlots = 8;

// The serial ports in use, one slot per port number 1 to 8.
class PortTable {
public:
    explicit PortTable(TickClock& clock) : m_clock(clock) {}
    ~PortTable();

    // The port number (1..8) on success, 0 when the port cannot be opened.
    int Open(int port, int queueSize, uint32_t baudRate, int dataBits, char parity, int stopBits);
    size_t Read(int slot, uint8_t* buffer, size_t n);
    bool Write(int slot, const uint8_t* bytes, size_t n);
    // Bytes in the input queue; more than at the previous look counts as activity.
    size_t BytesWaiting(int slot);
    // Reads and clears the error state; true on overrun, parity or framing errors.
    bool LineErrors(int slot);
    uint32_t TicksSinceActivity(int slot);
    void Reset(int slot);
    void Close(int slot);
    bool InUse(int slot) const;

    // The settings a request turns into.
    static uint32_t ClampBaudRate(uint32_t baud);
    static int ClampDataBits(int bits);
    static serial::Parity ParityFromLetter(char letter);
    static int ClampStopBits(int bits);

private:
    struct Slot {
        std::unique_ptr<serial::SerialPort> port;
        serial::LineSettings current;
        int queueSize = 0;
        uint32_t lastWrite = 0;
        uint32_t lastActivity = 0;
        size_t lastWaiting = 0;
    };
    Slot* Get(int slot);
    void ApplyLineControl(Slot& s);

    TickClock& m_clock;
    std::array<Slot, kPortSlots> m_slots;
};

// Link states.
enum : int16_t {
    kLinkSend = 1,
    kLinkReceive = 2,
    kLinkWaitSilence = 3,
    kLinkDrainAndReset = 4,
    kLinkPacketReceived = 100,
    kLinkReset = 200,
};

struct RiloLink {
    int16_t linkState = 0;
    int16_t frameState = 0;
    int16_t portSlot = 0;
    uint8_t sendSequence = 0;
    uint8_t frame[5] = {};
    uint8_t frameLength = 5;
    uint8_t tryCount = 0;
    uint8_t retryLimit = 12;
    uint8_t reply[10] = {};
    uint8_t dataReceived = 0;
    uint8_t packetLength = 0;
    uint32_t responseTimeout = 25;
    uint32_t silenceDeadline = 0;
    uint8_t receiveSequence = 0;
    uint8_t recovery = 0;
};

// The data link over one port. Only one link is open at a time.
class DataLink {
public:
    DataLink(TickClock& clock, EventLog& log, PortTable& ports) : m_clock(clock), m_log(log), m_ports(ports) {}
    ~DataLink();

    RiloLink* Open(int port, uint32_t responseTimeout);
    void Close(RiloLink* link);
    void SendCommand(RiloLink* link, int command, uint16_t value, uint8_t byte);
    void StartReceive(RiloLink* link);
    int16_t Poll(RiloLink* link);
    const uint8_t* GetReply(const RiloLink* link) const { return link->reply; }
    bool IsOpen() const { return m_open; }

    // The 5-byte command frame for a command, advancing the sequence.
    static void BuildFrame(RiloLink& link, int command, uint16_t value, uint8_t byte);

private:
    void Run(RiloLink& link);
    void SendFrame(RiloLink& link);
    void Receive(RiloLink& link);
    int GetFrame(RiloLink& link);
    bool CheckReplyByte(RiloLink& link, uint8_t reply);
    // Reads waiting bytes one at a time, each moving the silence deadline;
    // true once the line stayed quiet past it.
    bool QuietPastDeadline(RiloLink& link);
    void WaitSilence(RiloLink& link);
    void DrainAndReset(RiloLink& link);
    void ReadAway(RiloLink& link);

    TickClock& m_clock;
    EventLog& m_log;
    PortTable& m_ports;
    std::unique_ptr<RiloLink> m_link;
    bool m_open = false;
};

// 0x5A XOR every byte.
uint8_t Checksum(const uint8_t* bytes, size_t n);

}  // namespace qrv::rilo
