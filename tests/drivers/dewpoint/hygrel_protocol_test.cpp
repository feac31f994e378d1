// The dew-point logger's protocol over its emulator: frames as the byte
// tables lay them out, parameter and clock packing, start and stop rules,
// limits in both temperature units, and the batches of the log memory.
#include "drivers/dewpoint/hygrel_app.h"
#include "platform/com/date.h"
#include "platform/com/taskmem.h"
#include "tests/drivers/support/module_fixture.h"
#include "tests/emulators/hygrel_emulator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace qrv;
using namespace qrv::hygrel;
using namespace qrv::emu;
using Bytes = std::vector<uint8_t>;

namespace {

// Must agree with the 9 in the variable name QRV_SERIAL_COM9, which Start and TearDown spell out.
constexpr long kPort = 9;

// Appends the exclusive or of all bytes, started from 0x5A. For the command frame 53 00 04 that is
// 5A ^ 53 = 09, then 09 ^ 04 = 0D.
Bytes WithChecksum(Bytes frame)
{
    uint8_t c = 0x5A;
    for (uint8_t b : frame)
        c ^= b;
    frame.push_back(c);
    return frame;
}

using drivertest::Eventually;

// Drives CHygrelApp directly, without the COM interface, so that a test can compare the exact
// bytes that reached the emulator.
class HygrelProtocolTest : public ::testing::Test {
protected:
    // The order matters: the emulator must run before its path is known, and the path must be in
    // the environment before OpenPort looks for the port. A failed assertion here leaves only this
    // helper, and the test body goes on.
    void Start(HygrelModel model, bool offload = false)
    {
        emu = std::make_unique<HygrelEmulator>(std::move(model));
        ASSERT_TRUE(emu->Start());
        ::setenv("QRV_SERIAL_COM9", emu->Path().c_str(), 1);
        // Both values are set before the port is opened; 1002 decides whether the stored batches
        // are fetched.
        app.SetGenericValue(1000, 0);
        app.SetGenericValue(1002, offload ? 1 : 0);
        long status = 0;
        ASSERT_EQ(app.OpenPort(kPort, status, false), S_OK);
        // Drops the frames of the opening sequence, so tests see only what they cause themselves.
        emu->ClearLog();
    }
    // The port is closed while the emulator can still answer, and the variable is removed so that
    // later tests in the process do not inherit a dead path. The null check covers a test that
    // never called Start.
    void TearDown() override
    {
        app.ClosePort();
        if (emu)
            emu->Stop();
        ::unsetenv("QRV_SERIAL_COM9");
    }
    // Needs at least one frame since the log was last cleared: back() on an empty list is
    // undefined.
    Bytes LastFrame() { return emu->Frames().back(); }

