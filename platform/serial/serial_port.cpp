#include "platform/serial/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qrv::serial {
namespace {

using Clock = std::chrono::steady_clock;

struct BaudEntry {
    uint32_t rate;
    speed_t code;
};

constexpr BaudEntry kBauds[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
};

bool SpeedCode(uint32_t rate, speed_t& code)
{
    for (const auto& e : kBauds) {
        if (e.rate == rate) {
            code = e.code;
            return true;
        }
    }
    return false;
}

uint32_t RateOfCode(speed_t code)
{
    for (const auto& e : kBauds) {
        if (e.code == code)
            return e.rate;
    }
    return 0;
}

// Milliseconds until `deadline`, rounded up, never negative.
int MillisUntil(Clock::time_point deadline)
{
    const auto now = Clock::now();
    if (deadline <= now)
        return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    const long long ms = (us + 999) / 1000;
    return int(std::min<long long>(ms, 1 << 30));
}

}  // namespace

uint32_t SystemErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
        return kErrorAccessDenied;
    case EBADF:
        return kErrorInvalidHandle;
    case EINVAL:
        return kErrorInvalidParameter;
    case ETIMEDOUT:
        return kErrorSemTimeout;
    case ENOTTY:
        return 1;  // the device is no serial port
    default:
        return kErrorGenFailure;
    }
}

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::Fail(int err)
{
    m_lastError = SystemErrorFromErrno(err);
    return false;
}

uint32_t SerialPort::Open(const std::string& devicePath)
{
    Close();
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return m_lastError = SystemErrorFromErrno(errno);
    if (!::isatty(fd)) {
        ::close(fd);
        return m_lastError = SystemErrorFromErrno(ENOTTY);
    }
    // The advisory lock also keeps out a second opener with root rights,
    // whom TIOCEXCL lets through.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return m_lastError = SystemErrorFromErrno(err == EWOULDBLOCK ? EBUSY : err);
    }
    ::ioctl(fd, TIOCEXCL);

    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        const int err = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return m_lastError = SystemErrorFromErrno(err);
    }
    m_saved = t;
    m_haveSaved = true;
    // A serial port carries bytes as they are: no line editing, echo,
    // translation or flow control.
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);

    m_fd = fd;
    m_path = devicePath;
    m_timeouts = {};
    m_lastError = 0;
    m_haveCounts = false;
    ClearErrors();
    return 0;
}

void SerialPort::Close()
{
    if (m_fd < 0)
        return;
    if (m_haveSaved)
        ::tcsetattr(m_fd, TCSANOW, &m_saved);
    ::ioctl(m_fd, TIOCNXCL);
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_haveSaved = false;
    m_path.clear();
}

bool SerialPort::GetLineSettings(LineSettings& s)
{
    if (m_fd < 0)
        return Fail(EBADF);
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return Fail(errno);
    s.baudRate = RateOfCode(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
    }
    s.parity = !(t.c_cflag & PARENB) ? Parity::None : (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return true;
}

bool SerialPort::SetLineSettings(const LineSettings& s)
{
    if (m_fd < 0)
        return Fail(EBADF);
    speed_t code;
    if (!SpeedCode(s.baudRate, code) || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2))
        return Fail(EINVAL);
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return Fail(errno);
    ::cfsetispeed(&t, code);
    ::cfsetospeed(&t, code);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[s.dataBits - 5];
    if (s.parity != Parity::None)
        t.c_cflag |= PARENB | (s.parity == Parity::Odd ? PARODD : 0);
    if (s.stopBits == 2)
        t.c_cflag |= CSTOPB;
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
        return Fail(errno);
    return true;
}

bool SerialPort::GetTimeouts(Timeouts& timeouts) const
{
    if (m_fd < 0)
        return false;
    timeouts = m_timeouts;
    return true;
}

bool SerialPort::SetTimeouts(const Timeouts& timeouts)
{
    if (m_fd < 0)
        return Fail(EBADF);
    m_timeouts = timeouts;
    return true;
}

