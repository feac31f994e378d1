// What every logger emulator shares: a pseudo-terminal, a thread that cuts
// the arriving bytes into frames and answers them, a log of the frames,
// faults injected into chosen replies, and optional pacing of the line to a
// baud rate. A logger family supplies the frame length and the answer.
#pragma once

#include "tests/emulators/faulty_line.h"
#include "tests/emulators/pty_pair.h"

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

enum class Fault {
    NoReply,         // the frame is ignored
    ShortReply,      // only the first `shortBytes` bytes of the reply are sent
    BadChecksum,     // the last byte of the reply is wrong
    Noise,           // junk bytes go out before the reply
    LateReply,       // the reply is sent `lateMs` after the frame arrived
    WrongReplyByte,  // the first byte is the command itself, not its complement
};

struct FaultSpec {
    Fault kind = Fault::NoReply;
    int command = -1;  // the command byte it applies to, -1 any
    int count = 1;     // replies it spoils
    size_t shortBytes = 2;
    int lateMs = 2500;
};

// The checksum of both wire formats: 0x5A XOR every byte before it.
uint8_t LoggerChecksum(const uint8_t* bytes, size_t count);
// Appends the checksum.
void CloseFrame(std::vector<uint8_t>& frame);

class LoggerEmulator {
public:
    LoggerEmulator() = default;
    // A derived emulator calls Stop in its own destructor, while its Answer
    // can still be called.
    virtual ~LoggerEmulator();
    LoggerEmulator(const LoggerEmulator&) = delete;
    LoggerEmulator& operator=(const LoggerEmulator&) = delete;

    bool Start();
    void Stop();
    const std::string& Path() const { return m_pty.SlavePath(); }

    void InjectFault(const FaultSpec& fault);
    void ClearFaults();
    // Faults of the line itself (stalls, damaged or late replies by count).
    void SetLineFaults(const LineFaults& faults);
    int LineFaultsInjected();

    // Frames received with a valid checksum (checksum included), in order.
    std::vector<std::vector<uint8_t>> Frames();
    size_t CountFrames(int command);
    void ClearLog();
    // Waits until `count` frames of `command` (-1 any) have been logged.
    bool WaitForFrames(int command, size_t count, std::chrono::milliseconds limit);
    // Waits until every late reply has gone out.
    bool WaitLateRepliesSent(std::chrono::milliseconds limit);

    // Prints each frame to standard output as it arrives.
    void SetEcho(bool echo) { m_echo = echo; }
    // Paces the line: a reply goes out only when the frame and the reply
    // would have crossed a line of this rate (10 bits a byte); 0 = at once.
    void SetBaudRate(uint32_t baud) { m_baud = baud; }
    // Bytes received in valid frames and sent in replies.
    uint64_t BytesIn() const { return m_bytesIn; }
    uint64_t BytesOut() const { return m_bytesOut; }

protected:
    // Length of the frame starting at bytes[0] (checksum included), 0 when
    // the first byte starts no frame (it is skipped as line noise).
    virtual size_t FrameLength(const std::vector<uint8_t>& bytes) const = 0;
    // The reply to a frame (empty: none); runs under m_mutex.
    virtual std::vector<uint8_t> Answer(const std::vector<uint8_t>& frame) = 0;

    std::mutex m_mutex;

private:
    void Run();
    void Consume();
    void Send(const std::vector<uint8_t>& bytes);

    PtyPair m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::condition_variable m_changed;
    std::vector<uint8_t> m_input;
    std::vector<std::vector<uint8_t>> m_log;
    std::deque<FaultSpec> m_faults;
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pending> m_late;
    FaultyLine m_line;  // under m_mutex
    bool m_echo = false;
    std::atomic<uint32_t> m_baud{0};
    std::atomic<uint64_t> m_bytesIn{0};
    std::atomic<uint64_t> m_bytesOut{0};
};

// An emulator over a device model of type Model.
template <class Model>
class ModelEmulator : public LoggerEmulator {
public:
    explicit ModelEmulator(Model model) : m_model(std::move(model)) {}

    // Reads or changes the model while no frame is being answered.
    template <typename F>
    auto WithModel(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return f(m_model);
    }

protected:
    Model m_model;  // under m_mutex
};

}  // namespace qrv::emu
