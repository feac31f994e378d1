// The first-generation logger's maintenance writes: the factory settings
// (ID number and calibration table), restarting the clock, clearing the
// series, the default printer lines, and the reset command. Each is a list
// of single-byte writes sent by the same write activity as the user settings.
#include "drivers/first-generation/rilo_protocol.h"

namespace qrv::rilo {

namespace {

constexpr int kLineWidth = 24;

std::string Line(std::string text)
{
    // Pads short text with blanks and cuts long text, so printer line n always begins at offset 24
    // * n.
    text.resize(kLineWidth, ' ');
    return text;
}

}  // namespace

// Gives 20 lines of 24 characters, 480 in all, with no line breaks between them. Device type 1
// gets its own heading and ID label.
std::string DefaultPrinterText(int deviceType)
{
    const bool zadu = deviceType == 1;
    std::string first = zadu ? "Zadu-dududu" : "Pyrox datalogger v2.12";
    // Right-aligns the version: 11 characters of name, 24 - 11 - 5 = 8 blanks, then the 5 of the
    // version fill the line.
    if (zadu)
        first = first + std::string(size_t(kLineWidth) - first.size() - 5, ' ') + "v2.12";
    // Entry 0 stays null because the heading built above takes its place; the loop must therefore
    // start at 1, as a null pointer cannot be made into a string.
    const char* lines[20] = {nullptr,
                             "Logsettings",
                             zadu ? "Logger ID :" : "Pyrox ID:",
                             "Logstart  :   -  -",
                             "              :  :",
                             "Batch     :",
                             "Interval  : 00:00:00",
                             "Readings  :",
                             "Sensors   :",
                             "Cure specs:",
                             "Paint type:",
                             "",
                             "Sensor location",
                             "------------------------",
                             "Curing results",
                             "Cure spec. x",
                             "Set temp :",
                             "Set time :",
                             "Sensor  time    %   Tmax",
                             "CHx 00:00:00"};
    std::string text = Line(first);
    for (int i = 1; i < 20; ++i)
        text += Line(lines[i]);
    return text;
}

void RiloProtocol::RequestFactoryWrite(const FactoryWriteRequest& request)
{
    // Kept until BuildFactoryWrite reads it, so a second request made before then replaces the
    // first.
    m_factoryRequest = request;
    m_pending |= kActFactoryWrite;
}

void RiloProtocol::RequestClockRestart() { m_pending |= kActRestartClock; }

void RiloProtocol::RequestClearSeries() { m_pending |= kActClearSeries; }

void RiloProtocol::RequestPrinterUpload() { m_pending |= kActUploadPrinter; }

// Calls Send directly, unlike the requests above, which only set a bit in m_pending.
void RiloProtocol::SendReset() { Send(5, 0, 0); }

// Splits each word into two single-byte writes, low byte at the lower address: an ID of 0x1234
// puts 0x34 at 2 and 0x12 at 3. The 30 calibration words follow from address 29, so the last one
// lies at 87 and 88; all their low bytes are listed before the high ones.
void RiloProtocol::BuildFactoryWrite()
{
    const FactoryWriteRequest& r = m_factoryRequest;
    std::vector<WriteItem>& items = m_writeItems;
    items.clear();
    // Sent only where the logger differs; the image takes a word with its
    // high byte.
    auto word = [&](int lowStep, int highStep, int sub, int address, uint16_t value) {
        WriteItem low{lowStep, sub, false, address, uint8_t(value & 0xFF), ImageOffsetOfConfig(address), true};
        low.progress = lowStep * 200 + sub * 10 / 6;
        items.push_back(low);
        return value;
    };
    auto high = [&](int highStep, int sub, int address, uint16_t value) {
        WriteItem item{highStep, sub, false, address + 1, uint8_t(value >> 8), ImageOffsetOfConfig(address + 1), false};
        item.lowOffset = ImageOffsetOfConfig(address);
        item.lowValue = uint8_t(value & 0xFF);
        item.progress = highStep * 200 + sub * 10 / 6;
        items.push_back(item);
    };
    word(1, 2, 0, 2, r.idNumber);
    high(2, 0, 2, r.idNumber);
    for (int i = 0; i < 30; ++i)
        word(3, 4, i, 29 + 2 * i, uint16_t(r.calibration[i]));
    for (int i = 0; i < 30; ++i)
        high(4, i, 29 + 2 * i, uint16_t(r.calibration[i]));
    m_writeIndex = 0;
    m_writeAwaiting = false;
}

void RiloProtocol::BuildClockRestart()
{
    m_writeItems.clear();
    WriteItem seconds{1, 0, true, 0, 0, -1, false};
    seconds.progress = 0;
    m_writeItems.push_back(seconds);
    m_writeIndex = 0;
    m_writeAwaiting = false;
}

// Zeroes two bytes per slot, at 678 and 679 plus the slot number times half the block size, then
// addresses 4 and 5. With a block size of 2000, slot 1 is cleared at 1678 and 1679. The block size
// comes from the image, so that must have been read from the logger first.
void RiloProtocol::BuildClearSeries()
{
    std::vector<WriteItem>& items = m_writeItems;
    items.clear();
    // The image keeps what was read: these writes never compare with it.
    auto zero = [&](int step, int sub, int address) {
        WriteItem item{step, sub, false, address, 0, -1, false};
        item.progress = step * 250;
        items.push_back(item);
    };
    const int half = m_image.BlockSize() / 2;
    for (int k = 0; k < kSeriesSlots; ++k)
        zero(1, k, k * half + 678);
    for (int k = 0; k < kSeriesSlots; ++k)
        zero(2, k, k * half + 679);
    zero(3, 0, 4);
    zero(3, 1, 5);
    m_writeIndex = 0;
    m_writeAwaiting = false;
}

void RiloProtocol::BuildPrinterUpload()
{
    std::vector<WriteItem>& items = m_writeItems;
    items.clear();
    const std::string text = DefaultPrinterText(m_deviceType);
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a plain char may be signed and would then never equal 0xB0.
        auto byte = static_cast<uint8_t>(text[i]);
        if (byte == '|')
            byte = 0;
        else if (byte == 0xB0)
            byte = 0x91;
        // The 480 characters take addresses 185 to 664, and progress runs from 0 to 958.
        WriteItem item{1, int(i), false, int(185 + i), byte, -1, false};
        item.progress = int(i) * 2;
        items.push_back(item);
    }
    m_writeIndex = 0;
    m_writeAwaiting = false;
}

}  // namespace qrv::rilo
