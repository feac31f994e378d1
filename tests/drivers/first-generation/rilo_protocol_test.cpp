// The first-generation protocol library's command layer against the logger
// emulator: the memory image, the series and their readings, settings
// writes, live readings, and what happens when the logger misbehaves.
#include "drivers/facade/conversions.h"
#include "tests/drivers/first-generation/rilo_fixture.h"

#include <bit>
#include <cstring>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace qrv;
using namespace qrv::rilo;
using namespace rilo_test;
using emu::RiloFault;
using emu::RiloModel;
using emu::RiloWrite;
using emu::SeriesSpec;

namespace {

// Makes predictable 12-bit readings, row by row with the sensors side by side. With base 100, row
// 1 and sensor 2 give 100 + 37 + 202 = 339. The mask wraps larger sums, so long series stay in
// range but are no longer rising.
std::vector<uint16_t> Readings(int rows, int sensors, int base)
{
    std::vector<uint16_t> v;
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < sensors; ++s)
            v.push_back(uint16_t((base + r * 37 + s * 101) & 0x0FFF));
    return v;
}

// Builds a slot whose fields are derived from its slot and series number, so a value read from the
// wrong slot shows up. Slot 2 with series 3 has limit 183, limit time 602 and counters from 200
// on. Day and hour are given as BCD, so 0x11 is the 11th.
SeriesSpec Series(int slot, uint16_t number, uint8_t day, uint8_t hour, uint8_t bits, int rows, int base)
{
    SeriesSpec s;
    s.slot = slot;
    s.number = number;
    s.date = {day, 0x03, 0x24};
    s.time = {hour, 0x00, 0x00};
    s.sensorBits = bits;
    // The number of values must be rows × set sensor bits, because the readings are packed without
    // gaps for absent sensors.
    s.values = Readings(rows, std::popcount(unsigned(bits)), base);
    s.description = "Series " + std::to_string(number);
    s.limitCount = 1;
    s.limits = {int16_t(180 + number), 0, 0, 0};
    s.limitTimes = {uint16_t(600 + slot), 0, 0, 0};
    for (size_t c = 0; c < 24; ++c)
        s.counters[c] = uint16_t(slot * 100 + c);
    s.maxima = {int16_t(1000 + slot), 2000, 3000, int16_t(900 + 10 * slot), 52, 3777};
    return s;
}

// A logger whose ring holds series 3 (slot 2), 4 (slots 3-4), 5 (slot 5) and
// 6 (slots 6, 7 and 0); slot 1 is free.
RiloModel RingLogger()
{
    RiloModel m = emu::MakeRiloLogger();
    emu::AddSeries(m, Series(2, 3, 0x11, 0x08, 0x0B, 5, 100));   // 3 sensors, 5 readings: 23 bytes
    // Series 4 is split over two slots with 10 and 7 readings, which the library must join to 17.
    emu::AddSeries(m, Series(3, 4, 0x12, 0x08, 0x3F, 10, 200));
    emu::AddSeries(m, Series(4, 4, 0x12, 0x09, 0x3F, 7, 300));
    emu::AddSeries(m, Series(5, 5, 0x13, 0x08, 0x21, 20, 400));
    // The hours rise from 08 to 10 over slots 6, 7 and 0. The start time reported for series 6
    // therefore shows whether its first slot was found across the wrap or slot 0 was simply taken
    // first.
    emu::AddSeries(m, Series(6, 6, 0x20, 0x08, 0x3F, 4, 500));
    emu::AddSeries(m, Series(7, 6, 0x20, 0x09, 0x3F, 4, 600));
    emu::AddSeries(m, Series(0, 6, 0x20, 0x10, 0x3F, 3, 700));
    return m;
}

// Every byte of the image against the logger's memory, field by field.
void ExpectImageEqualsLogger(const LoggerImage& im, const RiloModel& m)
{
    // Compares a run of image bytes with a run of logger memory. The two offsets are separate
    // because the image has bytes of its own in between, such as the terminating zeros after the
    // texts.
    auto same = [&](size_t imageAt, size_t configAt, size_t n, const char* what) {
        EXPECT_EQ(0, std::memcmp(&im.bytes[imageAt], &m.config[configAt], n)) << what;
    };
    same(image::kConfig, 0, 13, "configuration bytes 0-12");
    same(image::kLimits, 13, 76, "limits, limit times, calibration");
    same(image::kUserText, 89, 72, "user text");
    EXPECT_EQ(im.At(image::kUserText + 72), 0);
    same(image::kDescription, 161, 24, "description");
    EXPECT_EQ(im.At(image::kDescription + 24), 0);
    // The image holds the clock as day, month, year, hour, minute, second, while the registers run
    // the other way with seconds at 0. Register 3 is left out, and the masks drop upper bits that
    // are not part of the value.
    const uint8_t clock[6] = {uint8_t(m.clock[4] & 0x3F), uint8_t(m.clock[5] & 0x3F), m.clock[6],
                              uint8_t(m.clock[2] & 0x3F), uint8_t(m.clock[1] & 0x7F), uint8_t(m.clock[0] & 0x7F)};
    EXPECT_EQ(0, std::memcmp(&im.bytes[image::kClock], clock, 6));
    for (int k = 0; k < kSeriesSlots; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        const size_t s = im.Slot(k), h = m.HeaderAddress(k);
        same(s, h, 13, "date to sensor bits");
        // The sensor count is not in the logger's header but derived from sensor bits 0 to 5. It
        // takes one byte, so header bytes 13 to 77 land one place further on in the image. Header
        // bytes 78 and 79 are moved elsewhere, which puts the description, header byte 80, at 79.
        EXPECT_EQ(im.At(s + 13), std::popcount(unsigned(m.config[h + 12] & 0x3F)));
        same(s + 14, h + 13, 65, "limits and counters");
        same(s + 79, h + 80, 24, "description");
        same(s + 104, h + 104, 12, "maxima");
        EXPECT_EQ(im.At(s + image::kSlotXor), m.config[h + 78]);
        EXPECT_EQ(im.At(s + image::kSlotStatus), m.config[h + 79]);
        EXPECT_EQ(im.At(s + image::kSlotRead), 1);
        const size_t bytes = im.SlotByteCount(k);
        same(s + image::kSlotData, m.DataAddress(k), bytes, "logged data");
        // The XOR is worked out again from the emulator's own memory, so the flag in the image is
        // checked against the data and not against the library's calculation. The flag must be 0
        // where they differ.
        uint8_t x = 0;
        for (size_t i = 0; i < bytes; ++i)
            x ^= m.config[m.DataAddress(k) + i];
        EXPECT_EQ(im.At(s + image::kSlotXorOk), x == m.config[h + 78] ? 1 : 0);
    }
}

}  // namespace

