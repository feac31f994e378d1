// A serial port over termios with the behaviour the logger drivers were written
// against: reads and writes bounded by interval and total time-outs, purge of
// either queue, bytes waiting, line-error counts, modem lines and an exclusive
// open. Errors are reported as the system error codes the drivers hand to
// their clients (2 no such port, 5 access denied or in use, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <termios.h>

namespace qrv::serial {

// System error codes given for a failed open or setting.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotReady = 21;
constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorSemTimeout = 121;

// The system error code of a C library errno value.
uint32_t SystemErrorFromErrno(int err);

constexpr uint32_t kMaxTimeout = 0xFFFFFFFFu;

// Time-outs in milliseconds. A read ends when `length` bytes arrived, when
// the gap after a received byte exceeds `readInterval`, or when
// readTotalMultiplier × length + readTotalConstant has passed since the read
// began. Zero disables a time-out; all zero waits for the full length;
// readInterval = kMaxTimeout with both totals zero returns what is waiting
// at once. Writes are bounded by writeTotalMultiplier × length +
// writeTotalConstant (zero: no bound).
struct Timeouts {
    uint32_t readInterval = 0;
    uint32_t readTotalMultiplier = 0;
    uint32_t readTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0;
    uint32_t writeTotalConstant = 0;
    friend bool operator==(const Timeouts&, const Timeouts&) = default;
};

enum class Parity { None, Odd, Even };

struct LineSettings {
    uint32_t baudRate = 9600;
    int dataBits = 8;  // 5..8
    Parity parity = Parity::None;
    int stopBits = 1;  // 1 or 2
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Receive errors counted by the device since the previous query.
struct LineErrors {
    uint32_t framing = 0;
    uint32_t overrun = 0;
    uint32_t parity = 0;
    uint32_t breaks = 0;
    uint32_t bufferOverrun = 0;
    bool supported = false;  // false when the device keeps no counts (pseudo-terminals)
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing, exclusively (TIOCEXCL and an
    // advisory lock on the device, so the exclusion holds for root too), and
    // puts it in raw mode. The device's settings are saved and put back by
    // Close. Returns 0 or a system error code.
    uint32_t Open(const std::string& devicePath);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // Line settings; false on failure, with LastError set.
    bool GetLineSettings(LineSettings& settings);
    bool SetLineSettings(const LineSettings& settings);

    bool GetTimeouts(Timeouts& timeouts) const;
    bool SetTimeouts(const Timeouts& timeouts);

    // Reads up to `length` bytes under the time-outs. `received` holds the
    // count; a time-out is not an error. When `cancelFd` is given and
    // becomes readable the read ends early like a time-out. False on a
    // device error.
    bool Read(void* buffer, size_t length, size_t& received, int cancelFd = -1);
    // Writes all bytes unless the write time-out passes first.
    bool Write(const void* data, size_t length, size_t& written);

    // Bytes in the receive queue and in the transmit queue.
    long BytesWaiting() const;
    long BytesToSend() const;
    // Discards what is queued in either direction.
    bool Purge(bool transmit, bool receive);
    // The receive error counts since the previous call.
    LineErrors ClearErrors();

    // Modem control lines. Devices without them (pseudo-terminals) ignore
    // the request and report success.
    bool SetDtr(bool on);
    bool SetRts(bool on);

    uint32_t LastError() const { return m_lastError; }

private:
    bool SetModemLine(int bit, bool on);
    bool Fail(int err);

    int m_fd = -1;
    std::string m_path;
    termios m_saved{};
    bool m_haveSaved = false;
    Timeouts m_timeouts;
    uint32_t m_lastError = 0;
    bool m_haveCounts = false;
    uint32_t m_lastCounts[5] = {};
};

}  // namespace qrv::serial
