// IHygrel1 of the HygrelLogger_1 module, created through the class registry,
// over the dew-point emulator: every method that reads or writes the logger
// gives the model's values, and writes are seen by the next read.
#include "drivers/facade/driverinterfaces.h"
#include "platform/com/classregistry.h"
#include "platform/com/date.h"
#include "platform/com/taskmem.h"
#include "tests/drivers/support/module_fixture.h"
#include "tests/emulators/hygrel_emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

using namespace qrv;
using namespace qrv::emu;
using qrv::com::BStr;
using qrv::com::ComPtr;
using qrv::com::Variant;
using qrv::drivers::IHygrel1;

namespace {

// The number reaches the fixture only as a template argument; the protocol tests of the same
// logger run on port 9.
constexpr int32_t kPort = 10;
using drivertest::Eventually;

// Binds the shared fixture to one interface, one emulator and one port. The base supplies Start,
// the running emulator as emu and the driver object; a test passes true as Start's second argument
// when it waits for stored batches and as its third when it waits for live values. Without a call
// to Start the driver exists but has no logger.
class Hygrel1InterfaceTest : public drivertest::ModuleFixture<IHygrel1, HygrelEmulator, kPort> {
protected:
    Hygrel1InterfaceTest() : ModuleFixture(drivers::CLSID_Hygrel1) {}

    // Gives the plain model plus a calibration record with default contents, which is where "Cal
    // lab 7", 1.25 and -0.5 in the tests below come from. The model is returned by value, so a
    // test may change its copy before passing it to Start.
    static HygrelModel Model()
    {
        HygrelModel m = MakeHygrel();
        SetHygrelCalibration(m, {});
        return m;
    }