TEST_F(RiloFixture, ReadingTheLoggerFillsTheImageWithItsWholeMemoryAndWritesNothing)
{
    const RiloModel model = RingLogger();
    StartEmulator(model);
    ASSERT_EQ(api->Open(kPort, 0), 1);
    std::vector<int> progress;
    // Records each change of the progress value. The header status reaches 1000 before the logged
    // data are in, so the wait also needs the data activity to have ended; otherwise the image
    // would be compared half filled.
    ASSERT_TRUE(Pump([&] {
        const int p = api->HeaderStatus();
        if (progress.empty() || progress.back() != p)
            progress.push_back(p);
        return p == 1000 && !(api->Protocol().ActiveBits() & kActData);
    }));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.size(), 20u);
    ExpectImageEqualsLogger(api->Protocol().Image(), model);
    EXPECT_TRUE(emu->Writes().empty());
    // The write list holds what the emulator carried out. Counting the frames of the three writing
    // commands as well rules out attempts that were refused.
    EXPECT_EQ(emu->CountFrames(4) + emu->CountFrames(5) + emu->CountFrames(6), 0u);
    // 23 bytes for 3 sensors and 5 readings (22.5 rounded up).
    EXPECT_EQ(api->Protocol().Image().SlotByteCount(2), 23u);
}

TEST_F(RiloFixture, CalibrationOrIdentityThatLooksInvalidIsLeftAsItIs)
{
    RiloModel model = RingLogger();
    emu::SetCalibration(model, 0, {0, 980, 1940, 2900, 3777});    // first point 0
    emu::SetCalibration(model, 3, {52, 980, 900, 2900, 3777});    // not rising
    emu::SetCalibration(model, 5, {201, 980, 1940, 2900, 3777});  // first point above 200
    model.SetWord(2, 0xFFFF);
    StartEmulator(model);
    // Debugging must be on before the memory is read, since the complaints looked for below are
    // logged during that read.
    api->Log().SetDebug(true);
    OpenAndReadAll();
    ExpectImageEqualsLogger(api->Protocol().Image(), model);
    // Nothing is requested: no write of any kind reaches the logger.
    for (int i = 0; i < 200; ++i)
        api->DoComm();
    EXPECT_EQ(api->WriteStatus(), 0);
    EXPECT_TRUE(emu->Writes().empty());
    // The log counts sensors from 1, so tables 0, 3 and 5 appear as sensors 1, 4 and 6. Sensor 2
    // has a sound table and must not be mentioned.
    const std::string log = ReadFile(stateHome / "QRV" / "Eventlog.txt");
    EXPECT_NE(log.find("calibration table of sensor 1 looks invalid"), std::string::npos);
    EXPECT_NE(log.find("calibration table of sensor 4 looks invalid"), std::string::npos);
    EXPECT_NE(log.find("calibration table of sensor 6 looks invalid"), std::string::npos);
    EXPECT_EQ(log.find("sensor 2 looks"), std::string::npos);
}

