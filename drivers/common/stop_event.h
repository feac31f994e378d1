// A manual-reset event that worker threads wait on. It stays signalled until
// reset, and it can be waited on together with a port (its descriptor becomes
// readable when signalled), so a worker blocked in a serial read ends as soon
// as it is told to stop.
#pragma once

namespace qrv::drivers {

// Waits up to `ms` milliseconds (negative: no limit) until descriptor `fd`
// is readable; true when it is. A descriptor that cannot be waited on (-1,
// closed) is never signalled, and the wait then lasts its whole time.
bool WaitForDescriptor(int fd, int ms);
// True when descriptor `fd` is readable now.
inline bool DescriptorSignalled(int fd) { return fd >= 0 && WaitForDescriptor(fd, 0); }

class StopEvent {
public:
    explicit StopEvent(bool signalled);
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits up to `ms` milliseconds (negative: no limit); true when signalled.
    bool Wait(int ms) const;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

}  // namespace qrv::drivers
