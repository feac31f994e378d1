/*
 * Moves one command at a time over a serial port and collects its numbered, checksummed replies
 * without blocking. SendCommand builds a frame and starts a small state machine; each later Poll
 * carries it on until it rests in kLinkPacketReceived or kLinkReset, after which the caller sends
 * again or calls StartReceive for a further packet of the same answer. The port slots below it
 * record when bytes last moved, and the time-outs are measured from that in ticks of a shared
 * clock that advances only when read. Failures go to the event log, which writes to a file in the
 * state folder while debugging is on.
 */
#include "drivers/first-generation/rilo_link.h"

#include "platform/serial/port_names.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrv::rilo {

// ---------------------------------------------------------------------------
// Tick clock

TickClock::TickClock() : m_start(std::chrono::steady_clock::now()) {}

// Reads at 10, 60, 70 and 400 ms fall in periods 0, 1, 1 and 8 and return 0, 1, 1 and 2. A long
// gap between reads therefore adds a single tick, so a program that was held up does not find its
// time-outs expired at once.
uint32_t TickClock::Now()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    // Multiplying by 0.02 divides by 50, and the cast drops the fraction to give the number of the
    // period.
    const int64_t period = int64_t(double(ms) * 0.02);
    if (period != m_lastPeriod) {
        m_lastPeriod = period;
        ++m_ticks;
    }
    return m_ticks;
}

// ---------------------------------------------------------------------------
// State folder and event log

std::filesystem::path StateFolder()
{
    std::filesystem::path base;
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative path is ignored, here and for HOME, since it would make the folder depend on the
    // current directory.
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::filesystem::path(home) / ".local" / "state";
    }
    const std::filesystem::path folder = base / "QRV";
    std::error_code ec;
    // The parents get default permissions and only the last folder is made with 0700. The results
    // of both calls are ignored because an existing folder is fine; the is_directory test below
    // decides.
    std::filesystem::create_directories(base, ec);
    ::mkdir(folder.c_str(), 0700);
    if (!std::filesystem::is_directory(folder, ec))
        return {};
    return folder;
}