TEST_F(RiloFixture, SeriesAreListedOnceEachInRingOrder)
{
    StartEmulator(RingLogger());
    OpenAndReadAll();
    SeriesInfo s;
    // The list begins at slot 2, after the free slot, and not at slot 0, which holds the tail of
    // series 6.
    ASSERT_EQ(api->FirstSeries(s), 1);
    EXPECT_EQ(s.series, 3);
    EXPECT_EQ(s.date, "11-03-2024");
    EXPECT_EQ(s.time, "08:00:00");
    EXPECT_EQ(s.readings, 5);
    EXPECT_EQ(s.sensorCount, 3);
    EXPECT_EQ(s.sensorBits, 0x0B);
    EXPECT_EQ(s.description, "Series 3                ");
    EXPECT_EQ(s.limitCount, 1);
    EXPECT_EQ(s.limits[0], 183);
    EXPECT_EQ(s.limitTimes[0], 602);
    EXPECT_EQ(s.counters[1][2], 208);
    // Maxima through the calibration: 52 → 0, 3777 → 3840.
    EXPECT_EQ(s.maxima[4], 0);
    EXPECT_EQ(s.maxima[5], 3840);

    ASSERT_EQ(api->NextSeries(s), 1);
    EXPECT_EQ(s.series, 4);
    // Readings are summed over the slots, 10 + 7. Counters and maxima are not: they come from the
    // last slot of the series, here slot 4, hence 400 and 1004.
    EXPECT_EQ(s.readings, 17);
    EXPECT_EQ(s.counters[0][0], 400);  // the last slot's counters
    EXPECT_EQ(s.maxima[0], Calibrate(1004, std::array<int16_t, 5>{52, 980, 1940, 2900, 3777}.data()));
    ASSERT_EQ(api->NextSeries(s), 1);
    EXPECT_EQ(s.series, 5);
    ASSERT_EQ(api->NextSeries(s), 1);
    // Series 6 over slots 6, 7 and 0, once, from its first slot.
    EXPECT_EQ(s.series, 6);
    EXPECT_EQ(s.readings, 11);
    EXPECT_EQ(s.time, "08:00:00");
    EXPECT_EQ(s.date, "20-03-2024");
    // Slot 1 is free: the list ends there.
    EXPECT_EQ(api->NextSeries(s), 0);
    // When the list ends the structure is cleared, so a caller does not keep the details of the
    // previous series.
    EXPECT_EQ(s.series, 0);
    EXPECT_EQ(s.readings, 0);
}

TEST_F(RiloFixture, ReadingsComeRowByRowAcrossTheSlotsOfASeries)
{
    const RiloModel model = RingLogger();
    StartEmulator(model);
    OpenAndReadAll();
    // Series 6 as it must come out: four rows from slot 6, four from slot 7 and three from slot 0,
    // 11 rows of six values in the order they were logged.
    const std::vector<uint16_t> expected = [] {
        std::vector<uint16_t> all;
        for (int base : {500, 600}) {
            auto part = Readings(4, 6, base);
            all.insert(all.end(), part.begin(), part.end());
        }
        auto last = Readings(3, 6, 700);
        all.insert(all.end(), last.begin(), last.end());
        return all;
    }();
    int16_t xorStatus = -1, v[6];
    std::vector<uint16_t> got;
    ASSERT_EQ(api->FirstData(6, 0, xorStatus, v), 1);
    EXPECT_EQ(xorStatus, 1);
    // FirstData has already delivered row 0, so the row is stored before NextData is asked; a
    // plain while loop would lose it.
    do {
        got.insert(got.end(), v, v + 6);
    } while (api->NextData(6, v) == 1);
    EXPECT_EQ(got, expected);

    // Sensors 1, 2 and 4 of series 3; the others stay 0; calibrated on request.
    ASSERT_EQ(api->FirstData(3, 1, xorStatus, v), 1);
    // The raw readings hold three values a row, but the output has a fixed place for each sensor.
    // Bits 0x0B are sensors 1, 2 and 4, so the third packed value belongs in v[3].
    const auto raw = Readings(5, 3, 100);
    const int16_t points[5] = {52, 980, 1940, 2900, 3777};
    EXPECT_EQ(v[0], Calibrate(raw[0], points));
    EXPECT_EQ(v[1], Calibrate(raw[1], points));
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], Calibrate(raw[2], points));
    EXPECT_EQ(v[4], 0);
    int rows = 1;
    while (api->NextData(3, v) == 1)
        ++rows;
    EXPECT_EQ(rows, 5);
    // Series 9 does not exist. Number 0 must be refused too, although it is the number a cleared
    // slot carries.
    EXPECT_EQ(api->FirstData(9, 0, xorStatus, v), 0);
    EXPECT_EQ(api->FirstData(0, 0, xorStatus, v), 0);
}

TEST_F(RiloFixture, DataThatDoesNotMatchItsXorIsKeptAndFlagged)
{
    RiloModel model = RingLogger();
    // Replaces slot 7 with the same series part but a wrong XOR. Slots 6 and 0 stay correct, so
    // this shows that one bad slot is enough to flag the whole series.
    SeriesSpec spoiled = Series(7, 6, 0x20, 0x09, 0x3F, 4, 600);
    spoiled.spoilXor = true;
    emu::AddSeries(model, spoiled);
    StartEmulator(model);
    OpenAndReadAll();
    EXPECT_EQ(api->Protocol().Image().SlotByte(7, image::kSlotXorOk), 0);
    EXPECT_EQ(api->Protocol().Image().SlotByte(6, image::kSlotXorOk), 1);
    int16_t xorStatus = -1, v[6];
    ASSERT_EQ(api->FirstData(6, 0, xorStatus, v), 1);
    EXPECT_EQ(xorStatus, 0);
    // A wrong XOR does not hold back the download: the series counts as complete and its rows are
    // handed out, with the status telling the caller.
    EXPECT_EQ(api->DataStatus(6), 1000);
}