bool SerialPort::Read(void* buffer, size_t length, size_t& received, int cancelFd)
{
    received = 0;
    if (m_fd < 0)
        return Fail(EBADF);
    if (length == 0)
        return true;
    auto* out = static_cast<uint8_t*>(buffer);
    const Timeouts& t = m_timeouts;
    const bool immediate = t.readInterval == kMaxTimeout && t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    const uint64_t totalMs = uint64_t(t.readTotalMultiplier) * length + t.readTotalConstant;
    const bool hasInterval = t.readInterval != 0 && t.readInterval != kMaxTimeout;
    const auto start = Clock::now();
    const auto totalDeadline = start + std::chrono::milliseconds(totalMs);
    Clock::time_point lastByte;
    bool hangUp = false;

    for (;;) {
        const ssize_t n = ::read(m_fd, out + received, length - received);
        if (n > 0) {
            received += size_t(n);
            lastByte = Clock::now();
            if (received == length)
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return Fail(errno);
        // Nothing to read after the device reported a hang-up: it is gone
        // (an unplugged adapter), not merely quiet.
        if (hangUp)
            return Fail(EIO);
        if (immediate)
            return true;

        // Nothing waiting: sleep until data, a time-out or cancellation.
        bool bounded = false;
        Clock::time_point deadline = Clock::time_point::max();
        if (totalMs > 0) {
            deadline = totalDeadline;
            bounded = true;
        }
        if (hasInterval && received > 0) {
            deadline = std::min(deadline, lastByte + std::chrono::milliseconds(t.readInterval));
            bounded = true;
        }
        int waitMs = -1;
        if (bounded) {
            waitMs = MillisUntil(deadline);
            if (waitMs == 0)
                return true;
        }
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        const int rc = ::poll(fds, cancelFd >= 0 ? 2 : 1, waitMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (cancelFd >= 0 && (fds[1].revents & POLLIN))
            return true;
        if (fds[0].revents & POLLNVAL)
            return Fail(EBADF);
        if (fds[0].revents & (POLLHUP | POLLERR))
            hangUp = true;
    }
}

bool SerialPort::Write(const void* data, size_t length, size_t& written)
{
    written = 0;
    if (m_fd < 0)
        return Fail(EBADF);
    const auto* in = static_cast<const uint8_t*>(data);
    const uint64_t totalMs = uint64_t(m_timeouts.writeTotalMultiplier) * length + m_timeouts.writeTotalConstant;
    const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    while (written < length) {
        const ssize_t n = ::write(m_fd, in + written, length - written);
        if (n > 0) {
            written += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return Fail(errno);
        int waitMs = -1;
        if (totalMs > 0) {
            waitMs = MillisUntil(deadline);
            if (waitMs == 0)
                return true;  // timed out: the caller sees the short count
        }
        pollfd fd{m_fd, POLLOUT, 0};
        const int rc = ::poll(&fd, 1, waitMs);
        if (rc < 0 && errno != EINTR)
            return Fail(errno);
        if (rc > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fd.revents & POLLOUT))
            return Fail(EIO);
    }
    return true;
}

long SerialPort::BytesWaiting() const
{
    int n = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &n) != 0)
        return -1;
    return n;
}

long SerialPort::BytesToSend() const
{
    int n = 0;
    if (m_fd < 0 || ::ioctl(m_fd, TIOCOUTQ, &n) != 0)
        return -1;
    return n;
}

bool SerialPort::Purge(bool transmit, bool receive)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (!transmit && !receive)
        return true;
    const int which = transmit && receive ? TCIOFLUSH : transmit ? TCOFLUSH : TCIFLUSH;
    if (::tcflush(m_fd, which) != 0)
        return Fail(errno);
    return true;
}

LineErrors SerialPort::ClearErrors()
{
    LineErrors e;
    if (m_fd < 0)
        return e;
    serial_icounter_struct c{};
    if (::ioctl(m_fd, TIOCGICOUNT, &c) != 0)
        return e;
    const uint32_t now[5] = {uint32_t(c.frame), uint32_t(c.overrun), uint32_t(c.parity), uint32_t(c.brk),
                             uint32_t(c.buf_overrun)};
    e.supported = true;
    if (m_haveCounts) {
        e.framing = now[0] - m_lastCounts[0];
        e.overrun = now[1] - m_lastCounts[1];
        e.parity = now[2] - m_lastCounts[2];
        e.breaks = now[3] - m_lastCounts[3];
        e.bufferOverrun = now[4] - m_lastCounts[4];
    }
    std::copy(std::begin(now), std::end(now), m_lastCounts);
    m_haveCounts = true;
    return e;
}

bool SerialPort::SetModemLine(int bit, bool on)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0) {
        // Pseudo-terminals and some adapters have no modem lines.
        if (errno == ENOTTY || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS)
            return true;
        return Fail(errno);
    }
    return true;
}

bool SerialPort::SetDtr(bool on)
{
    return SetModemLine(TIOCM_DTR, on);
}

bool SerialPort::SetRts(bool on)
{
    return SetModemLine(TIOCM_RTS, on);
}

}  // namespace qrv::serial
