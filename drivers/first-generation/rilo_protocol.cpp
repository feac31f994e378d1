/*
 * Drives the exchange with the logger as a set of step machines that share one link, one memory
 * image and one failure counter. DoComm picks an activity, hands it link events and acts on its
 * result: 2 keeps it current while an answer is awaited, 1 releases the link for a new selection,
 * 0 reports a failure. The header download fills the image first and then enables the data
 * download, which relies on the series table read before it. Writes are turned into a list of
 * single-byte items that are sent one at a time and copied into the image once confirmed. Open
 * must succeed before any of this runs.
 */
#include "drivers/first-generation/rilo_protocol.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace qrv::rilo {

namespace {

// BCD years below 0x90 belong to the next century.
int CenturyYear(uint8_t bcdYear)
{
    // BCD keeps numeric order, so adding 0x100 is enough for comparing: 0x05 becomes 0x105 and
    // sorts after 0x99. The result is a sort key, not a year.
    return bcdYear < 0x90 ? 0x100 + bcdYear : bcdYear;
}

}  // namespace

// The addresses run on without gaps from 0 to 184, but the image does not: address 88 lands at
// 100, 89 at 101 and 161 at 229, because the texts have room for more behind them.
long ImageOffsetOfConfig(int address)
{
    if (address >= 0 && address <= 12)
        return long(image::kConfig) + address;
    if (address >= 13 && address <= 88)
        return long(image::kLimits) + (address - 13);
    if (address >= 89 && address <= 160)
        return long(image::kUserText) + (address - 89);
    if (address >= 161 && address <= 184)
        return long(image::kDescription) + (address - 161);
    return -1;
}

int FirstSlotOfSeries(const LoggerImage& im, uint16_t series)
{
    int best = -1;
    for (int k = 0; k < kSeriesSlots; ++k) {
        if (im.SeriesNumber(k) != series)
            continue;
        if (best < 0) {
            best = k;
            continue;
        }
        const size_t a = im.Slot(k), b = im.Slot(best);
        // year, month, day, then hours, minutes, seconds
        const int ka[6] = {CenturyYear(im.At(a + 2)), im.At(a + 1), im.At(a + 0), im.At(a + 3), im.At(a + 4), im.At(a + 5)};
        const int kb[6] = {CenturyYear(im.At(b + 2)), im.At(b + 1), im.At(b + 0), im.At(b + 3), im.At(b + 4), im.At(b + 5)};
        // The comparison is strict, so with equal start times the slot found earlier, which has
        // the lower index, stays.
        if (std::lexicographical_compare(ka, ka + 6, kb, kb + 6))
            best = k;
    }
    return best;
}

RiloProtocol::RiloProtocol(TickClock& clock, EventLog& log, PortTable& ports)
    : m_clock(clock), m_log(log), m_ports(ports), m_dataLink(clock, log, ports)
{
}

// Goes straight to the link without StopLive, so no dispatcher pass runs and no stop command is
// sent during destruction.
RiloProtocol::~RiloProtocol()
{
    if (m_link)
        m_dataLink.Close(m_link);
}

// Puts the step machines back to their start. The image and the stored write requests are not
// touched; Open clears the image and the user request itself.
void RiloProtocol::ResetActivities()
{
    m_active = 0;
    m_pending = 0;
    m_current = 0;
    m_failures = 0;
    m_headerStep = 0;
    m_transfer = Transfer{};
    m_data = DataState{};
    m_dataStartSlot = -1;
    m_dataFailed = false;
    m_liveStep = 0;
    m_stopRequested = false;
    m_liveValid = false;
    m_writeItems.clear();
    m_writeIndex = 0;
    m_writeAwaiting = false;
}

bool RiloProtocol::Open(int port, int deviceType, uint32_t responseTimeout)
{
    // An open link is closed first, as m_link is overwritten below.
    if (m_link)
        Close();
    m_image = LoggerImage{};
    m_userRequest = UserWriteRequest{};
    ResetActivities();
    m_deviceType = deviceType == 1 ? 1 : 0;
    m_link = m_dataLink.Open(port, responseTimeout);
    if (!m_link)
        return false;
    // The header bit is set after the link exists; a failed open therefore leaves no activity to
    // run.
    m_active = kActHeader;
    return true;
}