TEST_F(RiloFixture, DataProgressRisesToAThousandForEverySeries)
{
    StartEmulator(RingLogger());
    ASSERT_EQ(api->Open(kPort, 0), 1);
    // Waits for the headers alone, so that the downloads are still to be watched in the next loop.
    ASSERT_TRUE(Pump([&] { return api->HeaderStatus() == 1000; }));
    // Each series' progress only rises; the step at which each one reached
    // 1000 tells the order of the downloads (series done between two looks
    // share a step).
    const int series[] = {3, 4, 5, 6};
    std::map<int, std::vector<int>> seen;
    std::map<int, int> doneAt;
    int step = 0;
    ASSERT_TRUE(Pump([&] {
        ++step;
        for (int s : series) {
            const int p = api->DataStatus(s);
            auto& v = seen[s];
            // Equal values in a row are stored once, which keeps the lists short and leaves their
            // order to be checked.
            if (v.empty() || v.back() != p)
                v.push_back(p);
            if (p == 1000 && !doneAt.count(s))
                doneAt[s] = step;
        }
        return doneAt.size() == std::size(series);
    }));
    // One intermediate value in any of the series is enough, because a short series can go from 0
    // to 1000 between two looks.
    bool between = false;
    for (int s : series) {
        EXPECT_TRUE(std::is_sorted(seen[s].begin(), seen[s].end())) << s << ": " << ::testing::PrintToString(seen[s]);
        for (int p : seen[s])
            between = between || (p > 0 && p < 1000);
    }
    EXPECT_TRUE(between) << "progress is reported on the way, not only at the end";
    // Series 6 was read first (the highest number starts the download), then
    // the ring on from slot 1: series 3 before 4, series 5 last.
    EXPECT_LE(doneAt[6], doneAt[3]);
    EXPECT_LE(doneAt[3], doneAt[4]);
    EXPECT_LE(doneAt[4], doneAt[5]);
    // Series 7 is not in the logger, and 70000 does not fit a 16-bit series number; both give 0
    // and not an error value.
    EXPECT_EQ(api->DataStatus(7), 0);
    EXPECT_EQ(api->DataStatus(70000), 0);
}

TEST_F(RiloFixture, UserSettingsWriteSendsOnlyTheChangedBytesInTheirOrder)
{
    StartEmulator(RingLogger());
    OpenAndReadAll();
    emu->ClearLog();
    // The first limit has time 0 and is dropped, so 200 with time 30 moves up to first place and
    // the count becomes 1. Only bytes that differ go out: the high bytes of the limits were 0
    // already, while 600 = 0x0258 to 30 = 0x001E changes both bytes of the time.
    const int16_t limits[4] = {100, 200, 0, 0};
    const int32_t times[4] = {0, 30, 0, 0};
    ASSERT_EQ(api->WriteSettings("24-12-2025", "14:31:15", 1, 258, limits, times, "Line 3 oven, weekly check",
                                 "Polyester white"),
              1);
    ASSERT_TRUE(Pump([&] { return api->WriteStatus() == 1000; }));
    const std::vector<RiloWrite> expected = {
        {6, 1, 0x31},                    // minutes
        {5, 6, 0x02},   {5, 7, 0x01},    // log interval 258
        {5, 13, 0xC8},  {5, 15, 0x00},   // limits: 200 first, the second cleared
        {5, 21, 0x1E},  {5, 23, 0x00},   // limit times, low bytes
        {5, 22, 0x00},  {5, 24, 0x00},   // and high bytes
        {5, 12, 0x01},                   // one limit
        {5, 94, '3'},                    // the one changed character of the user text
        {5, 0, 0x08},                    // flags: Fahrenheit, last
    };
    EXPECT_EQ(emu->Writes(), expected);
    UserSettings s;
    ASSERT_EQ(api->ReadSettings(s), 1);
    EXPECT_EQ(s.time, "14:31:15");
    EXPECT_EQ(s.logInterval, 258);
    EXPECT_EQ(s.limitCount, 1);
    EXPECT_EQ(s.limits[0], 200);
    EXPECT_EQ(s.limitTimes[0], 30);
    EXPECT_EQ(s.celsiusFahrenheit, 1);
    EXPECT_EQ(s.userText.substr(0, 25), "Line 3 oven, weekly check");

    // The same settings again: nothing to send.
    emu->ClearLog();
    ASSERT_EQ(api->WriteSettings("24-12-2025", "14:31:15", 1, 258, limits, times, "Line 3 oven, weekly check",
                                 "Polyester white"),
              1);
    // With no difference the write still has to finish with 1000, or a caller waiting for it would
    // hang, even though not a single frame is sent.
    ASSERT_TRUE(Pump([&] { return api->WriteStatus() == 1000; }));
    EXPECT_TRUE(emu->Writes().empty());
    EXPECT_EQ(emu->CountFrames(-1), 0u);
}