    // Declared before app and therefore destroyed after it.
    std::unique_ptr<HygrelEmulator> emu;
    CHygrelApp app;
};

// Values are compared exactly. C0 20 00 00 has the sign set, exponent 128 for a factor of 2 and
// fraction 0.25, so it is -(1.25 * 2) = -2.5. The fourth row is the smallest single above zero.
// Infinities become the largest double of their sign, and a NaN becomes the positive one even with
// its sign bit set.
TEST(HygrelValues, BigEndianSingles)
{
    struct Case {
        Bytes bytes;
        double value;
    };
    const Case cases[] = {
        {{0x3F, 0x80, 0x00, 0x00}, 1.0},
        {{0xC0, 0x20, 0x00, 0x00}, -2.5},
        {{0x00, 0x00, 0x00, 0x00}, 0.0},
        {{0x00, 0x00, 0x00, 0x01}, std::ldexp(1.0, -149)},
        {{0x7F, 0x80, 0x00, 0x00}, DBL_MAX},
        {{0xFF, 0x80, 0x00, 0x00}, -DBL_MAX},
        {{0xFF, 0x80, 0x00, 0x01}, DBL_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeBigEndianSingle(c.bytes.data()), c.value) << int(c.bytes[0]) << " " << int(c.bytes[3]);
}

TEST(HygrelValues, PackedDate)
{
    // The year comes in two parts, 20 and 8. Both results fit (year * 13 + month) * 32 + day: 2008
    // * 416 + 3 * 32 + 15 = 835439.
    EXPECT_EQ(PackDate(15, 3, 20, 8), 835439);
    EXPECT_EQ(PackDate(31, 12, 20, 99), 873599);
}

TEST_F(HygrelProtocolTest, FramesFollowTheByteTables)
{
    Start(MakeHygrel());
    struct Case {
        const char* what;
        std::function<HRESULT()> send;
        Bytes frame;
    };
    // A frame is the command byte, a zero, the id and zero padding to a fixed length for each
    // command. Writes set the top bit of the id, so parameter 2 becomes 0x82. The packed time is
    // split back into bytes: 86398 = 23 * 3600 + 59 * 60 + 58.
    const Case cases[] = {
        {"parameter read", [&] { com::Variant v; return app.ReadParameter(10, v); },
         {0x50, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"clock date write", [&] { return app.WriteParameter(2, 873599); },
         {0x50, 0x00, 0x82, 31, 12, 20, 99, 0, 0, 0, 0, 0, 0}},
        {"clock time write", [&] { return app.WriteParameter(1, 86398); },
         {0x50, 0x00, 0x81, 23, 59, 58, 0, 0, 0, 0, 0, 0, 0}},
        {"block write", [&] { uint8_t b[10] = {0, 7}; return app.ExchangeBlock(true, 2, b); },
         {0x51, 0x00, 0x82, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"value read", [&] { double v; bool got; return app.ReadValue(16, v, got); }, {0x52, 0x00, 0x10, 0, 0}},
        {"command", [&] { return app.SendCommand(4); }, {0x53, 0x00, 0x04}},
        {"record read", [&] { uint8_t r[20]; return app.ReadRecord(2, r); },
         {0x59, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.send(), S_OK) << c.what;
        // Compared right after each send, while the frame is still the last one in the log.
        EXPECT_EQ(LastFrame(), WithChecksum(c.frame)) << c.what;
    }
    uint8_t block[32];
    ASSERT_EQ(app.ReadMemoryBlock(block, 0x0186A0), S_OK);
    // Six leading bytes and room for the 32 bytes of the block, before the checksum. The address
    // follows in three bytes, highest first.
    Bytes memory(38, 0);
    memory[0] = 0x58;
    memory[3] = 0x01;
    memory[4] = 0x86;
    memory[5] = 0xA0;
    EXPECT_EQ(LastFrame(), WithChecksum(memory));
}

TEST_F(HygrelProtocolTest, IdentityAtOpen)
{
    HygrelModel m = MakeHygrel();
    // A beta number other than zero is added to the text; the plain model reads as "V2.3" only.
    m.firmwareBeta = 4;
    m.units = 1;
    SetHygrelSampleInterval(m, 30);
    SetHygrelCalibration(m, {});
    Start(m);
    EXPECT_EQ(app.LoggerName(), "Dew logger north");
    std::string version;
    ASSERT_EQ(app.ReadVersion(version), S_OK);
    EXPECT_EQ(version, "V2.3 Beta 4");
    EXPECT_EQ(app.TemperatureUnits(), 1);
    long interval = 0;
    // The model's interval of 30 comes back multiplied by 1000.
    ASSERT_EQ(app.GetGenericValue(1001, interval), S_OK);
    EXPECT_EQ(interval, 30000);
    const DewPointCalibration cal = app.Calibration();
    EXPECT_EQ(cal.Name(), "Cal lab 7");
    EXPECT_DOUBLE_EQ(cal.gain, 1.25);
    EXPECT_DOUBLE_EQ(cal.offset, -0.5);
    // The date also holds a time of day, which floor removes.
    EXPECT_EQ(std::floor(cal.Date()), 39508);  // 1 March 2008
}

// A parameter frame has ten data bytes. The usual name has sixteen characters and does not fit in
// one; this one does.
TEST_F(HygrelProtocolTest, NameOfTenCharactersOrLess)
{
    HygrelModel m = MakeHygrel();
    m.name = "Short";
    Start(m);
    EXPECT_EQ(app.LoggerName(), "Short");
}

TEST_F(HygrelProtocolTest, ClockPacking)
{
    HygrelModel m = MakeHygrel();
    m.day = 15;
    m.month = 3;
    m.year = 2008;
    Start(m);
    com::Variant date;
    ASSERT_EQ(app.ReadParameter(2, date), S_OK);
    // The same number that PackDate gives for this day in the test above.
    EXPECT_EQ(*date.asI4(), 835439);
    ASSERT_EQ(app.WriteLoggerClock({23, 59, 58, 31, 12, 2099}), S_OK);
    LoggerClock c;
    ASSERT_EQ(app.ReadLoggerClock(c), S_OK);
    // Folding three fields into one number lets a single comparison check all of them: 23, 59, 58
    // becomes 235958.
    EXPECT_EQ(c.hour * 10000 + c.minute * 100 + c.second, 235958);
    EXPECT_EQ(c.year * 10000 + c.month * 100 + c.day, 20991231);
}

TEST_F(HygrelProtocolTest, StartMovesToTheLoggerClockPlusTenSecondsAndTheStopMustFollow)
{
    HygrelModel m = MakeHygrel();  // clock 24.12.2025 14:30:15
    Start(m);
    com::DATE now = 0, earlier = 0, stop = 0;
    ASSERT_TRUE(com::makeDate(2025, 12, 24, 14, 30, 15, now));
    ASSERT_TRUE(com::makeDate(2025, 12, 24, 9, 0, 0, earlier));
    ASSERT_TRUE(com::makeDate(2025, 12, 25, 6, 0, 0, stop));
    // The wanted start of 9:00 has passed on the logger's clock of 14:30:15, so it becomes
    // 14:30:25, while the stop is kept.
    ASSERT_EQ(app.PutStartStopTime(earlier, stop), S_OK);
    double start = 0, end = 0;
    ASSERT_EQ(app.GetStartStopTime(start, end), S_OK);
    EXPECT_NEAR(start, now + 10.0 / 86400, 1e-7);
    EXPECT_NEAR(end, stop, 1e-7);
    // A stop at that earliest start leaves no interval: refused before
    // anything is written.
    emu->ClearLog();
    // The stop is compared with the moved start, not with the one passed in: 14:30:25 is later
    // than 9:00 and is still refused.
    EXPECT_EQ(app.PutStartStopTime(earlier, now + 10.0 / 86400), E_FAIL);
    EXPECT_EQ(emu->CountFrames(0x51), 0u);
}

TEST_F(HygrelProtocolTest, LimitsInBothUnits)
{
    HygrelModel m = MakeHygrel();
    // The upper limit comes before the lower one: 212.0 °F is 100 °C and 32.0 °F is 0 °C.
    SetHygrelLimit(m, 1, true, 2120, 320);  // air, Fahrenheit tenths
    SetHygrelLimit(m, 0, true, 900, 100);   // humidity, never converted
    m.units = 1;
    Start(m);
    long enabled = 0;
    double lower = 0, upper = 0;
    ASSERT_EQ(app.GetLimit(0, enabled, lower, upper), S_OK);
    EXPECT_EQ(enabled, 1);
    EXPECT_NEAR(upper, 100.0, 1e-9);
    EXPECT_NEAR(lower, 0.0, 1e-9);
    ASSERT_EQ(app.GetLimit(1, enabled, lower, upper), S_OK);
    EXPECT_NEAR(upper, 90.0, 1e-9);
    // Going out, the degrees are converted the other way: 10 °C is 50.0 °F and is sent as 500.
    ASSERT_EQ(app.PutLimit(0, 1, 10.0, 100.0), S_OK);
    const Bytes frame = LastFrame();
    EXPECT_EQ(frame[2], 0x80 | 4);  // block 3 + channel 1
    // The words travel high byte first with the upper limit in front; the cast to int16_t brings
    // back the sign of a negative limit.
    EXPECT_EQ(int(int16_t(frame[4] << 8 | frame[5])), 2120);
    EXPECT_EQ(int(int16_t(frame[6] << 8 | frame[7])), 500);
    EXPECT_EQ(app.GetLimit(5, enabled, lower, upper), E_FAIL);
    EXPECT_EQ(app.PutLimit(-1, 1, 0, 1), E_FAIL);
    // 5000 °C is 9032 °F, or 90320 tenths, well past the 32767 of a signed 16-bit word.
    EXPECT_EQ(app.PutLimit(0, 1, 0, 5000.0), E_INVALIDARG);  // does not fit the logger's word
}

TEST_F(HygrelProtocolTest, RefusedWritesFail)
{
    Start(MakeHygrel());
    // Set after Start, so that opening the port is not affected.
    emu->WithModel([](HygrelModel& m) { m.refuseWrites = true; });
    EXPECT_EQ(app.PutSampleRate(1000), E_FAIL);
    EXPECT_EQ(app.PutTemperatureUnits(1), E_FAIL);
    // The driver keeps its own copy of the units for converting limits. It must not change when
    // the logger refuses, or later limits would be converted wrongly.
    EXPECT_EQ(app.TemperatureUnits(), 0);
}

TEST_F(HygrelProtocolTest, BadRepliesCostATryEach)
{
    Start(MakeHygrel());
    for (Fault f : {Fault::BadChecksum, Fault::WrongReplyByte, Fault::ShortReply, Fault::Noise}) {
        emu->ClearLog();
        // One reply to a block command is spoiled. The first try fails and the second succeeds,
        // which makes exactly two frames and still the right rate.
        emu->InjectFault({f, 0x51, 1, 5});
        long rate = 0;
        EXPECT_EQ(app.GetSampleRate(rate), S_OK) << int(f);
        EXPECT_EQ(rate, 500) << int(f);
        EXPECT_EQ(emu->CountFrames(0x51), 2u) << int(f);
    }
}

// Makes a batch whose values show where they came from: row r, channel c holds -300 + 100 * c + r,
// so a reader that mixes up rows, channels or bytes gives a wrong number.
HygrelBatchSpec Batch(int slot, uint16_t id, int rows, uint8_t thermocouples)
{
    HygrelBatchSpec b;
    b.slot = slot;
    b.batchId = id;
    b.thermocouples = thermocouples;
    // Air and humidity are present in every batch; each set thermocouple bit adds one channel, so
    // 1 gives three and 3 gives four.
    const int channels = 2 + (thermocouples & 1) + (thermocouples >> 1 & 1);
    for (int r = 0; r < rows; ++r) {
        std::vector<int16_t> row;
        for (int c = 0; c < channels; ++c)
            row.push_back(int16_t(-300 + 100 * c + r));  // negative and positive, both bytes used
        b.rows.push_back(row);
    }
    return b;
}

TEST_F(HygrelProtocolTest, BatchesAndRowReadersLowByteFirst)
{
    HygrelModel m = MakeHygrel();
    HygrelBatchSpec a = Batch(0, 70, 12, 1);
    a.events.push_back(HygrelEventRecord(a.start, a.start, 3));
    AddHygrelBatch(m, a);
    // Slots 1 to 3 stay empty between the two batches, and NextDetails must step over them.
    AddHygrelBatch(m, Batch(4, 74, 5, 3));
    Start(m, true);
    // Offloading runs in the background; asking for details earlier could miss the second batch.
    ASSERT_TRUE(Eventually([&] { return app.OffloadState() == drivers::kOffloadFinished; }));
    drivers::BatchInfo info;
    ASSERT_TRUE(app.FirstDetails(info));
    EXPECT_EQ(info.batchId, 70);
    EXPECT_EQ(info.probes, 3);
    EXPECT_EQ(info.probeLayout, 7u);
    EXPECT_EQ(info.description, "Events: 1");
    ASSERT_TRUE(app.NextDetails(info));
    EXPECT_EQ(info.batchId, 74);
    EXPECT_EQ(info.probeLayout, 15u);

    // Batch 70 has only three channels, so the fourth place of the buffer is not checked.
    int32_t row[4] = {};
    ASSERT_EQ(app.GetFirstValues(70, 4, row), S_OK);
    EXPECT_EQ(row[0], -300);
    EXPECT_EQ(row[1], -200);
    EXPECT_EQ(row[2], -100);
    int16_t more = 0;
    // Continues from the row that GetFirstValues gave, so channel 0 is now -299.
    ASSERT_EQ(app.GetNextValues(70, 4, row, more), S_OK);
    EXPECT_EQ(row[0], -299);

    uint32_t count = 0;
    int32_t* values = nullptr;
    ASSERT_EQ(app.GetFirstValueChunck(74, count, values, more), S_OK);
    com::TaskPtr<int32_t> owned(values);
    // Five rows of four channels. Index 4 starts row 1, and index 19 is row 4, channel 3.
    ASSERT_EQ(count, 20u);
    EXPECT_EQ(values[4], -299);
    EXPECT_EQ(values[19], -300 + 300 + 4);
}

TEST_F(HygrelProtocolTest, HeaderCountsAreClampedToTheSlot)
{
    HygrelModel m = MakeHygrel();
    HygrelBatchSpec b = Batch(1, 9, 3, 3);
    b.headerSamples = 0xFFFF;  // 0xFFFF × 4 channels × 2 bytes is past the data area
    b.headerEvents = 5000;
    AddHygrelBatch(m, b);
    Start(m, true);
    // The wait is longer than usual because the clamped batch fills its whole data area, which is
    // read 32 bytes at a time.
    ASSERT_TRUE(Eventually([&] { return app.OffloadState() == drivers::kOffloadFinished; }, 60000));
    drivers::BatchInfo info;
    ASSERT_TRUE(app.FindBatch(9, info));
    // A row takes 8 bytes. The division drops a partial row at the end, so the byte count is a
    // multiple of 8. The event count is cut to its maximum too, but the description still shows
    // the number from the header.
    EXPECT_EQ(info.rows, kDataArea / 8);
    EXPECT_EQ(info.byteCount, kDataArea / 8 * 8);
    EXPECT_EQ(info.eventCount, kMaxEvents);
    EXPECT_EQ(info.description, "Events: 5000");
    // A clamped batch counts as complete, not as abandoned.
    EXPECT_TRUE(info.done);
    EXPECT_FALSE(info.givenUp);
    // Besides each slot's header, only the batch's own slot was read.
    for (const auto& f : emu->Frames())
        if (f[0] == 0x58) {
            // Puts the address together from bytes 3 to 5, highest first, as the memory frame lays
            // it out.
            const long address = long(f[3]) << 16 | long(f[4]) << 8 | f[5];
            const bool header = address % kSlotSize < kHeaderSize;
            EXPECT_TRUE(header || (address >= kSlotSize && address < 2 * kSlotSize)) << address;
        }
}

}  // namespace
