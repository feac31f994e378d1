// The exports of rilodll, loaded as a client loads it, over the emulator: the
// library's own ticker advances the protocol between calls.
#include "tests/drivers/first-generation/rilo_fixture.h"
#include "tests/drivers/first-generation/rilodll_exports.h"

#include <cstring>

using namespace rilo_test;

namespace {

// Runs the library's exports against an emulated logger whose path is passed in QRV_SERIAL_COM5.
// Where a logger is used, the test builds a model, starts the emulator, sets the variable and only
// then opens the port. Because the library works on its own thread, results are awaited by polling
// with Eventually. Both ends are checked: what the exports return, and which frames and writes the
// emulator recorded since the last ClearLog.
class RilodllTest : public RiloStateFolder {
protected:
    void SetUp() override
    {
        RiloStateFolder::SetUp();
        std::string why;
        ASSERT_TRUE(dll.Load(QRV_BIN_DIR "/rilodll.so", &why)) << why;
    }
    void TearDown() override
    {
        // The port is closed while the emulator still runs, so the library does not lose its other
        // side in the middle of an exchange.
        dll.CloseRiloComm();
        if (emu)
            emu->Stop();
        ::unsetenv("QRV_SERIAL_COM5");
        RiloStateFolder::TearDown();
    }
    Rilodll dll;
    std::unique_ptr<qrv::emu::RiloEmulator> emu;
};

// Holds the outputs of one series listing. Everything starts at zero, so a field that the library
// leaves alone has a defined value.
struct SeriesOut {
    char datum[80] = {}, tijd[80] = {}, descr[1024] = {};
    int32_t meetreeks = 0, logint = 0, logaant = 0;
    int16_t sensnr = 0, sens = 0, limaant = 0, lim[4] = {};
    int32_t limtime[4] = {}, cnt[24] = {};
    int16_t max[6] = {};
};

// Works for GetFirstMeetreeks and GetNextMeetreeks, which take the same long list of output
// pointers. Keeping that list in one place also keeps its order right: texts, counts and sensors,
// four limits with their times, then 24 counters and six maxima.
template <typename Fn>
int16_t Series(Fn fn, SeriesOut& s)
{
    int32_t* c = s.cnt;
    return fn(s.datum, s.tijd, &s.meetreeks, &s.logint, &s.logaant, &s.sensnr, &s.sens, s.descr, &s.limaant, &s.lim[0],
              &s.lim[1], &s.lim[2], &s.lim[3], &s.limtime[0], &s.limtime[1], &s.limtime[2], &s.limtime[3], c, c + 1,
              c + 2, c + 3, c + 4, c + 5, c + 6, c + 7, c + 8, c + 9, c + 10, c + 11, c + 12, c + 13, c + 14, c + 15,
              c + 16, c + 17, c + 18, c + 19, c + 20, c + 21, c + 22, c + 23, &s.max[0], &s.max[1], &s.max[2],
              &s.max[3], &s.max[4], &s.max[5]);
}

}  // namespace