TEST_F(RiloFixture, RefusedWritesAreRetriedFourTimesThenGivenUp)
{
    struct Case {
        int refusals;
        bool done;
    } cases[] = {{4, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusals);
        StartEmulator(RingLogger());
        api = std::make_unique<RiloApi>();
        api->Log().SetDebug(true);
        OpenAndReadAll();
        // Of these settings only the log interval differs, 10 to 11, so one byte is written and
        // all frames of command 5 are attempts at that byte. Four refusals give five frames and
        // one write; five refusals also give five frames, but no write.
        emu->InjectFault({RiloFault::Refused, 5, c.refusals});
        const int16_t limits[4] = {180, 200, 0, 0};
        const int32_t times[4] = {600, 300, 0, 0};
        api->WriteSettings("24-12-2025", "14:30:15", 0, 11, limits, times, "Line 2 oven, weekly check",
                           "Polyester white");
        // Waits for the activity to end and not for status 1000, which the case that gives up does
        // not reach.
        Pump([&] { return !(api->Protocol().ActiveBits() & kActUserWrite) && !api->Protocol().PendingBits(); });
        EXPECT_EQ(api->WriteStatus() == 1000, c.done);
        EXPECT_EQ(emu->CountFrames(5), size_t(c.refusals) + (c.done ? 1 : 0));
        EXPECT_EQ(emu->Writes().size(), c.done ? 1u : 0u);
        const std::string log = ReadFile(stateHome / "QRV" / "Eventlog.txt");
        EXPECT_EQ(log.find("px_ErrorInWriteSet: No Reply or result is not OK") != std::string::npos, !c.done);
        api.reset();
        emu->Stop();
        // The log is removed so that the error line of one case cannot be found in the next.
        std::filesystem::remove(stateHome / "QRV" / "Eventlog.txt");
    }
}

TEST_F(RiloFixture, LiveReadingsGiveTheLastAnswerAndLeaveLiveModeOnStop)
{
    RiloModel model = RingLogger();
    model.calibrated = {640, 641, -32, 0, 3200, 12};
    model.raw = {1100, 1101, 1102, 1103, 1104, 4095};
    StartEmulator(model);
    OpenAndReadAll();
    int16_t raw[6], cal[6];
    // Before live mode has delivered an answer there are no values, and the call says so with 0.
    EXPECT_EQ(api->LiveValues(raw, cal), 0);
    api->StartLive(1);
    ASSERT_TRUE(Pump([&] { return api->LiveValues(raw, cal) == 1; }));
    EXPECT_EQ(std::vector<int16_t>(cal, cal + 6), (std::vector<int16_t>{640, 641, -32, 0, 3200, 12}));
    EXPECT_EQ(std::vector<int16_t>(raw, raw + 6), (std::vector<int16_t>{1100, 1101, 1102, 1103, 1104, 4095}));
    EXPECT_EQ(emu->Writes().front(), (RiloWrite{4, 33, 0x10}));  // calibration mode
    // As reading words: calibrated values in 0.3125 °C steps, a raw reading
    // above 4094 marks the sensor as faulty.
    const uint32_t words[6] = {0x0107A120, 0x0107A120, 0x01046CD0, 0x010493E0, 0x0113D620, 0x80000001};
    // Below the leading 0x01 the words count thousandths of a degree from an offset of 300000: 640
    // is 200 °C and gives 500000, -32 is -10 °C and gives 290000. 641 would be 200.3125 °C but
    // yields the same word as 640. The last sensor's calibrated 12 is ignored because its raw
    // reading is 4095.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(facade::EncodeFirstGenTemperature(cal[i], raw[i]), words[i]) << i;
    // Values are asked again every few ticks.
    const size_t asked = emu->CountFrames(0);
    Pump([&] { return emu->CountFrames(0) >= asked + 3; }, 3000);
    EXPECT_GE(emu->CountFrames(0), asked + 3);
    // StopLive runs the communication itself until live mode is left and returns the number of
    // ticks it took, so no Pump is needed here.
    const int waited = api->StopLive();
    EXPECT_LE(waited, 21);
    EXPECT_EQ(emu->Writes().back(), (RiloWrite{4, 33, 0x00}));
    EXPECT_FALSE(api->Protocol().ActiveBits() & kActLive);
    EXPECT_EQ(emu->WithModel([](RiloModel& m) { return m.liveMode; }), 0);
}

TEST_F(RiloFixture, StopReturnsAfterAboutTwentyTicksWhenTheLoggerIsSilent)
{
    StartEmulator(RingLogger());
    OpenAndReadAll();
    api->StartLive(0);
    int16_t raw[6], cal[6];
    ASSERT_TRUE(Pump([&] { return api->LiveValues(raw, cal) == 1; }));
    // The fault covers any command and far more replies than a stop can ask for, so the request to
    // leave live mode is not answered either.
    emu->InjectFault({RiloFault::NoReply, -1, 1000});
    const auto t0 = Clock::now();
    const int waited = api->StopLive();
    // The wait is bounded in ticks as well as in time: a silent logger delays the caller by about
    // twenty ticks and does not block it.
    EXPECT_GE(waited, 20);
    EXPECT_LE(waited, 22);
    EXPECT_LT(MsSince(t0), 2500);
}