void RiloProtocol::Close()
{
    if (!m_link)
        return;
    // StopLive sends through m_link and needs the dispatcher, so it has to come before the link is
    // closed. Activities that have not ended when its wait is over are dropped by the clearing
    // below.
    StopLive();
    m_dataLink.Close(m_link);
    m_link = nullptr;
    m_active = 0;
    m_pending = 0;
    m_current = 0;
}

int RiloProtocol::PendingWrites() const
{
    // Requests are bits, so asking twice for the same write before it starts counts once.
    return std::popcount(unsigned(m_pending & (kActUserWrite | kActFactoryWrite | kActRestartClock | kActClearSeries |
                                               kActUploadPrinter)));
}

// The last argument is a byte count for the read commands 0, 1 and 2 and the value to store for
// commands 4, 5 and 6.
void RiloProtocol::Send(int command, uint16_t value, uint8_t byte)
{
    if (!m_link || command < 0 || command > 7) {
        m_log.Log("ERROR: pxprot px_Send : Illegal command or module not initialised.");
        return;
    }
    m_dataLink.SendCommand(m_link, command, value, byte);
}

// ---------------------------------------------------------------------------
// Dispatcher

void RiloProtocol::DoComm()
{
    // A nested call returns at once, since the activity under way has not yet settled its step or
    // m_current.
    if (m_busy)
        return;
    m_busy = true;
    // Three passes at most bound the time spent in one call; the work goes on in the next one.
    for (int pass = 0; m_link && pass < 3; ++pass) {
        int event;
        if (m_current) {
            event = m_dataLink.Poll(m_link);
        } else {
            m_current = SelectActivity();
            if (!m_current)
                break;
            // A newly chosen activity has no link event yet. Idle lets its send step run at once,
            // without a poll.
            event = kEventIdle;
        }
        if (event != kEventPacket && event != kEventReset && event != kEventIdle)
            break;  // the link is still busy
        const int result = CallActivity(m_current, event);
        if (result == 2)
            continue;
        if (result == 0) {
            m_log.Log("WARNING: pxprot px_DoComm : Unable to read information from the datalogger");
            // Step 0 of the header download wipes the image. It is therefore restarted after a
            // failure just while the fatal code is unread; later failures keep what has been read.
            if (!m_image.At(image::kFatalRead)) {
                m_active |= kActHeader;
                m_headerStep = 0;
            }
        }
        m_current = 0;
    }
    m_busy = false;
}

int RiloProtocol::SelectActivity()
{
    // A started write comes before everything else, so it also resumes first after a failed
    // attempt.
    for (uint16_t write : kWriteActivities)
        if (m_active & write)
            return write;
    // The first pending write starts at the next selection.
    for (uint16_t write : kWriteActivities)
        if (m_pending & write) {
            m_pending &= uint16_t(~write);
            m_active |= write;
            // Clears the 1000 of an earlier write, which would otherwise look like the completion
            // of this one.
            m_image.SetWord(image::kWriteProgress, 0);
            // One write is started at a time because they all share m_writeItems and m_writeIndex.
            // If nothing else is active this call returns 0, and the write begins in the next
            // DoComm.
            break;
        }
    // Live readings rank above both downloads, which are not selected until the live bit is
    // cleared. Writes can still slip in between two live requests.
    if (m_active & kActLive)
        return kActLive;
    if (m_active & kActHeader)
        return kActHeader;
    if (m_active & kActData)
        return kActData;
    return 0;
}

int RiloProtocol::CallActivity(int activity, int event)
{
    switch (activity) {
    case kActHeader: return DownloadHeaders(event);
    case kActData: return DownloadData(event);
    case kActLive: return RealTimeUpdate(event);
    case kActUserWrite: return WriteUserSettings(event);
    case kActFactoryWrite:
    case kActRestartClock:
    case kActClearSeries:
    case kActUploadPrinter: return RunWrite(event, uint16_t(activity));
    default: return 1;
    }
}

// ---------------------------------------------------------------------------
// Header download

void RiloProtocol::SetHeaderProgress()
{
    const int slot = m_image.At(image::kHeaderSlot);
    // Eight slots of 21 steps make 168, scaled to thousandths: slot 3 at step 14 gives (63 + 14) *
    // 1000 / 168 = 458.
    m_image.SetWord(image::kHeaderProgress, uint16_t((slot * 21 + m_headerStep) * 1000 / 168));
}

