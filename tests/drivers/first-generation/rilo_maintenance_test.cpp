// The maintenance activities of the first-generation library against its
// emulator: factory settings, the clock restart, clearing the series, the
// default printer lines, the order pending writes run in, and the reset with
// its two questions. The bytes on the wire are pinned from the logger's
// memory map (series headers at slot × half the block size + 672, printer
// lines at 185).
#include "tests/drivers/first-generation/rilo_fixture.h"

#include <fstream>

namespace {

using namespace rilo_test;
using namespace qrv::rilo;
using qrv::emu::RiloModel;
using qrv::emu::RiloWrite;
namespace emu = qrv::emu;

// Slot 1 holds series 7 with two sensors, so its four values are two rows; slot 4 holds series 8
// with one sensor and two rows. The word at address 4 is set by hand to the highest number, so a
// test can see it being zeroed.
RiloModel TwoSeries()
{
    RiloModel m = emu::MakeRiloLogger();
    emu::SeriesSpec a;
    a.slot = 1;
    a.number = 7;
    a.sensorBits = 0x03;
    a.values = {1000, 1100, 1200, 1300};
    emu::AddSeries(m, a);
    emu::SeriesSpec b;
    b.slot = 4;
    b.number = 8;
    b.sensorBits = 0x01;
    b.values = {900, 950};
    emu::AddSeries(m, b);
    m.SetWord(4, 8);  // last batch
    return m;
}

// A write activity can be waiting or running, so both bit sets must be free of the five write
// bits. Reading activities are left out of the mask and do not hold this up. The tests ask for it
// together with a write status of 1000.
bool Idle(RiloApi& api)
{
    const uint16_t writes = kActUserWrite | kActFactoryWrite | kActRestartClock | kActClearSeries | kActUploadPrinter;
    return !(api.Protocol().ActiveBits() & writes) && !(api.Protocol().PendingBits() & writes);
}

TEST_F(RiloFixture, FactorySettingsAreReadAndOnlyTheChangedBytesWritten)
{
    StartEmulator(emu::MakeRiloLogger());
    int32_t id = 0;
    int16_t table[30];
    ASSERT_EQ(api->Open(kPort, 0), 1);
    EXPECT_EQ(api->ReadFactory(id, table), 0);  // memory not read yet
    const int32_t none[30] = {};
    // Writing is refused for the same reason as reading: until the memory has been read there is
    // nothing to compare the new values with.
    EXPECT_EQ(api->WriteFactory(1, none), 0);
    ASSERT_TRUE(Pump([&] { return api->HeaderStatus() == 1000 && !(api->Protocol().ActiveBits() & kActData); }));
    ASSERT_EQ(api->ReadFactory(id, table), 1);
    EXPECT_EQ(id, 1234);
    // The table is flat, five points for each of six sensors, so entry i belongs to sensor i / 5
    // and point i % 5, both counted from 0. Here all sensors share the same five points.
    const int16_t defaults[5] = {52, 980, 1940, 2900, 3777};
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(table[i], defaults[i % 5]) << i;

    emu->ClearLog();
    int32_t changed[30];
    for (int i = 0; i < 30; ++i)
        changed[i] = table[i];
    changed[6] = 0x10000 + 990;  // sensor 2, point 2: only the low 16 bits count
    ASSERT_EQ(api->WriteFactory(0x1235, changed), 1);
    ASSERT_TRUE(Pump([&] { return api->WriteStatus() == 1000 && Idle(*api); }));
    // 1234 = 0x04D2 -> 0x1235: both ID bytes; 980 = 0x03D4 -> 990 = 0x03DE: its low byte at 29 + 2 × 6.
    const std::vector<RiloWrite> expected = {{5, 2, 0x35}, {5, 3, 0x12}, {5, 41, 0xDE}};
    // The high byte of the changed point is 0x03 before and after, so address 42 gets no write;
    // the 29 other points are not sent either.
    EXPECT_EQ(emu->Writes(), expected);
    ASSERT_EQ(api->ReadFactory(id, table), 1);
    EXPECT_EQ(id, 0x1235);
    EXPECT_EQ(table[6], 990);
    emu->WithModel([](RiloModel& m) {
        EXPECT_EQ(m.Word(2), 0x1235);
        EXPECT_EQ(m.Word(29 + 12), 990);
        return 0;
    });
}

TEST_F(RiloFixture, ClearingTheSeriesZeroesEveryHeadersNumberAndTheLastBatch)
{
    StartEmulator(TwoSeries());
    OpenAndReadAll();
    emu->ClearLog();
    ASSERT_EQ(api->ClearSeries(), 1);
    ASSERT_TRUE(Pump([&] { return api->WriteStatus() == 1000 && Idle(*api); }));
    std::vector<RiloWrite> expected;
    // Headers lie 4096 bytes apart and the series number is 6 bytes into each, so slot 3 has its
    // low byte at 3 × 4096 + 678 = 12966. The low bytes of all eight slots go out before the first
    // high byte, and empty slots are written as well.
    const int half = 0x2000 / 2;
    for (int k = 0; k < 8; ++k)
        expected.push_back({5, k * half + 678, 0});
    for (int k = 0; k < 8; ++k)
        expected.push_back({5, k * half + 679, 0});
    expected.push_back({5, 4, 0});
    expected.push_back({5, 5, 0});
    EXPECT_EQ(emu->Writes(), expected);
    // The logger holds no series now; the image keeps what was read.
    emu->WithModel([&](RiloModel& m) {
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(m.Word(m.HeaderAddress(k) + 6), 0) << k;
        EXPECT_EQ(m.Word(4), 0);
        return 0;
    });
    EXPECT_EQ(api->Protocol().Image().SeriesNumber(1), 7);
}

TEST_F(RiloFixture, ThePrinterLinesGoOutWholeEvenWhereTheLoggerHoldsThemAlready)
{
    RiloModel model = emu::MakeRiloLogger();
    // The first line already holds the default text. A write that skipped equal bytes, as the
    // settings write does, would send fewer than the 480 bytes (20 lines of 24 characters)
    // expected below.
    emu::SetText(model, 185, 24, "Pyrox datalogger v2.12");
    StartEmulator(model);
    OpenAndReadAll();
    emu->ClearLog();
    api->UploadDefault();
    ASSERT_TRUE(Pump([&] { return api->WriteStatus() == 1000 && Idle(*api); }));
    const std::vector<RiloWrite> writes = emu->Writes();
    ASSERT_EQ(writes.size(), 480u);
    std::string text;
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].command, 5);
        // The addresses must run without a gap from 185 to 664, which is what lets the text be
        // rebuilt by appending and then cut at line × 24.
        EXPECT_EQ(writes[i].address, int(185 + i));
        text += char(writes[i].value);
    }
    EXPECT_EQ(text.substr(0, 24), "Pyrox datalogger v2.12  ");
    EXPECT_EQ(text.substr(48, 24), "Pyrox ID:               ");
    EXPECT_EQ(text.substr(4 * 24, 24), "              :  :      ");
    EXPECT_EQ(text.substr(13 * 24, 24), std::string(24, '-'));
    EXPECT_EQ(text.substr(19 * 24, 24), "CHx 00:00:00            ");
    // The second device's name and ID line.
    const std::string zadu = DefaultPrinterText(1);
    EXPECT_EQ(zadu.substr(0, 24), "Zadu-dududu        v2.12");
    EXPECT_EQ(zadu.substr(48, 24), "Logger ID :             ");
}