TEST_F(RiloFixture, SpoiledRepliesAreRetriedAndTheImageStillMatches)
{
    struct Case {
        const char* what;
        RiloFault kind;
        int packet;
        int after;  // reads let through first
    } cases[] = {
        {"bad checksum", RiloFault::BadChecksum, 0, 0},
        {"reply byte of another command", RiloFault::WrongReplyByte, 0, 0},
        {"status packet to a read", RiloFault::WrongPacketKind, 0, 0},
        {"packets out of order", RiloFault::WrongSequence, 1, 0},
        {"noise before the reply", RiloFault::Noise, 0, 0},
        {"reply cut short", RiloFault::Truncated, 0, 0},
        {"no reply", RiloFault::NoReply, 0, 0},
        {"damage in a later packet", RiloFault::BadChecksum, 5, 1},
        {"a series header", RiloFault::BadChecksum, 14, 5},
    };
    const RiloModel model = RingLogger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartEmulator(model);
        api = std::make_unique<RiloApi>();
        // One read is spoiled, once: after the given number of undisturbed reads, in the given
        // packet of its reply. With 5 let through, both configuration reads and three series
        // headers have passed and the fault hits the next header.
        emu->InjectFault({c.kind, 1, 1, c.packet, c.after});
        OpenAndReadAll(4);
        ExpectImageEqualsLogger(api->Protocol().Image(), model);
        // The spoiled read went out again, and only that one.
        std::vector<std::array<uint8_t, 3>> reads;
        // The command number sits in bits 2 to 4 of the first frame byte; 1 is a memory read. The
        // next three bytes are the address, low byte first, and the length, so equal triples mean
        // the same read.
        for (const auto& f : emu->Frames())
            if (((f[0] >> 2) & 7) == 1)
                reads.push_back({f[1], f[2], f[3]});
        ASSERT_GT(reads.size(), size_t(c.after) + 1);
        EXPECT_EQ(reads[size_t(c.after)], reads[size_t(c.after) + 1]);
        // With one of the two equal requests taken out, no other neighbours may be equal. A second
        // repeat anywhere would mean that an undamaged reply had been asked for again.
        reads.erase(reads.begin() + c.after);
        EXPECT_EQ(std::adjacent_find(reads.begin(), reads.end()), reads.end());
        api.reset();
        emu->Stop();
    }
}

TEST_F(RiloFixture, ADataChunkSpoiledMidwayIsAskedAgainFromTheFirstByteNotStored)
{
    const RiloModel model = RingLogger();
    StartEmulator(model);
    // Ten reads of the memory come first (configuration twice, eight series
    // headers); the first data chunk (series 6, slot 6: 36 bytes in 5 packets)
    // then breaks in its fourth packet, after 24 bytes were stored.
    emu->InjectFault({RiloFault::BadChecksum, 1, 1, 3, 10});
    OpenAndReadAll(4);
    ExpectImageEqualsLogger(api->Protocol().Image(), model);
    std::vector<std::array<uint8_t, 5>> reads;
    for (const auto& f : emu->Frames())
        if (((f[0] >> 2) & 7) == 1)
            reads.push_back(f);
    // Index 10 is the first data read, after the ten memory reads, and index 11 its continuation.
    // Packets carry 8 bytes, so three good ones make 24. The repeat starts there and asks for the
    // remaining 12, unlike the configuration and header reads, which are repeated whole.
    ASSERT_GE(reads.size(), 12u);
    const uint16_t first = uint16_t(reads[10][1] | (reads[10][2] << 8));
    const uint16_t second = uint16_t(reads[11][1] | (reads[11][2] << 8));
    EXPECT_EQ(first, model.DataAddress(6));
    EXPECT_EQ(reads[10][3], 36);
    EXPECT_EQ(second, first + 24);
    EXPECT_EQ(reads[11][3], 36 - 24);
}

TEST_F(RiloFixture, ALoggerThatNeverAnswersKeepsTheHeaderReadRestarting)
{
    StartEmulator(RingLogger());
    emu->InjectFault({RiloFault::NoReply, 2, 100000});  // the clock never answers
    api->Log().SetDebug(true);
    ASSERT_EQ(api->Open(kPort, 0, 3), 1);
    // Seven failed attempts of 13 transmissions each, then the read starts
    // over from the configuration bytes.
    ASSERT_TRUE(Pump([&] { return emu->CountFrames(1) >= 3; }, 60000));
    // The count must be exactly 91 when the third memory read appears: two reads belong to the
    // first pass, and the third is the read starting over.
    EXPECT_EQ(emu->CountFrames(2), 7u * 13);
    // 110 is the progress at which the clock has been read. Staying below it also keeps the
    // settings unreadable.
    EXPECT_LT(api->HeaderStatus(), 110);
    UserSettings s;
    EXPECT_EQ(api->ReadSettings(s), 0);
    const std::string log = ReadFile(stateHome / "QRV" / "Eventlog.txt");
    EXPECT_NE(log.find("Unable to read information from the datalogger"), std::string::npos);
}

TEST_F(RiloFixture, AFatalErrorOrBadBlockSizeGivesSettingsButNoSeries)
{
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "fatal error" : "block size");
        RiloModel model = RingLogger();
        if (which == 0)
            model.fatalRegister = 3;
        else
            model.SetWord(10, 0x4000);
        StartEmulator(model);
        api = std::make_unique<RiloApi>();
        ASSERT_EQ(api->Open(kPort, 0), 1);
        ASSERT_TRUE(Pump([&] { return !api->Protocol().ActiveBits(); }));
        // Runs on for 50 more ticks, so a header read that started again by itself would show in
        // the frame count below.
        for (int i = 0; i < 50; ++i)
            api->DoComm();
        EXPECT_LT(api->HeaderStatus(), 1000);
        EXPECT_EQ(emu->CountFrames(1), 2u);  // configuration only, no series header
        UserSettings s;
        ASSERT_EQ(api->ReadSettings(s), 1);
        // The two causes are kept apart: a bad block size does not appear as a fatal error, and
        // the diagnostics give the size as the logger reported it.
        EXPECT_EQ(s.fatalError, which == 0 ? 3 : 0);
        Diagnostics d;
        ASSERT_EQ(api->ReadDiagnostics(d), 1);
        EXPECT_EQ(d.blockSize, which == 0 ? 0x2000 : 0x4000);
        EXPECT_EQ(d.idNumber, 1234);
        SeriesInfo info;
        EXPECT_EQ(api->FirstSeries(info), 0);
        api.reset();
        emu->Stop();
    }
}

