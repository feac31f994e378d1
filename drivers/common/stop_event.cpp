/*
 * Keeps a flag that threads can sleep on as the counter of a Linux eventfd, where a count above
 * zero means signalled; setting, testing and waiting lead to one poll loop that also serves other
 * descriptors.
 */
#include "drivers/common/stop_event.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qrv::drivers {

StopEvent::StopEvent(bool signalled)
{
    // Non-blocking, so that Reset on an event that is not signalled returns at once instead of
    // waiting for a write.
    m_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_fd < 0)
        throw std::runtime_error("cannot create the stop event");
    if (signalled)
        Set();
}

StopEvent::~StopEvent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void StopEvent::Set()
{
    if (IsSet())
        return;
    const uint64_t one = 1;
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void StopEvent::Reset()
{
    uint64_t value;
    // One read takes the whole count back to zero; with nothing to read it fails with EAGAIN,
    // which ends the loop.
    while (::read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool StopEvent::IsSet() const
{
    return Wait(0);
}

bool StopEvent::Wait(int ms) const
{
    return WaitForDescriptor(m_fd, ms);
}

bool WaitForDescriptor(int fd, int ms)
{
    using Clock = std::chrono::steady_clock;
    // A fixed deadline keeps the total wait right: when a signal interrupts poll, the next round
    // waits for the time left, not for `ms` again.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        int left = -1;
        if (ms >= 0) {
            const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = rest > 0 ? int(rest) : 0;
        }
        pollfd p{fd, POLLIN, 0};
        const int rc = fd >= 0 ? ::poll(&p, 1, left) : 0;
        if (rc > 0 && (p.revents & POLLIN))
            return true;
        if (rc > 0 || fd < 0) {
            // Nothing to wait on: the time passes all the same.
            if (ms > 0)
                std::this_thread::sleep_until(deadline);
            return false;
        }
        if (rc == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

}  // namespace qrv::drivers