TEST_F(RiloFixture, TheClockRestartWritesZeroSeconds)
{
    StartEmulator(emu::MakeRiloLogger());
    OpenAndReadAll();
    emu->ClearLog();
    api->RestartClock();
    ASSERT_TRUE(Pump([&] { return api->WriteStatus() == 1000 && Idle(*api); }));
    EXPECT_EQ(emu->Writes(), (std::vector<RiloWrite>{{6, 0, 0}}));
    EXPECT_EQ(emu->WithModel([](RiloModel& m) { return int(m.clock[0]); }), 0);
}

TEST_F(RiloFixture, PendingWritesRunOneAtATimeInTheirOrderAndTheStatusCountsThem)
{
    StartEmulator(TwoSeries());
    OpenAndReadAll();
    emu->ClearLog();
    // All limits and times are zero, so this call changes more than the description. The tail "
    // changed" takes the description to 23 characters, which puts its last one at offset 22.
    const int16_t limits[4] = {};
    const int32_t times[4] = {};
    api->WriteSettings("24-12-2025", "14:30:15", 0, 10, limits, times, "Line 2 oven, weekly check",
                       "Polyester white changed");
    api->ClearSeries();
    api->RestartClock();
    // Three waiting: the status is at most a third of the way.
    EXPECT_LE(api->WriteStatus(), 333);
    ASSERT_TRUE(Pump([&] { return api->WriteStatus() == 1000 && Idle(*api); }));
    const std::vector<RiloWrite> writes = emu->Writes();
    ASSERT_GE(writes.size(), 3u);
    // The clock restart first, then the series cleared, then the user settings.
    EXPECT_EQ(writes.front(), (RiloWrite{6, 0, 0}));
    EXPECT_EQ(writes[1], (RiloWrite{5, 678, 0}));
    EXPECT_EQ(writes.back(), (RiloWrite{5, 161 + 22, 'd'}));  // the description's last changed character
}