int OpenStateFile(const char* name, bool append)
{
    const std::filesystem::path folder = StateFolder();
    if (folder.empty())
        return -1;
    const std::filesystem::path path = folder / name;
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from hanging on a
    // fifo without a reader. Non-blocking mode is taken off again once the file has proved to be a
    // regular one. Nothing is truncated here.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (append)
        flags |= O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        return -1;
    // Only a plain file is written: a fifo or device put in its place is refused.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

EventLog::~EventLog()
{
    if (m_file)
        std::fclose(m_file);
}

void EventLog::SetDebug(bool on)
{
    // Repeating the current mode does nothing, so the enabled and disabled lines appear only on a
    // real change.
    if (on == m_debug)
        return;
    if (on) {
        m_debug = true;
        Write("Debugging enabled");
    } else {
        // Written before the file is closed, since Write would open it again.
        Write("Debugging disabled");
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
        m_debug = false;
    }
}

void EventLog::Log(const std::string& message)
{
    if (m_debug)
        Write(message);
}

void EventLog::Logf(const char* format, ...)
{
    // Leaves before any formatting is done, so disabled logging costs little. Longer texts are cut
    // at 511 characters by the buffer.
    if (!m_debug)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Write(text);
}

// Does not look at the debug mode itself; the callers do. The file is opened at the first message,
// and if that fails the message is dropped and the next one tries again.
void EventLog::Write(const std::string& message)
{
    if (!m_file) {
        const int fd = OpenStateFile("Eventlog.txt", true);
        if (fd < 0)
            return;
        // From here the stream owns the descriptor and fclose closes both; only when fdopen fails
        // must fd be closed by hand.
        m_file = ::fdopen(fd, "a");
        if (!m_file) {
            ::close(fd);
            return;
        }
        std::fputc('\n', m_file);
        std::fputs(std::string(79, '*').c_str(), m_file);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[64] = "";
    ::asctime_r(&local, date);
    // asctime_r ends its text with a newline, which would split the entry over two lines.
    if (char* nl = std::strchr(date, '\n'))
        *nl = ' ';
    // The line break comes before the entry, so the file ends without one. Reading the clock for
    // the stamp can itself advance the tick count.
    std::fprintf(m_file, "\n[%6u] %s ", m_clock.Now(), date);
    std::fputs(message.c_str(), m_file);
    // Flushed after every entry so that the log is complete up to the last message if the process
    // dies.
    std::fflush(m_file);
}

// ---------------------------------------------------------------------------
// Port slots

PortTable::~PortTable()
{
    for (int i = 1; i <= kPortSlots; ++i)
        Close(i);
}

uint32_t PortTable::ClampBaudRate(uint32_t baud)
{
    // Rates from 110 to 56800 pass unchanged, standard or not; above that only three exact values
    // do. So 50 becomes 110, 115200 stays and 100000 becomes 56800.
    if (baud < 110)
        return 110;
    if (baud <= 56800 || baud == 115200 || baud == 128000 || baud == 256000)
        return baud;
    return 56800;
}

int PortTable::ClampDataBits(int bits)
{
    return bits < 5 ? 5 : bits > 8 ? 8 : bits;
}

serial::Parity PortTable::ParityFromLetter(char letter)
{
    // Mark parity ('M') has no form in the port layer; nothing opens a port with it.
    switch (letter) {
    case 'E': case 'e': return serial::Parity::Even;
    case 'O': case 'o': return serial::Parity::Odd;
    default: return serial::Parity::None;
    }
}

int PortTable::ClampStopBits(int bits)
{
    return bits == 2 ? 2 : 1;
}

// Slots are numbered from 1, the array from 0. Null covers both a number out of range and a slot
// without an open port, which is what makes the other methods harmless on a closed slot.
PortTable::Slot* PortTable::Get(int slot)
{
    if (slot < 1 || slot > kPortSlots || !m_slots[slot - 1].port)
        return nullptr;
    return &m_slots[slot - 1];
}

bool PortTable::InUse(int slot) const
{
    return slot >= 1 && slot <= kPortSlots && m_slots[slot - 1].port != nullptr;
}

void PortTable::ApplyLineControl(Slot& s)
{
    s.port->SetDtr(true);
    s.port->SetRts(true);
}

int PortTable::Open(int port, int queueSize, uint32_t baudRate, int dataBits, char parity, int stopBits)
{
    if (port < 1 || port > kPortSlots || InUse(port))
        return 0;
    const std::string path = serial::DevicePathForPort(port);
    if (path.empty())
        return 0;
    // Kept in a local until every step has succeeded: an early return destroys the device and
    // leaves the slot free.
    auto device = std::make_unique<serial::SerialPort>();
    if (device->Open(path) != 0)
        return 0;
    if (queueSize <= 6)
        return 0;  // the device closes as it goes
    serial::Timeouts immediate;
    immediate.readInterval = serial::kMaxTimeout;
    immediate.writeTotalConstant = 1000;
    serial::LineSettings line;
    line.baudRate = ClampBaudRate(baudRate);
    line.dataBits = ClampDataBits(dataBits);
    line.parity = ParityFromLetter(parity);
    line.stopBits = ClampStopBits(stopBits);
    if (!device->SetTimeouts(immediate) || !device->SetLineSettings(line))
        return 0;
    Slot& s = m_slots[port - 1];
    s.port = std::move(device);
    // Kept so that Reset can apply the same settings again.
    s.current = line;
    s.queueSize = queueSize;
    // Silence is counted from the opening, not from tick 0.
    s.lastWrite = s.lastActivity = m_clock.Now();
    s.lastWaiting = 0;
    ApplyLineControl(s);
    return port;
}

size_t PortTable::Read(int slot, uint8_t* buffer, size_t n)
{
    Slot* s = Get(slot);
    if (!s || n == 0)
        return 0;
    const size_t waiting = size_t(std::max(0L, s->port->BytesWaiting()));
    // Never asks for more than is already waiting, so the read has no reason to wait for further
    // bytes.
    const size_t want = std::min(n, waiting);
    if (want == 0)
        return 0;
    size_t got = 0;
    if (!s->port->Read(buffer, want, got))
        return 0;
    // Lowers the mark by what was taken. With 10 bytes waiting and 1 read it becomes 9, so a tenth
    // byte at the next look counts as new activity; left at 10, it would go unnoticed.
    s->lastWaiting = waiting - got;
    return got;
}

bool PortTable::Write(int slot, const uint8_t* bytes, size_t n)
{
    Slot* s = Get(slot);
    if (!s)
        return false;
    // Sending counts as activity, so the response time-out runs from the moment the command goes
    // out. A partial write is reported as failure.
    s->lastWrite = s->lastActivity = m_clock.Now();
    size_t written = 0;
    return s->port->Write(bytes, n, written) && written == n;
}

size_t PortTable::BytesWaiting(int slot)
{
    Slot* s = Get(slot);
    if (!s)
        return 0;
    const size_t waiting = size_t(std::max(0L, s->port->BytesWaiting()));
    if (waiting > s->lastWaiting)
        s->lastActivity = m_clock.Now();
    s->lastWaiting = waiting;
    return waiting;
}

bool PortTable::LineErrors(int slot)
{
    Slot* s = Get(slot);
    if (!s)
        return false;
    const serial::LineErrors e = s->port->ClearErrors();
    return e.overrun || e.parity || e.framing || e.bufferOverrun;
}

uint32_t PortTable::TicksSinceActivity(int slot)
{
    Slot* s = Get(slot);
    if (!s)
        return 0;
    // Unsigned subtraction stays right when the tick counter wraps past its maximum.
    return m_clock.Now() - s->lastActivity;
}

void PortTable::Reset(int slot)
{
    Slot* s = Get(slot);
    if (!s)
        return;
    s->port->Purge(true, true);
    // The queue was just emptied, so the first byte that follows must count as activity.
    s->lastWaiting = 0;
    ApplyLineControl(*s);
    s->port->SetLineSettings(s->current);
}

void PortTable::Close(int slot)
{
    Slot* s = Get(slot);
    if (!s)
        return;
    // The control lines are dropped while the port is still open; destroying the object afterwards
    // is what marks the slot as free.
    s->port->SetRts(false);
    s->port->SetDtr(false);
    s->port->Close();  // puts the settings found at opening back
    s->port.reset();
}

// ---------------------------------------------------------------------------
// Data link

uint8_t Checksum(const uint8_t* bytes, size_t n)
{
    // Running the sum over a block that includes its own checksum byte gives 0, because a value
    // XORed with itself cancels out. GetFrame tests replies that way.
    uint8_t x = 0x5A;
    for (size_t i = 0; i < n; ++i)
        x ^= bytes[i];
    return x;
}

DataLink::~DataLink()
{
    if (m_link)
        Close(m_link.get());
}

// The returned link stays owned by this object and is valid until Close. Null means that a link is
// already open or the port could not be opened. responseTimeout is in clock ticks, so 25 is at
// least about 1.2 seconds.
RiloLink* DataLink::Open(int port, uint32_t responseTimeout)
{
    if (m_open || port < 1 || port > kPortSlots)
        return nullptr;
    const int slot = m_ports.Open(port, 1024, 9600, 8, 'N', 1);
    if (slot == 0)
        return nullptr;
    m_link = std::make_unique<RiloLink>();
    m_link->portSlot = int16_t(slot);
    m_link->retryLimit = 12;
    m_link->responseTimeout = responseTimeout;
    m_open = true;
    return m_link.get();
}

void DataLink::Close(RiloLink* link)
{
    // The pointer must be the one Open gave; any other is ignored. The port is closed first
    // because portSlot lives in the object that reset frees.
    if (!m_open || !link || link != m_link.get())
        return;
    m_open = false;
    m_ports.Close(link->portSlot);
    m_link.reset();
}

void DataLink::BuildFrame(RiloLink& link, int command, uint16_t value, uint8_t byte)
{
    // Advances here only, so a retry sends the same frame under the same number. The sequence runs
    // 1, 2, 3, 0 on a new link.
    link.sendSequence = uint8_t((link.sendSequence + 1) % 4);
    // Bit 7 is always set, bits 2 to 4 hold the command and bits 0 and 1 the sequence. On a new
    // link, command 1 with value 0x1234 and byte 0 gives 85 34 12 00 and checksum F9.
    link.frame[0] = uint8_t(0x80 | ((command & 7) << 2) | link.sendSequence);
    link.frame[1] = uint8_t(value & 0xFF);
    link.frame[2] = uint8_t(value >> 8);
    link.frame[3] = byte;
    link.frame[4] = Checksum(link.frame, 4);
    link.frameLength = 5;
}

void DataLink::SendCommand(RiloLink* link, int command, uint16_t value, uint8_t byte)
{
    BuildFrame(*link, command, value, byte);
    link->linkState = kLinkSend;
    link->tryCount = 0;
    // Marks the exchange as repeatable: after an error the frame is sent again instead of the link
    // being reset.
    link->recovery = 1;
    Run(*link);
}

// Waits for the next packet of an answer without sending anything. The sequence numbers and the
// last frame are kept, as the new packet is checked against them, so a SendCommand must have gone
// before. With recovery off, an error ends in a reset because the frame is not repeated.
void DataLink::StartReceive(RiloLink* link)
{
    link->frameState = 1;
    link->linkState = kLinkReceive;
    link->recovery = 0;
    Run(*link);
}

int16_t DataLink::Poll(RiloLink* link)
{
    Run(*link);
    return link->linkState;
}

// Keeps stepping while the state changes, so sending and the first look for a reply happen in one
// call. A step that leaves the state alone has to wait for the line or the clock, and the next
// Poll continues it. The two final states match no case and stay until a new command or receive.
void DataLink::Run(RiloLink& link)
{
    for (;;) {
        const int16_t before = link.linkState;
        switch (before) {
        case kLinkSend: SendFrame(link); break;
        case kLinkReceive: Receive(link); break;
        case kLinkWaitSilence: WaitSilence(link); break;
        case kLinkDrainAndReset: DrainAndReset(link); break;
        default: return;
        }
        if (link.linkState == before)
            return;
    }
}

void DataLink::ReadAway(RiloLink& link)
{
    uint8_t junk[256];
    while (m_ports.BytesWaiting(link.portSlot) > 0) {
        // Ends the loop when bytes are reported but cannot be read, which would otherwise spin
        // forever.
        if (m_ports.Read(link.portSlot, junk, sizeof junk) == 0)
            break;
    }
}

void DataLink::SendFrame(RiloLink& link)
{
    // The count is compared before it is raised: with a limit of 12, the values 0 to 12 pass, 13
    // rounds in all, and the next one gives up. A round that only clears old input counts too.
    if (link.tryCount++ > link.retryLimit) {
        link.silenceDeadline = m_clock.Now() + 5;
        link.linkState = kLinkDrainAndReset;
        return;
    }
    // Leftover bytes would be taken for the reply to this frame. The state stays kLinkSend, so the
    // frame goes out at a later poll once the input is empty.
    if (m_ports.BytesWaiting(link.portSlot) > 0) {
        ReadAway(link);
        return;
    }
    link.frameState = 1;
    m_ports.Write(link.portSlot, link.frame, link.frameLength);
    // Replies to each command are numbered from 0 again, also after a retry.
    link.receiveSequence = 0;
    link.linkState = kLinkReceive;
}

void DataLink::Receive(RiloLink& link)
{
    switch (GetFrame(link)) {
    case 1:
        link.tryCount = 0;
        link.linkState = kLinkPacketReceived;
        break;
    // Nothing arrived, so the line is already quiet and the frame can be repeated at once.
    case 2:
        if (link.recovery) {
            m_log.Log("WARNING: datalink dp_SH2: ERROR zonder recovery");
            link.linkState = kLinkSend;
        } else {
            m_log.Log("WARNING: datalink dp_SH2: error in dump rx sequence");
            link.linkState = kLinkDrainAndReset;
        }
        break;
    // Something arrived but was wrong. The rest of that packet may still be coming, so the line
    // has to fall silent before anything is sent again.
    case 3:
        link.silenceDeadline = m_clock.Now() + 5;
        if (link.recovery) {
            m_log.Log("WARNING: datalink dp_SH2 :ERROR met recovery");
            link.linkState = kLinkWaitSilence;
        } else {
            m_log.Log("WARNING: datalink dp_SH2: error in dump rx sequence");
            link.linkState = kLinkDrainAndReset;
        }
        break;
    default:
        break;
    }
}

bool DataLink::CheckReplyByte(RiloLink& link, uint8_t reply)
{
    // The low four bits of a reply repeat those of the command: its sequence and the lower two
    // command bits. A late answer to the previous frame therefore fails here.
    if ((reply & 0x0F) != (link.frame[0] & 0x0F)) {
        m_log.Log("WARNING: datalink dp_CheckReplyByte Geen REPLY byte");
        return false;
    }
    // Counts the bytes after the reply byte, checksum included: 9 for a data packet, which fills
    // reply exactly, and 2 for a status packet.
    link.packetLength = (reply & 0x80) ? 9 : 2;
    link.reply[0] = reply;
    return true;
}

// Returns 0 while the packet is incomplete, 1 when it is accepted, 2 when no reply came and 3 when
// something was wrong. frameState 1 waits for the reply byte and 2 for the rest; both can be
// passed in a single call.
int DataLink::GetFrame(RiloLink& link)
{
    size_t waiting = m_ports.BytesWaiting(link.portSlot);
    if (m_ports.LineErrors(link.portSlot)) {
        m_log.Log("WARNING: datalink dp_GetFrame comport status error");
        return 3;
    }
    if (link.frameState == 1) {
        if (waiting == 0) {
            const uint32_t quiet = m_ports.TicksSinceActivity(link.portSlot);
            if (quiet > link.responseTimeout) {
                m_log.Logf("WARNING: datalink dp_GetFrame no response for %u ticks", quiet);
                return 2;
            }
            return 0;
        }
        uint8_t reply = 0;
        if (m_ports.Read(link.portSlot, &reply, 1) != 1)
            return 0;
        if (!CheckReplyByte(link, reply)) {
            m_log.Log("WARNING: datalink dp_GetFrame illegal replybyte");
            return 3;
        }
        link.frameState = 2;
        // waiting was counted before the reply byte was taken out.
        --waiting;
    }
    if (link.frameState == 2) {
        if (waiting < link.packetLength) {
            // New bytes restart this time, so it limits the gap between arrivals and not the
            // length of the whole packet.
            if (m_ports.TicksSinceActivity(link.portSlot) > link.responseTimeout) {
                m_log.Log("WARNING: datalink dp_GetFrame character time out (packettime) passed");
                return 3;
            }
            return 0;
        }
        if (m_ports.Read(link.portSlot, link.reply + 1, link.packetLength) != link.packetLength)
            return 3;
        if (Checksum(link.reply, size_t(link.packetLength) + 1) != 0) {
            m_log.Log("WARNING: datalink dp_GetFrame checksum error");
            return 3;
        }
        // Bits 4 to 6 number the packets of an answer from 0 to 7 and around again, which reveals
        // a lost or repeated one.
        if (((link.reply[0] >> 4) & 7) != link.receiveSequence) {
            m_log.Log("WARNING: datalink dp_GetFrame unexpected sequence number");
            return 3;
        }
        link.receiveSequence = uint8_t((link.receiveSequence + 1) % 8);
        // The checksum byte is left out, so a data packet adds 8 and a status packet 1; the 8-bit
        // total wraps at 256.
        link.dataReceived = uint8_t(link.dataReceived + link.packetLength - 1);
        // Bit 4 of the frame is the top bit of the command number: commands 4 to 7 expect a status
        // packet, 0 to 3 a data packet.
        const bool writeCommand = (link.frame[0] & 0x10) != 0;
        const bool dataPacket = (link.reply[0] & 0x80) != 0;
        if (writeCommand && dataPacket) {
            m_log.Log("WARNING: datalink dp_GetFrame received data (expecting statuspacket)");
            return 3;
        }
        if (!writeCommand && !dataPacket) {
            m_log.Log("WARNING: datalink dp_GetFrame received statuspacket (expecting datapacket)");
            return 3;
        }
        return 1;
    }
    link.frameState = 1;
    return 0;
}

bool DataLink::QuietPastDeadline(RiloLink& link)
{
    uint8_t byte;
    while (m_ports.BytesWaiting(link.portSlot) > 0) {
        if (m_ports.Read(link.portSlot, &byte, 1) == 0)
            break;
        // Each byte read puts the end of the wait 5 ticks ahead. The test below is strict, so with
        // a deadline of 105 the line counts as quiet from tick 106.
        link.silenceDeadline = m_clock.Now() + 5;
    }
    return m_clock.Now() > link.silenceDeadline;
}

void DataLink::WaitSilence(RiloLink& link)
{
    // tryCount is left alone, so rounds that pass through here still use up the retry limit.
    if (QuietPastDeadline(link))
        link.linkState = kLinkSend;
}

void DataLink::DrainAndReset(RiloLink& link)
{
    // The port is reset only after the line is quiet, so the tail of a broken packet does not land
    // in the emptied queue. kLinkReset then tells the caller that the exchange has failed.
    if (QuietPastDeadline(link)) {
        m_ports.Reset(link.portSlot);
        link.tryCount = 0;
        link.linkState = kLinkReset;
    }
}

}  // namespace qrv::rilo