int RiloProtocol::HeaderSend(int step, int command, uint16_t value, uint8_t count)
{
    m_transfer.sendStep = step;
    // Packets carry 8 bytes, rounded up: 13 bytes need 2 packets and 172 need 22, which fill 176
    // of the buffer's 256 bytes.
    m_transfer.packets = (count + 7) / 8;
    m_transfer.received = 0;
    // The step after a send step is its first receive step; sendStep keeps the way back for a
    // retry.
    m_headerStep = step + 1;
    Send(command, value, count);
    return 2;
}

// Steps back to the request so that it is sent again in full. Six failures in a row are retried
// and the seventh gives 0; a good packet sets the count back to zero.
int RiloProtocol::DownloadFailure(int sendStep, int& step)
{
    ++m_failures;
    step = sendStep;
    return m_failures <= 6 ? 1 : 0;
}

int RiloProtocol::HeaderReceive(int event, int firstStep, int lastStep)
{
    if (event == kEventReset)
        return DownloadFailure(m_transfer.sendStep, m_headerStep);
    if (event != kEventPacket)
        return 2;
    m_failures = 0;
    const uint8_t* reply = m_dataLink.GetReply(m_link);
    // The payload starts at reply byte 1. The last packet is copied whole even if fewer bytes were
    // asked for, which the rounding above allows for.
    std::memcpy(m_transfer.buffer.data() + size_t(m_transfer.received) * 8, reply + 1, 8);
    ++m_transfer.received;
    if (m_transfer.received < m_transfer.packets) {
        // The receive steps of a request are handled alike and serve the progress display: after
        // 11 of 22 packets, steps 4 to 8 give 4 + 11 * 5 / 22 = 6.
        m_headerStep = firstStep + m_transfer.received * (lastStep - firstStep + 1) / m_transfer.packets;
        m_dataLink.StartReceive(m_link);
        return 2;
    }
    HeaderAnswer(m_transfer.sendStep);
    // The answer is complete here, so giving up the link lets a write or live readings run before
    // the next header request without disturbing the shared buffer.
    return 1;
}

void RiloProtocol::CheckCalibration()
{
    static const int kDefaults[5] = {52, 980, 1940, 2900, 3777};
    for (int s = 0; s < 6; ++s) {
        int previous = 0;
        bool valid = true;
        for (int i = 0; i < 5; ++i) {
            int p = m_image.Calibration(s, i);
            // The first point must lie in 1 to 200, and later ones must rise strictly.
            const bool ok = i == 0 ? (p >= 1 && p <= 200) : p > previous;
            if (!ok) {
                valid = false;
                // The default replaces just the local copy, so one bad point does not spoil the
                // check of those after it. With 52, 900, 800, 2900, 3777 the 800 fails, and 2900
                // is then compared with 1940 and passes.
                p = kDefaults[i];
            }
            previous = p;
        }
        if (!valid)
            m_log.Logf("WARNING: pxprot px_DownLoadHeaders : calibration table of sensor %d looks invalid; "
                       "the logger is left as it is.",
                       s + 1);
    }
}

