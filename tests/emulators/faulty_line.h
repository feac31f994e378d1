// Faults of the line between a logger and the program, injected into an
// emulator's replies as they go out: the logger stalls and then answers
// everything it was sent meanwhile, every n-th reply is cut short or
// damaged, or comes late. Replies always leave in the order of the requests,
// as a real logger's do; a late or stalled reply holds back those behind it.
#pragma once

#include "tests/emulators/pty_pair.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qrv::emu {

struct LineFaults {
    int stallAfter = 0;     // the logger stalls once, at this reply (0 never)
    int stallMs = 0;        // for this long; what it was sent meanwhile is answered at its end
    int truncateEvery = 0;  // every n-th reply loses its second half
    int corruptEvery = 0;   // every n-th reply has a damaged last byte (its checksum)
    int lateEvery = 0;      // every n-th reply goes out lateMs after its request
    int lateMs = 0;
    int command = -1;       // counts only replies to this command byte (-1 every reply)
    int startAfter = 0;     // replies counted before the faults begin

    bool Any() const { return stallAfter > 0 || truncateEvery > 0 || corruptEvery > 0 || lateEvery > 0; }
};

// The command-line options of the line faults, for the emulator programs:
// true when argv[i] was one of them (i then points at its value); `error`
// is set when its value is bad.
bool ParseLineFaultOption(int argc, char** argv, int& i, LineFaults& faults, std::string& error);
// Their usage lines.
extern const char* const kLineFaultUsage;

class FaultyLine {
public:
    using Clock = std::chrono::steady_clock;

    void Set(const LineFaults& faults);
    bool Active() const { return m_faults.Any(); }
    // Takes a reply to a request of `command` that arrived at `arrived`
    // (which may be ready to go out already).
    void Queue(std::vector<uint8_t> reply, int command, Clock::time_point arrived);
    // Sends the replies that are due; true when none is left.
    bool SendDue(PtyPair& pty, uint64_t& bytesOut);
    // Replies damaged, cut short, held back by a stall, or late so far.
    int Damaged() const { return m_damaged; }

private:
    struct Pending {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    LineFaults m_faults;
    std::deque<Pending> m_queue;
    Clock::time_point m_lastDue{};
    Clock::time_point m_stallUntil{};
    long m_counted = 0;
    int m_damaged = 0;
};

}  // namespace qrv::emu
