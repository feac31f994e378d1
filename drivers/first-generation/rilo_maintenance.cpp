// The maintenance exports of the first-generation library: factory
// settings, printer lines, clock restart, clearing the series, the reset
// with its two questions, the debug switch and reading the image dump.
#include "drivers/first-generation/rilo_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qrv::rilo {

namespace {

constexpr unsigned kYesNo = 0x4;
constexpr unsigned kWarning = 0x30;
constexpr int kYes = 6;

}  // namespace

void RiloProtocol::LoadImage(const uint8_t* bytes, size_t count)
{
    // Bytes beyond the image's size are dropped, and a shorter input leaves the rest of the image
    // as it was.
    std::copy(bytes, bytes + std::min(count, m_image.bytes.size()), m_image.bytes.begin());
}

void RiloApi::UploadDefault() { m_protocol.RequestPrinterUpload(); }

int16_t RiloApi::ReadFactory(int32_t& idNumber, int16_t calibration[30])
{
    // Below 1000 the header download is not complete, which includes the 110 left by a fatal
    // logger error; idNumber and calibration then stay untouched.
    if (m_protocol.HeaderProgress() < 1000)
        return 0;
    const LoggerImage& im = m_protocol.Image();
    idNumber = im.Word(image::kIdNumber);
    // The table runs sensor by sensor, so index 7 is sensor 1, point 2, both counted from zero.
    for (int i = 0; i < 30; ++i)
        calibration[i] = im.Calibration(i / 5, i % 5);
    return 1;
}

int16_t RiloApi::WriteFactory(int32_t idNumber, const int32_t calibration[30])
{
    if (m_protocol.HeaderProgress() < 1000)
        return 0;
    FactoryWriteRequest request;
    // Just the low 16 bits go out: 70000 is sent as 4464.
    request.idNumber = uint16_t(idNumber & 0xFFFF);
    for (int i = 0; i < 30; ++i)
        request.calibration[i] = int16_t(calibration[i] & 0xFFFF);
    m_protocol.RequestFactoryWrite(request);
    return 1;
}

int16_t RiloApi::Reset(const Ask& ask)
{
    const char* device = m_protocol.DeviceType() == 1 ? "Zadu-dududu" : "Pyrox";
    char text[512];
    std::snprintf(text, sizeof text,
                  "You are about to reset the %s! All data will be wiped.\nPrinterlines,ID and calibration data have "
                  "to be restored afterwards.\nAre you sure to continue?",
                  device);
    const std::string title = Banner();
    int answer = ask(text, title, kYesNo | kWarning);
    // An answer other than 6 is handed back unchanged and no reset is sent.
    if (answer != kYes)
        return int16_t(answer);
    m_protocol.SendReset();
    answer = ask("Resetmessage is send\nTurn the device OFF and ON.\nWait till the status light stops blinking", title,
                 kWarning);
    return int16_t(answer);
}

void RiloApi::RestartClock() { m_protocol.RequestClockRestart(); }

int16_t RiloApi::ClearSeries()
{
    if (m_protocol.HeaderProgress() < 1000)
        return 0;
    m_protocol.RequestClearSeries();
    return 1;
}

void RiloApi::SetDebugMode(int16_t mode) { m_log.SetDebug(mode != 0); }

int16_t RiloApi::ReadInfo()
{
    const std::filesystem::path folder = StateFolder();
    if (folder.empty())
        return 0;
    const std::filesystem::path path = folder / "px_info.dat";
    // A missing file is created empty; the loop below then reads zero bytes, the image is
    // unchanged and the result is still 1.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return 0;
    // Only a plain file is read.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    std::vector<uint8_t> bytes(kImageSize);
    size_t done = 0;
    while (done < bytes.size()) {
        // A read may return fewer bytes than asked for, so the loop continues at done. End of file
        // and a read error both end it, and what arrived until then is loaded.
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    // The dump starts at image offset 0, so its first two words also replace the header and write
    // progress.
    m_protocol.LoadImage(bytes.data(), done);
    return 1;
}

}  // namespace qrv::rilo