TEST_F(RilodllTest, ALoggerIsReadListedProgrammedAndWatchedThroughTheExports)
{
    qrv::emu::RiloModel model = qrv::emu::MakeRiloLogger();
    qrv::emu::SeriesSpec series;
    series.slot = 0;
    series.number = 12;
    series.date = {0x31, 0x02, 0x24};  // no such day
    // 0x05 is binary 101, so sensors 1 and 3 are present. The six values below then form three
    // rows of two: 100 and 200, 300 and 400, 500 and 600.
    series.sensorBits = 0x05;
    series.values = {100, 200, 300, 400, 500, 600};
    qrv::emu::AddSeries(model, series);
    emu = std::make_unique<qrv::emu::RiloEmulator>(model);
    ASSERT_TRUE(emu->Start());
    ::setenv("QRV_SERIAL_COM5", emu->Path().c_str(), 1);

    EXPECT_EQ(dll.RiloInfo(), 1);
    ASSERT_EQ(dll.OpenRiloComm(kPort, 0), 1);
    // Nobody calls the library: its ticker reads the whole memory.
    EXPECT_TRUE(Eventually([&] { return emu->CountFrames(1) >= 2 + 8 + 1; }));
    // 1000 is the status of a finished read; the list of series may be asked for from then on.
    EXPECT_EQ(dll.GetMeetreeksStatus(), 1000);

    SeriesOut s;
    ASSERT_EQ(Series(dll.GetFirstMeetreeks, s), 1);
    // 31 February fails the calendar check, so the fallback date appears, while the time of the
    // same header is still shown.
    EXPECT_STREQ(s.datum, "08-05-1968");
    EXPECT_STREQ(s.tijd, "08:30:00");
    EXPECT_EQ(s.meetreeks, 12);
    EXPECT_EQ(s.logaant, 3);
    EXPECT_EQ(s.sensnr, 2);
    EXPECT_EQ(s.sens, 0x05);
    EXPECT_STREQ(s.descr, "Powder 180              ");
    SeriesOut untouched;
    std::strcpy(untouched.datum, "keep");
    // The model holds one series, so the end of the list is reported as 0.
    EXPECT_EQ(Series(dll.GetNextMeetreeks, untouched), 0);

    // The values of a series have a status of their own, and it must reach 1000 before the rows
    // are fetched.
    ASSERT_TRUE(Eventually([&] { return dll.GetDataStatus(12) == 1000; }));
    int16_t x = -1, v[6] = {};
    ASSERT_EQ(dll.GetFirstData(12, 0, &x, v, v + 1, v + 2, v + 3, v + 4, v + 5), 1);
    EXPECT_EQ(x, 1);
    // Each value lands in the column of its sensor: bits 0 and 2 fill columns 0 and 2, and the
    // columns of absent sensors read 0.
    EXPECT_EQ(std::vector<int16_t>(v, v + 6), (std::vector<int16_t>{100, 0, 200, 0, 0, 0}));
    ASSERT_EQ(dll.GetNextData(12, v, v + 1, v + 2, v + 3, v + 4, v + 5), 1);
    // The second row is fetched and overwritten; the check below is on the third and last one.
    ASSERT_EQ(dll.GetNextData(12, v, v + 1, v + 2, v + 3, v + 4, v + 5), 1);
    EXPECT_EQ(std::vector<int16_t>(v, v + 6), (std::vector<int16_t>{500, 0, 600, 0, 0, 0}));
    EXPECT_EQ(dll.GetNextData(12, v, v + 1, v + 2, v + 3, v + 4, v + 5), 0);

    char datum[80], tijd[80], user[80], paint[80];
    int16_t celfahr, fatal, count, lim[4];
    int32_t id, interval, times[4];
    ASSERT_EQ(dll.ReadUsrSettings(datum, tijd, &celfahr, &fatal, &id, &interval, &count, lim, lim + 1, lim + 2,
                                  lim + 3, times, times + 1, times + 2, times + 3, user, paint),
              1);
    EXPECT_STREQ(datum, "24-12-2025");
    EXPECT_EQ(id, 1234);
    int32_t lastBatch, logStart;
    int16_t blockSize;
    ASSERT_EQ(dll.ReadDiagnostics(&id, &lastBatch, &fatal, &logStart, &blockSize), 1);
    EXPECT_EQ(blockSize, 0x2000);
    EXPECT_EQ(lastBatch, 7);

    // Clearing the log here keeps earlier traffic out of the list of writes compared below.
    emu->ClearLog();
    EXPECT_EQ(dll.WriteUsrSettings("24-12-2025", "14:30:15", 0, 20, 180, 200, 0, 0, 600, 300, 0, 0,
                                   "Line 2 oven, weekly check", "Polyester white"),
              1);
    ASSERT_TRUE(Eventually([&] { return dll.GetUsrWriteStatus() == 1000; }));
    // A full set of settings goes in, yet a single write is expected; its value 20 is the fourth
    // argument.
    EXPECT_EQ(emu->Writes(), (std::vector<qrv::emu::RiloWrite>{{5, 6, 20}}));

    // Success is 0 for this export, unlike the 1 that opening and reading give.
    EXPECT_EQ(dll.StartGetRealTimeData(0), 0);
    int16_t live[12];
    // The call gives something other than 1 until a live reading has arrived, so it is repeated.
    ASSERT_TRUE(Eventually([&] {
        return dll.GetRealTimeData(live, live + 1, live + 2, live + 3, live + 4, live + 5, live + 6, live + 7,
                                   live + 8, live + 9, live + 10, live + 11) == 1;
    }));
    EXPECT_EQ(live[0], 1100);  // raw converter reading of sensor 1
    EXPECT_EQ(live[6], 640);   // its calibrated value, 200 °C in 0.3125 °C steps
    EXPECT_LE(dll.StopGetRealTimeData(), 21);

    ASSERT_EQ(dll.DumpInfo(), 1);
    EXPECT_EQ(std::filesystem::file_size(stateHome / "QRV" / "px_info.dat"), 66845u);
}