    // An alias for the pointer held by the base, not a second ComPtr: it adds no reference count,
    // so the base alone decides when the object is released.
    ComPtr<IHygrel1>& hygrel = driver;
};

// Start is not called here, so these answers must come from the driver alone, with no frame
// exchanged.
TEST_F(Hygrel1InterfaceTest, ConstantsWithOrWithoutALogger)
{
    int32_t v = 0;
    ASSERT_EQ(hygrel->get_NumberOfProbes(&v), S_OK);
    EXPECT_EQ(v, 4);
    ASSERT_EQ(hygrel->get_NumberOfSimpleLimits(&v), S_OK);
    EXPECT_EQ(v, 5);
    struct Case {
        int32_t limit, attribute;
        Variant expected;
    };
    // Attribute 1 gives a text and attributes 3 and 4 give doubles, for humidity 0.0 and 100.0.
    // The last two rows ask for limit 7 and attribute 9, which do not exist: the call still
    // returns S_OK and leaves the caller's variant as it was, hence the expected -9.
    const Case cases[] = {
        {1, 1, Variant::bstr("RH %")}, {0, 1000, Variant::bstr("T.air\u00B0")}, {4, 1, Variant::bstr("Delta T")},
        {1, 2, Variant::i4(1)},        {3, 1001, Variant::i4(0)},                {4, 4, Variant::r8(30.0)},
        {2, 3, Variant::r8(-20.0)},    {1, 3, Variant::r8(0.0)},                 {1, 4, Variant::r8(100.0)},
        {0, 4, Variant::r8(60.0)},     {7, 1, Variant::i4(-9)},                  {0, 9, Variant::i4(-9)},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that an answer left from the case before cannot pass for a
        // new one.
        Variant out = Variant::i4(-9);
        EXPECT_EQ(hygrel->get_SimpleLimitAttribute(c.limit, c.attribute, &out), S_OK);
        EXPECT_EQ(out, c.expected) << c.limit << "/" << c.attribute;
    }
    // Types 0 to 11 are tried one by one; only 0 and 4 give 1. Starting s at -1 shows that the
    // driver writes a 0 for the others instead of leaving the output alone.
    for (int32_t type = 0; type < 12; ++type) {
        int32_t s = -1;
        EXPECT_EQ(hygrel->IsSupported(type, &s), S_OK);
        EXPECT_EQ(s, type == 0 || type == 4 ? 1 : 0) << type;
    }
    // The calibration record exists only once a logger was opened.
    Variant cal;
    EXPECT_EQ(hygrel->GetCalibrationData(0, 3, &cal), E_FAIL);
}

// Each setting is read, written and read again through the driver, so the second read shows what
// the logger now holds.
TEST_F(Hygrel1InterfaceTest, IdentityClockAndSettings)
{
    Start(Model());
    BStr text;
    ASSERT_EQ(hygrel->get_strVersion(&text), S_OK);
    EXPECT_EQ(text, "V2.3");
    ASSERT_EQ(hygrel->get_strLoggerName(&text), S_OK);
    EXPECT_EQ(text, "Dew logger north");
    int32_t id = 0;
    ASSERT_EQ(hygrel->get_LoggerId(&id), S_OK);
    EXPECT_EQ(id, 40917);
    uint8_t type = 0;
    ASSERT_EQ(hygrel->get_LoggerType(&type), S_OK);
    EXPECT_EQ(type, 7);

    // Time, day and month come back as one-byte integers, the year as a four-byte one because 2025
    // does not fit in a byte. Reading a part through the wrong accessor would not give its value.
    Variant h, mi, s, d, mo, y;
    ASSERT_EQ(hygrel->GetRealTimeClock(&h, &mi, &s, &d, &mo, &y), S_OK);
    EXPECT_EQ(*h.asUi1(), 14);
    EXPECT_EQ(*mi.asUi1(), 30);
    EXPECT_EQ(*d.asUi1(), 24);
    EXPECT_EQ(*y.asI4(), 2025);
    // The arguments run hour, minute, second, day, month, year, the same order as in the read.
    // With 2099 the logger's split year becomes 20 and 99.
    ASSERT_EQ(hygrel->SetRealTimeClock(23, 59, 58, 31, 12, 2099), S_OK);
    ASSERT_EQ(hygrel->GetRealTimeClock(&h, &mi, &s, &d, &mo, &y), S_OK);
    EXPECT_EQ(*s.asUi1(), 58);
    EXPECT_EQ(*mo.asUi1(), 12);
    EXPECT_EQ(*y.asI4(), 2099);

    int32_t rate = 0;
    ASSERT_EQ(hygrel->get_lSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 500);
    ASSERT_EQ(hygrel->put_lSampleRate(60000), S_OK);
    ASSERT_EQ(hygrel->get_lSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 60000);

    // 0 is Celsius and 1 is Fahrenheit; the start value -1 is neither, so an unwritten output
    // would show.
    int32_t units = -1;
    ASSERT_EQ(hygrel->get_TemperatureUnits(&units), S_OK);
    EXPECT_EQ(units, 0);
    ASSERT_EQ(hygrel->put_TemperatureUnits(1), S_OK);
    ASSERT_EQ(hygrel->get_TemperatureUnits(&units), S_OK);
    EXPECT_EQ(units, 1);

    int32_t battery = 0;
    ASSERT_EQ(hygrel->GetGenericValue(0, &battery), S_OK);
    EXPECT_EQ(battery, 75);  // 5.5 V
    // The battery is asked from the logger at each call, so a change in the model shows in the
    // next answer. The result is not held at zero: 3.9 V gives -4, and callers must be ready for a
    // negative number.
    emu->WithModel([](HygrelModel& m) { m.batteryTenths = 39; });
    ASSERT_EQ(hygrel->GetGenericValue(0, &battery), S_OK);
    EXPECT_EQ(battery, -4);
    EXPECT_EQ(hygrel->GetGenericValue(1, &battery), E_FAIL);
    int32_t day = 0;
    ASSERT_EQ(hygrel->GetGenericValue(2, &day), S_OK);
    // Value 2 is the calibration date as whole days: 1 March 2008 is day 39508, and the 9:15:30 of
    // the record is dropped.
    EXPECT_EQ(day, 39508);
    // Value 0 can be read but not written.
    EXPECT_EQ(hygrel->SetGenericValue(0, 1), E_FAIL);
}

// Both times lie after the model's clock of 24 December 2025, so the start is not moved forward
// and reads back as given. The protocol tests cover a start that is already past.
TEST_F(Hygrel1InterfaceTest, StartAndStopTimes)
{
    Start(Model());
    com::DATE start = 0, stop = 0;
    ASSERT_TRUE(com::makeDate(2026, 1, 5, 6, 0, 0, start));
    ASSERT_TRUE(com::makeDate(2026, 1, 5, 18, 30, 0, stop));
    ASSERT_EQ(hygrel->PutStartStopTime(start, stop), S_OK);
    com::DATE a = 0, b = 0;
    ASSERT_EQ(hygrel->GetStartStopTime(&a, &b), S_OK);
    // A DATE counts days, so 1e-7 is about 0.009 seconds: rounding passes, an error of one second
    // does not.
    EXPECT_NEAR(a, start, 1e-7);
    EXPECT_NEAR(b, stop, 1e-7);
    EXPECT_EQ(hygrel->PutStartStopTime(stop, start), E_FAIL);
    // For the temperature pair only the return codes are checked, not the values.
    double t1 = 5, t2 = 6;
    EXPECT_EQ(hygrel->GetStartStopTemp(&t1, &t2), S_OK);
    EXPECT_EQ(hygrel->PutStartStopTemp(1, 2), S_OK);
}

// The limit number of the interface is not the logger's channel number: air is limit 0 on channel
// 1 and humidity is limit 1 on channel 0. A driver that passed the number straight through would
// swap the two.
TEST_F(Hygrel1InterfaceTest, LimitsReadBackWhatWasWritten)
{
    Start(Model());
    int32_t enabled = -1;
    double lower = 0, upper = 0;
    ASSERT_EQ(hygrel->GetSimpleLimit(0, &enabled, &lower, &upper), S_OK);  // air: channel 1
    EXPECT_EQ(enabled, 1);
    EXPECT_NEAR(lower, -2.5, 1e-9);
    EXPECT_NEAR(upper, 35.0, 1e-9);
    ASSERT_EQ(hygrel->GetSimpleLimit(1, &enabled, &lower, &upper), S_OK);  // humidity: channel 0
    EXPECT_NEAR(upper, 80.0, 1e-9);
    ASSERT_EQ(hygrel->SetSimpleLimit(4, 1, 0, 4.5), S_OK);  // Delta T: channel 5
    ASSERT_EQ(hygrel->GetSimpleLimit(4, &enabled, &lower, &upper), S_OK);
    EXPECT_NEAR(upper, 4.5, 1e-9);
    // Valid numbers run from 0 to 4, matching the five that get_NumberOfSimpleLimits reports; the
    // first number past each end fails, once for reading and once for writing.
    EXPECT_EQ(hygrel->GetSimpleLimit(5, &enabled, &lower, &upper), E_FAIL);
    EXPECT_EQ(hygrel->SetSimpleLimit(-1, 1, 0, 1), E_FAIL);
}

TEST_F(Hygrel1InterfaceTest, CalibrationData)
{
    Start(Model());
    struct Case {
        int32_t id;
        Variant expected;
    };
    com::DATE calDate = 0;
    ASSERT_TRUE(com::makeDate(2008, 3, 1, 9, 15, 30, calDate));
    // Id 1000 is accepted and overwrites the -9 with an empty variant, unlike id 9 below, which is
    // an error.
    const Case cases[] = {
        {0, Variant::bstr("Cal lab 7")}, {1, Variant::bstr("")}, {2, Variant::r8(calDate)},
        {3, Variant::r8(1.25)},          {4, Variant::r8(-0.5)}, {5, Variant::i4(0)},
        {6, Variant::bstr("Dew logger north")}, {7, Variant::i4(2)}, {8, Variant::i4(3)}, {1000, Variant()},
    };
    for (const Case& c : cases) {
        Variant v = Variant::i4(-9);
        ASSERT_EQ(hygrel->GetCalibrationData(0, c.id, &v), S_OK) << c.id;
        // Only the date needs a tolerance. 1.25 and -0.5 have exact binary forms, so plain
        // equality holds for them.
        if (c.id == 2)
            EXPECT_NEAR(*v.asR8(), calDate, 1e-7);
        else
            EXPECT_EQ(v, c.expected) << c.id;
    }
    // The variant is not set again after the failing call, so the -9 expected in the loop below
    // also shows that the failure left it untouched.
    Variant v = Variant::i4(-9);
    EXPECT_EQ(hygrel->GetCalibrationData(0, 9, &v), E_FAIL);
    // The logger has one pack: another gives nothing and no error.
    for (int32_t pack : {1, 2, -1}) {
        EXPECT_EQ(hygrel->GetCalibrationData(pack, 0, &v), S_OK) << pack;
        EXPECT_EQ(v, Variant::i4(-9)) << pack;
    }
}

TEST_F(Hygrel1InterfaceTest, AfterAStallNoParameterTakesAnotherOnesAnswer)
{
    // Parameter replies carry no id: a logger that stalls on the id read and
    // then answers it late must not have that answer taken for the next
    // parameter (the firmware version).
    Start(Model());
    // 0x50 is the command byte of every parameter read, so id, version and type requests differ
    // only in the id they send.
    LineFaults stall;
    stall.command = 0x50;
    stall.stallAfter = 1;
    stall.stallMs = 1500;
    emu->SetLineFaults(stall);
    int32_t id = 0;
    ASSERT_EQ(hygrel->get_LoggerId(&id), S_OK);
    EXPECT_EQ(id, 40917);
    // The faults are lifted before the next request, so that only a leftover answer to the id read
    // could spoil the version.
    emu->SetLineFaults({});
    BStr text;
    ASSERT_EQ(hygrel->get_strVersion(&text), S_OK);
    EXPECT_EQ(text, "V2.3");
    // A second parameter follows because answers shifted by one place would show here as well.
    uint8_t type = 0;
    ASSERT_EQ(hygrel->get_LoggerType(&type), S_OK);
    EXPECT_EQ(type, 7);
}

TEST_F(Hygrel1InterfaceTest, LiveValues)
{
    Start(Model(), false, true);
    int32_t size = 0;
    double cj = 0, values[12] = {};
    ASSERT_EQ(hygrel->GetTemperatureValues(12, &size, &cj, values), S_OK);
    // No reading has arrived yet: the call succeeds and -300.0 marks a slot without a value.
    EXPECT_EQ(values[0], -300.0);
    // The logger is told to enter its live mode.
    ASSERT_TRUE(Eventually([&] { return emu->WithModel([](HygrelModel& m) { return m.liveEntered; }) == 1; }));
    hygrel->SetGenericValue(1001, 200);
    com::DATE when = 0;
    // Readings arrive in the background, and the time stays 0 until there is one. Without this
    // wait the values below could still be -300.0.
    ASSERT_TRUE(Eventually([&] { return hygrel->GetTimeRead(&when) == S_OK && when != 0; }));
    ASSERT_EQ(hygrel->GetTemperatureValues(12, &size, &cj, values), S_OK);
    EXPECT_EQ(size, 12);
    EXPECT_NEAR(cj, 21.5, 1e-9);
    EXPECT_NEAR(values[0], 21.5, 1e-9);
    EXPECT_NEAR(values[1], 45.0, 1e-9);
    EXPECT_NEAR(values[2], 30.2, 1e-9);
    EXPECT_NEAR(values[3], -5.0, 1e-9);
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(values[i], -300.0) << i;
    // The next check does not wait, so the logger must have been told to leave live mode by the
    // time Close returns.
    hygrel->Close();
    EXPECT_EQ(emu->WithModel([](HygrelModel& m) { return m.liveLeft; }), 1);
}

TEST_F(Hygrel1InterfaceTest, FailedLiveReadIsReportedOnceThenTheValuesComeBack)
{
    HygrelModel m = Model();
    SetHygrelSampleInterval(m, 1);
    Start(m, false, true);
    int32_t size = 0;
    double cj = 0, values[12] = {};
    ASSERT_EQ(hygrel->GetTemperatureValues(12, &size, &cj, values), S_OK);
    com::DATE when = 0;
    ASSERT_TRUE(Eventually([&] { return hygrel->GetTimeRead(&when) == S_OK && when != 0; }));
    // Counted before the fault is set, so that every parameter frame sent while reconnecting lies
    // above this number.
    const size_t names = emu->CountFrames(0x50);
    // Two value reads (0x52) go unanswered. The protocol tests show that one bad reply is made
    // good by a second try.
    emu->InjectFault({Fault::NoReply, 0x52, 2});
    HRESULT hr = S_OK;
    // The failure is reported by a single call, so the result is kept in hr: asking again after
    // the loop would no longer give it.
    ASSERT_TRUE(Eventually([&] {
        hr = hygrel->GetTemperatureValues(12, &size, &cj, values);
        return hr != S_OK;
    }));
    EXPECT_EQ(hr, E_ACCESSDENIED);
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(values[i], -300.0) << i;
    // The port was opened again and the logger identified anew.
    EXPECT_TRUE(emu->WaitForFrames(0x50, names + 4, std::chrono::seconds(20)));
    // Later cycles fill the slots again, one by one.
    EXPECT_TRUE(Eventually([&] {
        // S_OK alone is not enough, since the slots fill one by one; humidity in slot 1 and the
        // -5.0 in slot 3 must both be back.
        return hygrel->GetTemperatureValues(12, &size, &cj, values) == S_OK && values[1] == 45.0 &&
               std::abs(values[3] + 5.0) < 1e-9;
    }));
}

TEST_F(Hygrel1InterfaceTest, BatchesAlarmsAndRunInformation)
{
    HygrelModel m = Model();
    HygrelBatchSpec b = SteppedHygrelBatch(8);
    b.slot = 2;
    // The field is a bit mask: bit 0 is thermocouple 1 and bit 1 is thermocouple 2. With air and
    // humidity this makes three channels.
    b.thermocouples = 2;  // thermocouple 2 only
    // Limits are held in tenths, so -25 is -2.5 degrees and 355 is 35.5 percent.
    b.airLower = -25;
    b.airUpper = 350;
    b.airEnabled = 1;
    b.rhLower = 355;
    b.rhUpper = 800;
    b.rhEnabled = 1;
    b.tc2Lower = -100;
    b.tc2Upper = 1500;
    b.tc2Enabled = 1;
    b.deltaT = 30;
    b.events.push_back(HygrelEventRecord({2025, 6, 2, 8, 1, 30}, {2025, 6, 2, 8, 2, 0}, 9));
    b.events.push_back(HygrelEventRecord({2025, 6, 2, 8, 3, 0}, {2025, 6, 2, 8, 3, 10}, 7));
    b.events.push_back(HygrelEventRecord({2025, 6, 2, 8, 4, 0}, {2025, 6, 2, 8, 4, 0}, 17));
    AddHygrelBatch(m, b);
    Start(m, true);
    // The batch is fetched in the background; the details, values and alarms below can be asked
    // for once 1000 is reported.
    ASSERT_TRUE(Eventually([&] {
        int16_t v = 0;
        return hygrel->IsOffloadBatchReady(515, &v) == S_OK && v == 1000;
    }));

    com::DATE start = 0;
    uint32_t id = 0, sampleTime = 0, samples = 0, probes = 0, layout = 0;
    BStr text;
    // The -7 marks outputs that the driver leaves alone, checked below on T[0].
    int32_t limits = -1, T[4] = {-7, -7, -7, -7}, t[4] = {-7, -7, -7, -7};
    int16_t ok = 0;
    ASSERT_EQ(hygrel->GetFirstOffloadFileDetails(&start, &id, &sampleTime, &samples, &probes, &layout, &text,
                                                 &limits, &T[0], &T[1], &T[2], &T[3], &t[0], &t[1], &t[2], &t[3], &ok),
              S_OK);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(id, 515u);
    EXPECT_EQ(sampleTime, 1000u);
    EXPECT_EQ(samples, 8u);
    EXPECT_EQ(probes, 3u);
    // 0xB is 1 + 2 + 8. Bit 2, worth 4, belongs to thermocouple 1 and stays clear, although the
    // values themselves are stored without a gap.
    EXPECT_EQ(layout, 0xBu);  // air, humidity, thermocouple 2
    EXPECT_EQ(text, "Events: 3");
    EXPECT_EQ(limits, 0);
    EXPECT_EQ(T[0], -7);  // not written by this driver
    com::DATE expected = 0;
    ASSERT_TRUE(com::makeDate(2025, 6, 2, 8, 0, 0, expected));
    EXPECT_NEAR(start, expected, 1e-9);

    uint32_t info[3] = {};
    ASSERT_EQ(hygrel->GetBatchInformation(515, &info[0], &info[1], &info[2]), S_OK);
    EXPECT_EQ(info[0], 3u);
    EXPECT_EQ(info[1], 0xBu);
    EXPECT_EQ(info[2], 8u);
    // An unknown batch gives S_OK here and leaves the outputs as they were, whereas GetAlarmData
    // and GetRunInformation answer S_FALSE and write 0.
    uint32_t untouched[3] = {9, 9, 9};
    ASSERT_EQ(hygrel->GetBatchInformation(4, &untouched[0], &untouched[1], &untouched[2]), S_OK);
    EXPECT_EQ(untouched[0], 9u);

    uint32_t count = 0;
    int32_t* values = nullptr;
    int16_t more = 0;
    ASSERT_EQ(hygrel->GetFirstValueChunck(515, &count, &values, &more), S_OK);
    // The driver allocates the array and the caller must free it; taking ownership at once covers
    // an early return from an assertion.
    com::TaskPtr<int32_t> owned(values);
    // Eight rows of three channels, row after row. Index 23 is row 7, channel 2: the column starts
    // at -40 and falls by one each row, giving -47.
    ASSERT_EQ(count, 24u);
    EXPECT_EQ(values[0], 200);
    EXPECT_EQ(values[1], 500);
    EXPECT_EQ(values[2], -40);
    EXPECT_EQ(values[23], -47);

    uint32_t n = 0;
    drivers::_HY1_AlarmData* alarms = nullptr;
    ASSERT_EQ(hygrel->GetAlarmData(515, &n, &alarms), S_OK);
    ASSERT_EQ(n, 3u);
    // Alarm times are seconds from the start of the batch: 8:01:30 is 90 seconds after 8:00:00,
    // and the end at 8:02:00 is 120.
    EXPECT_EQ(alarms[0].m_StartTime, 90.0);
    EXPECT_EQ(alarms[0].m_EndTime, 120.0);
    EXPECT_EQ(alarms[0].m_AlarmText, "Tair < -2.0\u00B0C");
    EXPECT_EQ(alarms[0].m_RelatedProbeId, 0);
    EXPECT_EQ(alarms[1].m_AlarmText, "RH < 35%");
    EXPECT_EQ(alarms[2].m_Type, drivers::HY1_ALARM_IGNORE);
    EXPECT_EQ(alarms[2].m_AlarmText, "N/A");
    // The array belongs to the caller and must be freed before the next call overwrites both the
    // pointer and the count.
    com::taskDeleteArray(alarms, n);
    EXPECT_EQ(hygrel->GetAlarmData(999, &n, &alarms), S_FALSE);
    EXPECT_EQ(n, 0u);

    struct Run {
        int32_t id, value;
    };
    // Each channel takes three ids for enabled, lower and upper: 0 to 2 air, 3 to 5 humidity, 9 to
    // 11 thermocouple 2. Id 6 is 0 because thermocouple 1 is not in the batch, and 13 is the Delta
    // T limit. The values stay in raw tenths.
    for (const Run r : {Run{0, 1}, Run{1, -25}, Run{2, 350}, Run{3, 1}, Run{4, 355}, Run{5, 800}, Run{6, 0},
                        Run{9, 1}, Run{10, -100}, Run{11, 1500}, Run{13, 30}}) {
        int32_t data = -9;
        EXPECT_EQ(hygrel->GetRunInformation(515, r.id, &data), S_OK) << r.id;
        EXPECT_EQ(data, r.value) << r.id;
    }
    int32_t data = -9;
    EXPECT_EQ(hygrel->GetRunInformation(515, 1000, &data), E_FAIL);
    EXPECT_EQ(hygrel->GetRunInformation(12, 1, &data), S_FALSE);
    EXPECT_EQ(data, 0);
}

TEST_F(Hygrel1InterfaceTest, StartLogging)
{
    Start(Model());
    // Frames sent while opening are dropped, so the count below covers only the two calls that
    // follow.
    emu->ClearLog();
    EXPECT_EQ(hygrel->StartLogging(2), E_FAIL);
    // Mode 0 is accepted without sending anything, and mode 2 is refused without sending anything;
    // only mode 1 reaches the logger.
    EXPECT_EQ(hygrel->StartLogging(0), S_OK);
    EXPECT_EQ(emu->CountFrames(-1), 0u);
    EXPECT_EQ(hygrel->StartLogging(1), S_OK);
    EXPECT_TRUE(emu->WithModel([](HygrelModel& m) { return m.logging; }));
}

}  // namespace