// Unpacks a finished answer, chosen by the step that asked for it, and sets the step that follows.
void RiloProtocol::HeaderAnswer(int sendStep)
{
    const uint8_t* b = m_transfer.buffer.data();
    switch (sendStep) {
    case 0:
        std::memcpy(&m_image.At(image::kConfig), b, 13);
        m_headerStep = 3;
        break;
    case 3:
        // The 172 bytes split into 76, 72 and 24. The first part also fills the limit times and
        // the calibration table, ending right before the user text at 101.
        std::memcpy(&m_image.At(image::kLimits), b, 76);
        std::memcpy(&m_image.At(image::kUserText), b + 76, 72);
        m_image.At(image::kUserText + 72) = 0;
        std::memcpy(&m_image.At(image::kDescription), b + 148, 24);
        m_image.At(image::kDescription + 24) = 0;
        CheckCalibration();
        m_headerStep = 9;
        break;
    case 9:
        // The answer starts with the seconds while the image starts with the day; byte 3 is
        // skipped. The masks remove the bits above the BCD digits.
        m_image.At(image::kClock + 0) = b[4] & 0x3F;  // day
        m_image.At(image::kClock + 1) = b[5] & 0x3F;  // month
        m_image.At(image::kClock + 2) = b[6];         // year
        m_image.At(image::kClock + 3) = b[2] & 0x3F;  // hours
        m_image.At(image::kClock + 4) = b[1] & 0x7F;  // minutes
        m_image.At(image::kClock + 5) = b[0] & 0x7F;  // seconds
        m_headerStep = 11;
        break;
    case 11:
        m_image.At(image::kFatalCode) = b[0];
        // Set even when the code is zero: it records that the code was read, and from then on
        // DoComm does not restart the header download.
        m_image.At(image::kFatalRead) = 1;
        // A block size below 0x4000 makes half at most 8191, so the highest header address, 7 *
        // 8191 + 672 = 58009, fits the 16-bit value.
        if (b[0] != 0 || m_image.BlockSize() >= 0x4000) {
            m_log.Log("ERROR: pxprot.dll px_DownLoadHeaders : Logger has a fatal error or memory blocksize in invalid");
            // The settings and the fatal error are read: they can be handed
            // out (from 110 on), while the series never complete.
            m_image.SetWord(image::kHeaderProgress, 110);
            m_active &= uint16_t(~kActHeader);
            m_headerStep = 0;
            break;
        }
        m_image.At(image::kHeaderSlot) = 0;
        m_headerStep = 13;
        break;
    case 13: {
        const int k = m_image.At(image::kHeaderSlot);
        const size_t s = m_image.Slot(k);
        std::memcpy(&m_image.At(s + image::kSlotDate), b, 13);
        // The count is not part of the answer but derived from the sensor bits: 0x15 gives 3. It
        // takes one image byte, so answer byte 13 and those after it land one place higher.
        m_image.At(s + image::kSlotSensorCount) = uint8_t(std::popcount(unsigned(b[12] & 0x3F)));
        std::memcpy(&m_image.At(s + image::kSlotLimitCount), b + 13, 65);
        std::memcpy(&m_image.At(s + image::kSlotDescription), b + 80, 24);
        m_image.At(s + image::kSlotDescription + 24) = 0;
        std::memcpy(&m_image.At(s + image::kSlotMaxima), b + 104, 12);
        // Answer bytes 78 and 79 sit between the limit counters and the description, but the image
        // keeps them at the slot's end.
        m_image.At(s + image::kSlotXor) = b[78];
        m_image.At(s + image::kSlotStatus) = b[79];
        if (k < kSeriesSlots - 1) {
            m_image.At(image::kHeaderSlot) = uint8_t(k + 1);
            m_headerStep = 13;
        } else {
            m_active &= uint16_t(~kActHeader);
            m_headerStep = 0;
            m_image.SetWord(image::kHeaderProgress, 1000);
            // The data download is enabled after the last slot header, because it needs the series
            // numbers and sizes of all eight slots.
            m_active |= kActData;
            m_data = DataState{};
        }
        break;
    }
    default:
        break;
    }
}