TEST_F(RiloFixture, TheResetAsksTwiceAndSendsOnlyOnYes)
{
    StartEmulator(emu::MakeRiloLogger());
    OpenAndReadAll();
    std::vector<std::pair<std::string, unsigned>> asked;
    // Makes a question callback that gives the chosen answer to the first question and 1 to later
    // ones. It tells them apart by the size of the shared list, so the list must be cleared before
    // each new Reset.
    auto answer = [&](int first) {
        return [&asked, first](const std::string& text, const std::string& title, unsigned flags) {
            EXPECT_EQ(title, RiloApi::Banner());
            asked.push_back({text, flags});
            return asked.size() == 1 ? first : 1;
        };
    };
    emu->ClearLog();
    // An answer of 7 ends the reset at the first question and is handed back as the result; 6 goes
    // on to the second question.
    EXPECT_EQ(api->Reset(answer(7)), 7);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "You are about to reset the Pyrox! All data will be wiped.\nPrinterlines,ID and calibration "
                              "data have to be restored afterwards.\nAre you sure to continue?");
    EXPECT_EQ(asked[0].second, 0x34u);
    // The condition is never met, so this runs to its limit and gives a wrongly queued reset time
    // to reach the line before the frames are counted.
    Pump([] { return false; }, 200);
    EXPECT_EQ(emu->CountFrames(-1), 0u);

    asked.clear();
    EXPECT_EQ(api->Reset(answer(6)), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].first, "Resetmessage is send\nTurn the device OFF and ON.\nWait till the status light stops blinking");
    ASSERT_TRUE(Pump([&] { return !emu->Writes().empty(); }, 2000));
    EXPECT_EQ(emu->Writes().front(), (RiloWrite{5, 0, 0}));
}

TEST_F(RiloStateFolder, TheDumpReadsBackOverTheImage)
{
    RiloApi a;
    // No file yet: an empty one is made and the image stays as it was.
    EXPECT_EQ(a.ReadInfo(), 1);
    EXPECT_TRUE(std::filesystem::exists(stateHome / "QRV" / "px_info.dat"));
    EXPECT_EQ(std::filesystem::file_size(stateHome / "QRV" / "px_info.dat"), 0u);
    std::string bytes(kImageSize, '\0');
    // Words are stored low byte first, so 0x39 followed by 0x30 reads back as 0x3039.
    bytes[image::kIdNumber] = 0x39;
    bytes[image::kIdNumber + 1] = 0x30;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // ReadInfo opens the file.
    std::ofstream(stateHome / "QRV" / "px_info.dat", std::ios::binary) << bytes;
    EXPECT_EQ(a.ReadInfo(), 1);
    EXPECT_EQ(a.Protocol().Image().Word(image::kIdNumber), 0x3039);
    EXPECT_EQ(a.DumpInfo(), 1);
    EXPECT_EQ(ReadFile(stateHome / "QRV" / "px_info.dat"), bytes);
}

}  // namespace