TEST_F(RiloFixture, SettingsAreReadableOnceTheHeaderReadPassedTheClock)
{
    StartEmulator(RingLogger());
    ASSERT_EQ(api->Open(kPort, 0), 1);
    UserSettings s;
    // Open alone reads nothing from the logger; the settings arrive as the communication is
    // pumped.
    EXPECT_EQ(api->ReadSettings(s), 0);
    ASSERT_TRUE(Pump([&] { return api->HeaderStatus() >= 110; }));
    ASSERT_EQ(api->ReadSettings(s), 1);
    EXPECT_EQ(s.date, "24-12-2025");
    EXPECT_EQ(s.time, "14:30:15");
    EXPECT_EQ(s.idNumber, 1234);
    EXPECT_EQ(s.logInterval, 10);
    EXPECT_EQ(s.limitCount, 2);
    EXPECT_EQ(s.limits[1], 200);
    EXPECT_EQ(s.limitTimes[0], 600);
    // Texts come back at full field length, padded with blanks: 25 characters of text and 47
    // blanks for the user text, 15 and 9 for the description.
    EXPECT_EQ(s.userText, std::string("Line 2 oven, weekly check") + std::string(72 - 25, ' '));
    EXPECT_EQ(s.description, std::string("Polyester white") + std::string(24 - 15, ' '));
}

TEST_F(RiloFixture, TheLibraryFilesLiveInTheStateFolderAndNeverFollowALink)
{
    StartEmulator(RingLogger());
    OpenAndReadAll();
    const std::filesystem::path folder = stateHome / "QRV";
    ASSERT_EQ(api->DumpInfo(), 1);
    const std::string dump = ReadFile(folder / "px_info.dat");
    ASSERT_EQ(dump.size(), kImageSize);
    EXPECT_EQ(0, std::memcmp(dump.data(), api->Protocol().Image().bytes.data(), kImageSize));
    // Nothing may be written to the working directory; the same is checked for the log further
    // down.
    EXPECT_FALSE(std::filesystem::exists("px_info.dat"));

    api->Log().SetDebug(true);
    api->Log().Log("hello");
    api->Log().SetDebug(false);
    const std::string log = ReadFile(folder / "Eventlog.txt");
    EXPECT_EQ(log.substr(0, 80), "\n" + std::string(79, '*'));
    EXPECT_NE(log.find("Debugging enabled"), std::string::npos);
    EXPECT_NE(log.find("Debugging disabled"), std::string::npos);
    // "\n[%6u] " + 24-character date + blank + blank + text
    const size_t at = log.find("hello");
    ASSERT_NE(at, std::string::npos);
    const size_t entry = log.rfind("\n[", at);
    EXPECT_EQ(at - entry, 1 + 8 + 1 + 24 + 2);
    EXPECT_EQ(log[entry + 8], ']');
    EXPECT_FALSE(std::filesystem::exists("Eventlog.txt"));

    // A link put in place of either file is not followed.
    const std::filesystem::path target = stateHome / "target";
    { std::ofstream(target) << "keep"; }
    // Both files have to go first, because a symbolic link cannot be created where a file exists.
    std::filesystem::remove(folder / "px_info.dat");
    std::filesystem::remove(folder / "Eventlog.txt");
    std::filesystem::create_symlink(target, folder / "px_info.dat");
    std::filesystem::create_symlink(target, folder / "Eventlog.txt");
    // The dump reports the refusal with 0, while the log has no result to return. The unchanged
    // target checks both of them.
    EXPECT_EQ(api->DumpInfo(), 0);
    api->Log().SetDebug(true);
    api->Log().Log("not here");
    EXPECT_EQ(ReadFile(target), "keep");
}

TEST_F(RiloFixture, SensorBitsAboveTheSixSensorsAreNoSensors)
{
    // A header whose sensor byte has bits 6 and 7 set as well: the logger has
    // six sensors, so only bits 0-5 count, for the layout handed out too.
    RiloModel model = emu::MakeRiloLogger();
    SeriesSpec series = Series(0, 8, 0x11, 0x08, 0x05, 3, 100);
    emu::AddSeries(model, series);
    // The bits are changed after the data were packed for two sensors. Counting all of 0xC5 would
    // give four sensors a row, and the six readings would no longer split into three rows. The XOR
    // stays right because it covers the data and not the header.
    model.config[model.HeaderAddress(0) + 12] = 0xC5;
    StartEmulator(model);
    OpenAndReadAll();
    SeriesInfo s;
    ASSERT_EQ(api->FirstSeries(s), 1);
    EXPECT_EQ(s.sensorCount, 2);
    EXPECT_EQ(s.sensorBits, 0x05);
    int16_t x, v[6];
    ASSERT_EQ(api->FirstData(8, 0, x, v), 1);
    EXPECT_EQ(std::vector<int16_t>(v, v + 6), (std::vector<int16_t>{int16_t(series.values[0]), 0,
                                                                    int16_t(series.values[1]), 0, 0, 0}));
    int rows = 1;
    while (api->NextData(8, v) == 1)
        ++rows;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(x, 1);
}

