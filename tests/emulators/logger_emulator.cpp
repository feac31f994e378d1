#include "tests/emulators/logger_emulator.h"

#include <algorithm>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace qrv::emu {

uint8_t LoggerChecksum(const uint8_t* bytes, size_t count)
{
    uint8_t c = 0x5A;
    for (size_t i = 0; i < count; ++i)
        c = uint8_t(c ^ bytes[i]);
    return c;
}

void CloseFrame(std::vector<uint8_t>& frame)
{
    frame.push_back(LoggerChecksum(frame.data(), frame.size()));
}

LoggerEmulator::~LoggerEmulator()
{
    Stop();
}

bool LoggerEmulator::Start()
{
    if (!m_pty.Open())
        return false;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void LoggerEmulator::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_pty.Close();
}

void LoggerEmulator::InjectFault(const FaultSpec& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
}

void LoggerEmulator::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void LoggerEmulator::SetLineFaults(const LineFaults& faults)
{
    std::lock_guard lock(m_mutex);
    m_line.Set(faults);
}

int LoggerEmulator::LineFaultsInjected()
{
    std::lock_guard lock(m_mutex);
    return m_line.Damaged();
}

std::vector<std::vector<uint8_t>> LoggerEmulator::Frames()
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

size_t LoggerEmulator::CountFrames(int command)
{
    std::lock_guard lock(m_mutex);
    return size_t(std::count_if(m_log.begin(), m_log.end(),
                                [&](const auto& f) { return command < 0 || f[0] == command; }));
}

void LoggerEmulator::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

bool LoggerEmulator::WaitForFrames(int command, size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] {
        return size_t(std::count_if(m_log.begin(), m_log.end(),
                                    [&](const auto& f) { return command < 0 || f[0] == command; })) >= count;
    });
}

bool LoggerEmulator::WaitLateRepliesSent(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_late.empty(); });
}

void LoggerEmulator::Send(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    m_bytesOut += bytes.size();
    m_pty.WriteMaster(bytes.data(), bytes.size());
}

void LoggerEmulator::Run()
{
    while (!m_stop) {
        {
            std::lock_guard lock(m_mutex);
            const auto now = std::chrono::steady_clock::now();
            for (auto it = m_late.begin(); it != m_late.end();) {
                if (it->due <= now) {
                    Send(it->bytes);
                    it = m_late.erase(it);
                } else {
                    ++it;
                }
            }
            if (m_late.empty())
                m_changed.notify_all();
        }
        int wait = 20;
        {
            std::lock_guard lock(m_mutex);
            uint64_t out = 0;
            if (!m_line.SendDue(m_pty, out))
                wait = 1;
            m_bytesOut += out;
        }
        pollfd fd{m_pty.Master(), POLLIN, 0};
        if (::poll(&fd, 1, wait) > 0 && (fd.revents & POLLIN)) {
            uint8_t buf[256];
            const ssize_t n = ::read(m_pty.Master(), buf, sizeof buf);
            if (n > 0) {
                m_input.insert(m_input.end(), buf, buf + n);
                Consume();
            }
        }
    }
}

void LoggerEmulator::Consume()
{
    // Bytes that start no frame, or a frame whose checksum is wrong, are
    // line noise and are skipped one at a time.
    for (;;) {
        if (m_input.empty())
            return;
        const size_t need = FrameLength(m_input);
        if (need == 0) {
            m_input.erase(m_input.begin());
            continue;
        }
        if (m_input.size() < need)
            return;
        if (LoggerChecksum(m_input.data(), need - 1) != m_input[need - 1]) {
            m_input.erase(m_input.begin());
            continue;
        }
        std::vector<uint8_t> frame(m_input.begin(), m_input.begin() + long(need));
        m_input.erase(m_input.begin(), m_input.begin() + long(need));
        const auto arrived = std::chrono::steady_clock::now();
        m_bytesIn += frame.size();

        std::unique_lock lock(m_mutex);
        m_log.push_back(frame);
        if (m_echo) {
            for (uint8_t b : frame)
                std::printf("%02X ", b);
            std::printf("\n");
            std::fflush(stdout);
        }
        std::vector<uint8_t> reply = Answer(frame);
        auto fault = std::find_if(m_faults.begin(), m_faults.end(),
                                  [&](const FaultSpec& f) { return f.command < 0 || f.command == frame[0]; });
        bool send = true;
        if (fault != m_faults.end()) {
            switch (fault->kind) {
            case Fault::NoReply:
                send = false;
                break;
            case Fault::ShortReply:
                reply.resize(std::min(reply.size(), fault->shortBytes));
                break;
            case Fault::BadChecksum:
                if (!reply.empty())
                    reply.back() = uint8_t(reply.back() ^ 0x5A);
                break;
            case Fault::Noise:
                reply.insert(reply.begin(), {0x00, 0x13, 0x37});
                break;
            case Fault::LateReply:
                m_late.push_back({arrived + std::chrono::milliseconds(fault->lateMs), reply});
                send = false;
                break;
            case Fault::WrongReplyByte:
                if (!reply.empty())
                    reply[0] = frame[0];
                break;
            }
            if (--fault->count <= 0)
                m_faults.erase(fault);
        }
        m_changed.notify_all();
        lock.unlock();
        if (!send)
            continue;
        if (const uint32_t baud = m_baud; baud > 0) {
            // The frame and the reply take their time on the line.
            const auto wire = std::chrono::nanoseconds(uint64_t(frame.size() + reply.size()) * 10'000'000'000ull / baud);
            // Sleep most of the way and wait out the rest awake: a sleep
            // to the moment itself oversleeps on a busy machine.
            const auto due = arrived + wire;
            std::this_thread::sleep_until(due - std::chrono::microseconds(300));
            while (std::chrono::steady_clock::now() < due) {
            }
        }
        std::unique_lock lineLock(m_mutex);
        if (m_line.Active()) {
            // Replies leave in order through the faulty line.
            m_line.Queue(std::move(reply), frame[0], std::chrono::steady_clock::now());
            uint64_t out = 0;
            m_line.SendDue(m_pty, out);
            m_bytesOut += out;
            continue;
        }
        lineLock.unlock();
        Send(reply);
    }
}

}  // namespace qrv::emu