// Opening fails in three ways: the variable names a device that does not exist, and the port
// numbers 0 and 9 are refused. The calls that follow have no open port; they must return 0 and
// leave their outputs alone. One buffer serves as every text output, so a write through any of
// these pointers would replace "keep".
TEST_F(RilodllTest, APortThatIsNotThereGivesZeroAndNoDialog)
{
    ::setenv("QRV_SERIAL_COM6", "/nonexistent/tty", 1);
    EXPECT_EQ(dll.OpenRiloComm(6, 0), 0);
    ::unsetenv("QRV_SERIAL_COM6");
    EXPECT_EQ(dll.OpenRiloComm(0, 0), 0);
    EXPECT_EQ(dll.OpenRiloComm(9, 0), 0);
    EXPECT_EQ(dll.GetMeetreeksStatus(), 0);
    char datum[80] = "keep";
    int16_t s = 0;
    int32_t l = 0;
    EXPECT_EQ(dll.ReadUsrSettings(datum, datum, &s, &s, &l, &l, &s, &s, &s, &s, &s, &l, &l, &l, &l, datum, datum), 0);
    EXPECT_STREQ(datum, "keep");
}

// The maintenance exports: factory settings read and written, the series
// cleared, the debug switch, and a reset that nobody can confirm sends
// nothing.
TEST_F(RilodllTest, TheMaintenanceExportsWorkOnTheLogger)
{
    qrv::emu::RiloModel model = qrv::emu::MakeRiloLogger();
    qrv::emu::SeriesSpec series;
    series.number = 3;
    series.values = {100, 200, 300, 400, 500, 600};
    qrv::emu::AddSeries(model, series);
    emu = std::make_unique<qrv::emu::RiloEmulator>(model);
    ASSERT_TRUE(emu->Start());
    ::setenv("QRV_SERIAL_COM5", emu->Path().c_str(), 1);
    // Debugging goes on before the port opens and off before the log is read, so both messages can
    // be looked for in the file at the end.
    dll.SetDebugMode(1);
    ASSERT_EQ(dll.OpenRiloComm(kPort, 0), 1);
    ASSERT_TRUE(Eventually([&] { return dll.GetMeetreeksStatus() == 1000; }));

    int32_t id = 0;
    int16_t t[30] = {};
    ASSERT_EQ(dll.ReadFactorySettings(&id, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7], &t[8], &t[9], &t[10],
                                      &t[11], &t[12], &t[13], &t[14], &t[15], &t[16], &t[17], &t[18], &t[19], &t[20],
                                      &t[21], &t[22], &t[23], &t[24], &t[25], &t[26], &t[27], &t[28], &t[29]),
              1);
    EXPECT_EQ(id, 1234);
    EXPECT_EQ(t[29], 3777);
    emu->ClearLog();
    // Only the id differs from what was just read. 1234 is 0x04D2 and 4321 is 0x10E1, so both
    // bytes change, which accounts for the two writes awaited below.
    ASSERT_EQ(dll.WriteFactorySettings(4321, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                                       t[12], t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20], t[21], t[22],
                                       t[23], t[24], t[25], t[26], t[27], t[28], t[29]),
              1);
    // The number of writes is awaited together with the status, because a status still at 1000
    // from earlier work would end the wait too soon.
    ASSERT_TRUE(Eventually([&] { return dll.GetUsrWriteStatus() == 1000 && emu->Writes().size() == 2; }));
    EXPECT_EQ(emu->WithModel([](qrv::emu::RiloModel& m) { return int(m.Word(2)); }), 4321);

    emu->ClearLog();
    ASSERT_EQ(dll.ClearBatches(), 1);
    // Two bytes of each of the eight headers' series numbers, then the last batch.
    ASSERT_TRUE(Eventually([&] { return dll.GetUsrWriteStatus() == 1000 && emu->Writes().size() == 18; }));
    EXPECT_EQ(emu->WithModel([](qrv::emu::RiloModel& m) { return int(m.Word(m.HeaderAddress(0) + 6)); }), 0);

    emu->ClearLog();
    EXPECT_EQ(dll.ResetPyrox(), 7);  // No: nobody could say yes
    // A frame that must not come cannot be polled for, so the ticker gets 100 ms in which it could
    // have sent one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(emu->CountFrames(5), 0u);
    dll.SetDebugMode(0);
    const std::string log = ReadFile(stateHome / "QRV" / "Eventlog.txt");
    EXPECT_NE(log.find("Debugging enabled"), std::string::npos);
    EXPECT_NE(log.find("You are about to reset the Pyrox!"), std::string::npos);
    EXPECT_NE(log.find("Debugging disabled"), std::string::npos);
}