int RiloProtocol::DownloadHeaders(int event)
{
    SetHeaderProgress();
    // Zero until the configuration bytes are in, which is why it is used no earlier than step 13.
    const uint16_t half = uint16_t(m_image.BlockSize() / 2);
    switch (m_headerStep) {
    case 0: {
        // This also zeroes the slot counter, both progress words and kFatalRead, so a new attempt
        // begins at slot 0 and may itself be restarted.
        m_image = LoggerImage{};
        m_failures = 0;
        m_data = DataState{};
        m_dataStartSlot = -1;
        m_dataFailed = false;
        return HeaderSend(0, 1, 0, 13);
    }
    case 1: case 2: return HeaderReceive(event, 1, 2);
    // Covers addresses 13 to 184, the rest of the range ImageOffsetOfConfig maps.
    case 3: return HeaderSend(3, 1, 13, 172);
    case 4: case 5: case 6: case 7: case 8: return HeaderReceive(event, 4, 8);
    case 9: return HeaderSend(9, 2, 0, 7);
    case 10: return HeaderReceive(event, 10, 10);
    case 11: return HeaderSend(11, 0, 32, 1);
    case 12: return HeaderReceive(event, 12, 12);
    case 13: {
        const int k = m_image.At(image::kHeaderSlot);
        // Slot headers lie half a block apart: with a half of 4096, slot 2 starts at 8192 + 672 =
        // 8864.
        return HeaderSend(13, 1, uint16_t(k * half + 672), 116);
    }
    default:
        if (m_headerStep >= 14 && m_headerStep <= 21)
            return HeaderReceive(event, 14, 21);
        m_headerStep = 0;
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Data download

int RiloProtocol::DownloadData(int event)
{
    DataState& d = m_data;
    const uint32_t half = m_image.BlockSize() / 2;
    switch (d.step) {
    case 0: {
        uint16_t highest = 0;
        for (int k = 0; k < kSeriesSlots; ++k)
            highest = std::max(highest, m_image.SeriesNumber(k));
        // The series with the highest number is fetched first, from its earliest slot. A highest
        // number of 0 means there is no series, and the download ends.
        const int start = highest ? FirstSlotOfSeries(m_image, highest) : -1;
        if (start < 0) {
            m_active &= uint16_t(~kActData);
            return 1;
        }
        m_dataStartSlot = start;
        d.slot = start;
        d.step = 1;
        [[fallthrough]];
    }
    case 1:
        // The readings follow the 116-byte slot header, 672 + 116 = 788.
        d.address = uint32_t(d.slot) * half + 788;
        d.total = m_image.SlotByteCount(d.slot);
        d.fetched = d.stored = 0;
        d.runningXor = 0;
        d.step = 2;
        [[fallthrough]];
    case 2: {
        if (d.fetched < d.total) {
            // 248 bytes are 31 full packets and fit the one-byte count. A total of 500 is fetched
            // as 248, 248 and 4.
            d.chunk = std::min<uint32_t>(d.total - d.fetched, 248);
            d.chunkDone = 0;
            m_transfer.sendStep = 2;
            d.step = 3;
            // the chunk starts where the fetched bytes end
            Send(1, uint16_t(d.address + d.fetched), uint8_t(d.chunk));
            return 2;
        }
        const size_t s = m_image.Slot(d.slot);
        // A mismatch is recorded and logged but does not stop the download; the slot is marked as
        // read either way. A slot without readings arrives here directly with a running xor of 0.
        const bool ok = d.runningXor == m_image.At(s + image::kSlotXor);
        m_image.At(s + image::kSlotXorOk) = ok ? 1 : 0;
        if (!ok)
            m_log.Log("ERROR: pxprot px_DownLoadData : xor checksum of the logblock doesn't match calculated value.");
        m_image.At(s + image::kSlotRead) = 1;
        d.slot = (d.slot + 1) % kSeriesSlots;
        // Nothing of the next slot is fetched yet: the progress asked before
        // its first chunk must not count this slot's bytes again.
        d.fetched = d.stored = 0;
        // The slots are taken in a ring: from slot 6 the order is 6, 7, 0 and on to 5, and
        // returning to the start ends the download.
        if (d.slot == m_dataStartSlot) {
            m_active &= uint16_t(~kActData);
            d.step = 0;
            return 1;
        }
        d.step = 1;
        return 1;
    }
    case 3: {
        if (event == kEventReset) {
            ++m_failures;
            // ask again from the first byte of the slot not yet stored (or
            // from the chunk's start when the slot's area is full)
            d.fetched = std::max(d.stored, d.fetched - d.chunkDone);
            d.step = 2;
            if (m_failures <= 6)
                return 1;
            // The retry budget passed without one good answer: the download
            // ends as failed rather than waiting on a logger for ever.
            m_log.Log("ERROR: pxprot px_DownLoadData : No reply from the datalogger, data download stopped.");
            m_active &= uint16_t(~kActData);
            // The activity bit is cleared and the failure kept separately, so callers can tell a
            // download that gave up from one that finished. The 0 below makes DoComm log it too.
            m_dataFailed = true;
            d.step = 0;
            return 0;
        }
        if (event != kEventPacket)
            return 2;
        m_failures = 0;
        const uint8_t* reply = m_dataLink.GetReply(m_link);
        // The last packet may be partly filled: a chunk of 4 takes 4 of the 8 bytes, and the rest
        // must stay out of the image and the xor.
        const uint32_t take = std::min<uint32_t>(8, d.chunk - d.chunkDone);
        const size_t area = m_image.Slot(d.slot) + image::kSlotData;
        for (uint32_t i = 0; i < take; ++i) {
            // Stops storing at 8190 bytes, which keeps the data clear of the checksum byte behind
            // the area. The break leaves just this loop; fetched still advances, so the slot comes
            // to an end.
            if (d.stored + 1 > 8190) {
                m_log.Log("ERROR: pxprot px_DownLoadData : Memory lay-out mismatch: Unable to store data from "
                          "the datalogger.");
                break;
            }
            m_image.At(area + d.stored) = reply[1 + i];
            d.runningXor ^= reply[1 + i];
            ++d.stored;
        }
        d.chunkDone += take;
        d.fetched += take;
        if (d.chunkDone >= d.chunk) {
            d.step = 2;
            return 1;
        }
        m_dataLink.StartReceive(m_link);
        return 2;
    }
    default:
        d.step = 0;
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Live readings

void RiloProtocol::StartLive(bool calibrationMode)
{
    m_stopRequested = false;
    m_liveStep = 0;
    m_liveValid = false;
    // Starts from the flags read from the logger so that the other bits are sent back unchanged;
    // the image's own copy is not altered.
    m_liveFlags = m_image.At(image::kFlags);
    if (calibrationMode)
        m_liveFlags |= 0x10;
    else
        m_liveFlags &= uint8_t(~0x10);
    m_active |= kActLive;
}

uint32_t RiloProtocol::StopLive()
{
    m_stopRequested = true;
    // With nothing active, live is started at its stop step, so the logger gets the stop command
    // even if no readings were running.
    if (!m_active && m_link) {
        m_active |= kActLive;
        m_liveStep = 5;
        m_liveFlags = m_image.At(image::kFlags);
    }
    const uint32_t t0 = m_clock.Now();
    uint32_t waited = 0;
    // Waits for all activities, not just the live one, so a running download can use up the full
    // wait. The tick difference is unsigned and stays right when the counter wraps.
    while (m_active && m_link) {
        DoComm();
        waited = m_clock.Now() - t0;
        if (waited > 20)
            break;
        if (m_active)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return waited;
}

bool RiloProtocol::LiveValues(int16_t raw[6], int16_t calibrated[6]) const
{
    if (!m_liveValid)
        return false;
    std::copy(m_liveRaw, m_liveRaw + 6, raw);
    std::copy(m_liveCalibrated, m_liveCalibrated + 6, calibrated);
    return true;
}

// Steps 0 and 10 send the flags and await the confirmation, 1 and 11 fetch the readings, 4 waits
// between fetches, and 5 and 15 send the stop. Failures repeat the request they belong to; the
// fifth in a row ends live readings.
int RiloProtocol::RealTimeUpdate(int event)
{
    auto failure = [&](int resumeStep) {
        // A request that got no reply leaves no current values: the last
        // answer is never handed out again as if it were new.
        m_liveValid = false;
        ++m_failures;
        if (m_failures <= 4) {
            m_liveStep = resumeStep;
            return 1;
        }
        m_log.Log("ERROR: pxprot px_RealTimeUpdate: No Reply or result is not OK");
        m_active &= uint16_t(~kActLive);
        m_liveStep = 0;
        return 0;
    };
    const uint8_t* reply = m_link ? m_dataLink.GetReply(m_link) : nullptr;
    switch (m_liveStep) {
    case 0:
        m_liveStep = 10;
        Send(4, 33, m_liveFlags);
        return 2;
    case 10:
        // A first payload byte of 0 is a refusal and is treated like a missing reply.
        if (event == kEventReset || (event == kEventPacket && reply[1] == 0))
            return failure(0);
        if (event != kEventPacket)
            return 2;
        m_failures = 0;
        m_liveStep = 1;
        return 1;
    case 1:
        m_transfer.packets = 3;
        m_transfer.received = 0;
        m_liveStep = 11;
        Send(0, 295, 24);
        return 2;
    case 11:
        if (event == kEventReset)
            return failure(1);
        if (event != kEventPacket)
            return 2;
        m_failures = 0;
        std::memcpy(m_transfer.buffer.data() + size_t(m_transfer.received) * 8, reply + 1, 8);
        if (++m_transfer.received < m_transfer.packets) {
            m_dataLink.StartReceive(m_link);
            return 2;
        }
        for (int i = 0; i < 6; ++i) {
            const uint8_t* v = m_transfer.buffer.data();
            // Words arrive low byte first, the six calibrated values in bytes 0 to 11 and the raw
            // ones in 12 to 23: 0x34, 0x12 reads as 0x1234.
            m_liveCalibrated[i] = int16_t(v[2 * i] | (v[2 * i + 1] << 8));
            m_liveRaw[i] = int16_t(v[12 + 2 * i] | (v[12 + 2 * i + 1] << 8));
        }
        m_liveValid = true;
        m_liveLastAnswer = m_clock.Now();
        m_liveStep = 4;
        return 1;
    case 4:
        if (m_stopRequested) {
            m_liveStep = 5;
        } else if (m_clock.Now() - m_liveLastAnswer >= 4) {
            m_liveStep = 1;
            // Sends the next request within this call instead of waiting for another selection.
            return RealTimeUpdate(kEventIdle);
        } else {
            return 1;
        }
        [[fallthrough]];
    case 5:
        // The stop is the same flags command with bit 0x10 cleared, whichever mode was started.
        m_liveFlags &= uint8_t(~0x10);
        m_liveStep = 15;
        Send(4, 33, m_liveFlags);
        return 2;
    case 15:
        if (event == kEventReset || (event == kEventPacket && reply[1] == 0))
            return failure(5);
        if (event != kEventPacket)
            return 2;
        m_failures = 0;
        m_active &= uint16_t(~kActLive);
        m_liveStep = 0;
        m_stopRequested = false;
        return 1;
    default:
        m_liveStep = 0;
        return 1;
    }
}

// ---------------------------------------------------------------------------
// User-settings write

void RiloProtocol::RequestUserWrite(const UserWriteRequest& request)
{
    // A newer request replaces one that has not started. A write already under way keeps its
    // values, as its items were built at its start.
    m_userRequest = request;
    m_pending |= kActUserWrite;
}

void RiloProtocol::BuildUserWrite()
{
    const UserWriteRequest& r = m_userRequest;
    std::vector<WriteItem>& items = m_writeItems;
    items.clear();
    auto clock = [&](int step, int reg, uint8_t value, size_t clockIndex) {
        items.push_back({step, 0, true, reg, value, long(image::kClock + clockIndex), false});
    };
    auto config = [&](int step, int sub, int address, uint8_t value, bool defer) {
        items.push_back({step, sub, false, address, value, ImageOffsetOfConfig(address), defer});
    };
    // A word's high byte carries its low byte into the image with it.
    auto word = [&](int lowStep, int highStep, int sub, int address, uint16_t value) {
        // The low byte is held back from the image until the high byte is confirmed, so the image
        // does not show a word made of an old and a new half.
        config(lowStep, sub, address, uint8_t(value & 0xFF), true);
        config(highStep, sub, address + 1, uint8_t(value >> 8), false);
        items.back().lowOffset = ImageOffsetOfConfig(address);
        items.back().lowValue = uint8_t(value & 0xFF);
    };
    // The registers follow the order of the clock answer, seconds first, and number 3 is left out
    // here as well.
    clock(1, 0, r.clock[5], 5);
    clock(2, 1, r.clock[4], 4);
    clock(3, 2, r.clock[3], 3);
    word(4, 5, 0, 6, r.logInterval);
    clock(6, 4, r.clock[0], 0);
    clock(7, 5, r.clock[1], 1);
    clock(8, 6, r.clock[2], 2);
    // Steps 9 and 10 write the limits' low bytes, then their high bytes; steps
    // 11 and 12 the same for the limit times.
    for (int i = 0; i < 4; ++i)
        config(9, i, 13 + 2 * i, uint8_t(uint16_t(r.limits[i]) & 0xFF), true);
    for (int i = 0; i < 4; ++i) {
        config(10, i, 14 + 2 * i, uint8_t(uint16_t(r.limits[i]) >> 8), false);
        items.back().lowOffset = ImageOffsetOfConfig(13 + 2 * i);
        items.back().lowValue = uint8_t(uint16_t(r.limits[i]) & 0xFF);
    }
    for (int i = 0; i < 4; ++i)
        config(11, i, 21 + 2 * i, uint8_t(r.limitTimes[i] & 0xFF), true);
    for (int i = 0; i < 4; ++i) {
        config(12, i, 22 + 2 * i, uint8_t(r.limitTimes[i] >> 8), false);
        items.back().lowOffset = ImageOffsetOfConfig(21 + 2 * i);
        items.back().lowValue = uint8_t(r.limitTimes[i] & 0xFF);
    }
    config(13, 0, 12, r.limitCount, false);
    for (int i = 0; i < 72; ++i) {
        config(14, i, 89 + i, r.userText[i], false);
        // The zero itself is sent, then the loop ends; bytes behind it keep their old values. A
        // text of full length is sent without a zero.
        if (r.userText[i] == 0)
            break;
    }
    for (int i = 0; i < 24; ++i) {
        config(15, i, 161 + i, r.description[i], false);
        if (r.description[i] == 0)
            break;
    }
    // The flags come last, so they are reached after all other items have gone through.
    config(16, 0, 0, r.flags, false);
    m_writeIndex = 0;
    m_writeAwaiting = false;
}

int RiloProtocol::NextWrite()
{
    while (m_writeIndex < m_writeItems.size()) {
        const WriteItem& it = m_writeItems[m_writeIndex];
        // Step and sub give the progress when an item has none of its own: step 9, sub 2 is 902 /
        // 1.7 = 530. The last step, 16, gives 941, so a user write shows 1000 just at its end.
        m_image.SetWord(image::kWriteProgress,
                        it.progress >= 0 ? uint16_t(it.progress) : uint16_t(double(it.step * 100 + it.sub) / 1.7));
        // Values the image already holds are not sent, but they must still be applied. Changing an
        // interval from 0x0110 to 0x0120 sends the low byte, skips the equal high byte, and
        // ApplyWrite then stores the 0x20.
        if (it.imageOffset >= 0 && m_image.At(size_t(it.imageOffset)) == it.value) {
            ApplyWrite(it);
            ++m_writeIndex;
            continue;
        }
        m_writeAwaiting = true;
        Send(it.clock ? 6 : 5, uint16_t(it.address), it.value);
        return 2;
    }
    m_image.SetWord(image::kWriteProgress, 1000);
    m_active &= uint16_t(~m_writeActivity);
    // An empty list is the sign for RunWrite to build the items of the next write.
    m_writeItems.clear();
    m_writeIndex = 0;
    return 1;
}

void RiloProtocol::ApplyWrite(const WriteItem& it)
{
    if (!it.deferImage && it.imageOffset >= 0)
        m_image.At(size_t(it.imageOffset)) = it.value;
    if (it.lowOffset >= 0)
        m_image.At(size_t(it.lowOffset)) = it.lowValue;
}

int RiloProtocol::WriteFailure()
{
    ++m_failures;
    m_writeAwaiting = false;
    if (m_failures <= 4) {
        const int step = m_writeItems[m_writeIndex].step;
        // Goes back to the first item of the step: a failure at the third limit repeats the low
        // bytes from the first. Text bytes already confirmed match the image and are skipped on
        // the way.
        while (m_writeIndex > 0 && m_writeItems[m_writeIndex - 1].step == step)
            --m_writeIndex;
        return 1;
    }
    m_log.Log("ERROR: pxprot px_ErrorInWriteSet: No Reply or result is not OK");
    m_active &= uint16_t(~m_writeActivity);
    // Giving up discards the remaining items; those confirmed before stay in the logger and in the
    // image.
    m_writeItems.clear();
    m_writeIndex = 0;
    return 0;
}

int RiloProtocol::WriteUserSettings(int event) { return RunWrite(event, kActUserWrite); }

int RiloProtocol::RunWrite(int event, uint16_t activity)
{
    if (!m_writeAwaiting) {
        // Items left over while no reply is awaited mean a retry, which continues in the existing
        // list instead of building a new one.
        if (m_writeItems.empty()) {
            m_writeActivity = activity;
            switch (activity) {
            case kActFactoryWrite: BuildFactoryWrite(); break;
            case kActRestartClock: BuildClockRestart(); break;
            case kActClearSeries: BuildClearSeries(); break;
            case kActUploadPrinter: BuildPrinterUpload(); break;
            default: BuildUserWrite(); break;
            }
        }
        return NextWrite();
    }
    const uint8_t* reply = m_dataLink.GetReply(m_link);
    if (event == kEventReset || (event == kEventPacket && reply[1] == 0))
        return WriteFailure();
    if (event != kEventPacket)
        return 2;
    m_failures = 0;
    // The image is changed after the logger has confirmed the byte, so a refused or lost write
    // leaves it as it was.
    ApplyWrite(m_writeItems[m_writeIndex]);
    ++m_writeIndex;
    m_writeAwaiting = false;
    // The next item goes out in the same call, so a write keeps the link until it ends or an
    // attempt fails.
    return NextWrite();
}

}  // namespace qrv::rilo
