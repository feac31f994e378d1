#include "tests/emulators/faulty_line.h"

#include "tests/emulators/emulator_options.h"

#include <algorithm>

namespace qrv::emu {

const char* const kLineFaultUsage =
    "  --stall-after N         stall once, at the N-th reply, ...\n"
    "  --stall-seconds S       ... for S seconds, then answer everything sent meanwhile\n"
    "  --truncate-every N      cut every N-th reply short\n"
    "  --corrupt-every N       damage the checksum of every N-th reply\n"
    "  --late-every N          send every N-th reply late ...\n"
    "  --late-ms MS            ... by MS milliseconds (replies behind it wait)\n"
    "  --fault-command BYTE    count only replies to this command byte (decimal)\n"
    "  --faults-after N        begin after N counted replies\n";

bool ParseLineFaultOption(int argc, char** argv, int& i, LineFaults& f, std::string& error)
{
    const std::string a = argv[i];
    struct Option {
        const char* name;
        int* field;
        long low, high, scale;
    } const options[] = {
        {"--stall-after", &f.stallAfter, 1, 1000000, 1},   {"--stall-seconds", &f.stallMs, 0, 600, 1000},
        {"--truncate-every", &f.truncateEvery, 2, 1000000, 1}, {"--corrupt-every", &f.corruptEvery, 2, 1000000, 1},
        {"--late-every", &f.lateEvery, 1, 1000000, 1},      {"--late-ms", &f.lateMs, 0, 600000, 1},
        {"--fault-command", &f.command, 0, 255, 1}, {"--faults-after", &f.startAfter, 0, 1000000, 1},
    };
    for (const Option& o : options) {
        if (a != o.name)
            continue;
        long v = 0;
        if (i + 1 >= argc || !ParseNumber(argv[i + 1], o.low, o.high, v)) {
            error = std::string("bad value for ") + o.name;
            return true;
        }
        ++i;
        *o.field = int(v * o.scale);
        return true;
    }
    return false;
}

void FaultyLine::Set(const LineFaults& faults)
{
    m_faults = faults;
    m_counted = 0;
}

void FaultyLine::Queue(std::vector<uint8_t> reply, int command, Clock::time_point arrived)
{
    Clock::time_point due = std::max(arrived, m_lastDue);
    if (!reply.empty() && (m_faults.command < 0 || m_faults.command == command)) {
        const long n = ++m_counted - m_faults.startAfter;
        const auto every = [n](int k) { return n > 0 && k > 0 && n % k == 0; };
        if (every(m_faults.truncateEvery)) {
            reply.resize(reply.size() / 2);
            ++m_damaged;
        } else if (every(m_faults.corruptEvery)) {
            reply.back() = uint8_t(reply.back() ^ 0xA5);
            ++m_damaged;
        }
        if (every(m_faults.lateEvery)) {
            due = std::max(due, arrived + std::chrono::milliseconds(m_faults.lateMs));
            ++m_damaged;
        }
        if (m_faults.stallAfter > 0 && n == m_faults.stallAfter) {
            m_stallUntil = arrived + std::chrono::milliseconds(m_faults.stallMs);
            ++m_damaged;
        }
    }
    due = std::max(due, m_stallUntil);
    m_lastDue = due;
    m_queue.push_back({due, std::move(reply)});
}

bool FaultyLine::SendDue(PtyPair& pty, uint64_t& bytesOut)
{
    const auto now = Clock::now();
    while (!m_queue.empty() && m_queue.front().due <= now) {
        const std::vector<uint8_t>& bytes = m_queue.front().bytes;
        if (!bytes.empty()) {
            pty.WriteMaster(bytes.data(), bytes.size());
            bytesOut += bytes.size();
        }
        m_queue.pop_front();
    }
    return m_queue.empty();
}

}  // namespace qrv::emu