TEST_F(RiloFixture, ASlotClaimingMoreReadingsThanFitIsReadOnlyAsFarAsItsArea)
{
    // 1000 rows of six sensors would take 9000 bytes; a slot's area holds
    // 8191. The rest is fetched but not stored, and rows stop at the area.
    RiloModel model = emu::MakeRiloLogger();
    SeriesSpec series = Series(0, 2, 0x11, 0x08, 0x3F, 1000, 100);
    // Values from the eleventh row on are zero, so what lies beyond the slot's area adds nothing
    // to the XOR.
    std::fill(series.values.begin() + 60, series.values.end(), uint16_t(0));
    emu::AddSeries(model, series);
    StartEmulator(model);
    api->Log().SetDebug(true);
    OpenAndReadAll();
    int16_t x, v[6];
    ASSERT_EQ(api->FirstData(2, 0, x, v), 1);
    EXPECT_EQ(v[0], int16_t(series.values[0]));
    int rows = 1;
    while (api->NextData(2, v) == 1)
        ++rows;
    // A row takes 9 bytes, and the 911th would end at 8199, past the 8191 that the area holds. The
    // count follows from the area and not from the 1000 in the header.
    EXPECT_EQ(rows, 910);  // 910 rows take 8190 bytes
    EXPECT_NE(ReadFile(stateHome / "QRV" / "Eventlog.txt").find("Memory lay-out mismatch"), std::string::npos);
}

namespace {

// A logger with one series of two sensors.
RiloModel SeriesLogger()
{
    // The two sensors run as 500 + row and 1500 + row, so each row can be recognised by its values
    // and a lost or repeated row is noticed.
    RiloModel m = emu::MakeRiloLogger();
    SeriesSpec s;
    s.number = 9;
    s.sensorBits = 0x03;
    for (int r = 0; r < 200; ++r) {
        s.values.push_back(uint16_t(500 + r));
        s.values.push_back(uint16_t(1500 + r));
    }
    emu::AddSeries(m, s);
    return m;
}

// The line stalls once the header has been read (its two settings reads and
// eight slot headers), for `ms`.
emu::LineFaults StallAfterTheHeader(int ms)
{
    // The stall applies to memory reads, which are command 1. The header therefore completes
    // normally and just the download of the data is held up.
    emu::LineFaults stall;
    stall.command = 1;
    stall.stallAfter = 11;
    stall.stallMs = ms;
    return stall;
}

}  // namespace

TEST_F(RiloFixture, DownloadWithoutAnAnswerForItsRetryBudgetFailsAndHandsOutNoRow)
{
    StartEmulator(SeriesLogger(), StallAfterTheHeader(120000));
    // A short response time-out keeps the budget (7 link resets of 13
    // transmissions each) short.
    ASSERT_EQ(api->Open(kPort, 0, 3), 1);
    ASSERT_TRUE(Pump([&] { return api->HeaderStatus() == 1000; }));
    // Progress stays short of 1000 while it tries, then the series reports
    // the failure instead of waiting for ever.
    ASSERT_TRUE(Pump([&] { return api->DataStatus(9) == -1; }, 60000));
    // By now the retries are used up and the data activity has ended. The stall of 120 seconds
    // outlasts the 60 allowed here, so no late answer can rescue the download.
    EXPECT_TRUE(api->Protocol().DataFailed());
    EXPECT_FALSE(api->Protocol().ActiveBits() & kActData);
    // The row is filled with ones beforehand to show that a refused FirstData clears it, so a
    // caller that ignores the result sees zeros and not old readings.
    int16_t xorStatus = 0, v[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(api->FirstData(9, 1, xorStatus, v), 0);
    EXPECT_EQ(std::vector<int16_t>(v, v + 6), std::vector<int16_t>(6, 0));
    EXPECT_EQ(api->NextData(9, v), 0);
}

TEST_F(RiloFixture, RowsOfASeriesNotYetReadAreNotHandedOut)
{
    StartEmulator(SeriesLogger(), StallAfterTheHeader(3000));
    ASSERT_EQ(api->Open(kPort, 0), 1);
    ASSERT_TRUE(Pump([&] { return api->HeaderStatus() == 1000; }));
    // The data are under way: no row yet.
    int16_t xorStatus = 0, v[6] = {};
    // FirstData must refuse while the status is below 1000; otherwise image bytes not yet filled
    // would be handed out as readings.
    EXPECT_LT(api->DataStatus(9), 1000);
    EXPECT_EQ(api->FirstData(9, 0, xorStatus, v), 0);
    // Once the stall is over the series comes in whole.
    ASSERT_TRUE(Pump([&] { return api->DataStatus(9) == 1000; }, 30000));
    ASSERT_EQ(api->FirstData(9, 0, xorStatus, v), 1);
    EXPECT_EQ(v[0], 500);
    EXPECT_EQ(v[1], 1500);
    // Row 0 came from FirstData, so counting starts at 1 and the counter is also the index of the
    // row NextData has just delivered.
    int rows = 1;
    while (api->NextData(9, v) == 1) {
        EXPECT_EQ(v[0], 500 + rows);
        EXPECT_EQ(v[1], 1500 + rows);
        ++rows;
    }
    EXPECT_EQ(rows, 200);
}
