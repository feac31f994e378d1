// IPX2 of the Pyrox2 module, created through the class registry, over the
// second-generation emulator: every method that reads or writes the logger
// gives the model's values, and writes are seen by the next read.
#include "drivers/facade/driverinterfaces.h"
#include "platform/com/classregistry.h"
#include "platform/com/date.h"
#include "platform/com/taskmem.h"
#include "tests/drivers/support/module_fixture.h"
#include "tests/emulators/pyrox2_emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace qrv;
using namespace qrv::emu;
using qrv::com::BStr;
using qrv::com::ComPtr;
using qrv::com::Variant;
using qrv::drivers::IPX2;

namespace {

// Each test prepares a Pyrox2Model, passes it to Start and then calls the driver through px2,
// comparing the results with what the model was given. Model() supplies the usual logger, with
// firmware 5.7, two calibration packs and one paint type; tests add batches or a sample interval
// before Start. Later changes to the running emulator go through emu->WithModel. Batches and live
// values arrive in the background, so those tests poll before they compare.
constexpr int32_t kPort = 8;
using drivertest::Eventually;

class Px2InterfaceTest : public drivertest::ModuleFixture<IPX2, Pyrox2Emulator, kPort> {
protected:
    Px2InterfaceTest() : ModuleFixture(drivers::CLSID_PX2) {}

    // Returns a fresh copy, so a test can alter its model without affecting another.
    static Pyrox2Model Model()
    {
        Pyrox2Model m = MakePyrox2(5, 7);
        CalibrationSpec cal;
        cal.text0 = "Cal pack 0";
        cal.text1 = "Lab";
        // The offset is in tenths of a degree: it reads back as -4 in the calibration data and
        // shifts the cold junction by -0.4 °C.
        cal.coldJunctionOffset = -4;
        SetCalibration(m, 0, cal);
        SetCalibration(m, 1, {});
        SetPaintTypes(m, {{"Powder 180", {180, 190, 0, 0}, {600, 1200, 0, 0}, 2}});
        return m;
    }

    // Another name for the fixture's driver pointer, not a second reference count on the object.
    ComPtr<IPX2>& px2 = driver;
};

TEST_F(Px2InterfaceTest, IdentityAndCapabilities)
{
    Start(Model());
    BStr version;
    ASSERT_EQ(px2->get_strVersion(&version), S_OK);
    EXPECT_EQ(version, "V: 5.7");
    int32_t id = 0, probes = 0;
    ASSERT_EQ(px2->get_LoggerId(&id), S_OK);
    EXPECT_EQ(id, 4711);
    ASSERT_EQ(px2->get_NumberOfProbes(&probes), S_OK);
    EXPECT_EQ(probes, 12);
    uint8_t type = 0;
    ASSERT_EQ(px2->get_LoggerType(&type), S_OK);
    EXPECT_EQ(type, 2);
    BStr name = "untouched";
    // The name property fails, although the name itself can be read as item 6 of the calibration
    // data just below.
    EXPECT_EQ(px2->get_strLoggerName(&name), E_FAIL);
    Variant v;
    ASSERT_EQ(px2->GetCalibrationData(0, 6, &v), S_OK);
    EXPECT_EQ(*v.asBstr(), "Line 3 logger");
    struct Case {
        int32_t type, supported;
    };
    // An unknown type such as 99 is answered with S_OK and 0, so the return code alone does not
    // tell whether something is supported.
    for (const Case c : {Case{0, 1}, Case{10, 1}, Case{1, 0}, Case{2, 1}, Case{4, 1}, Case{99, 0}}) {
        int32_t s = -1;
        EXPECT_EQ(px2->IsSupported(c.type, &s), S_OK);
        EXPECT_EQ(s, c.supported) << c.type;
    }
    int32_t raw = 0;
    ASSERT_EQ(px2->GetRawADC(3, &raw), S_OK);
    EXPECT_EQ(raw, 32768 + 300);
}

TEST_F(Px2InterfaceTest, PaintTypesReadAndWrite)
{
    Start(Model());
    int32_t count = 0;
    ASSERT_EQ(px2->get_NumberPaintTypes(&count), S_OK);
    EXPECT_EQ(count, 1);
    BStr name;
    int32_t entries = 0, t[4] = {}, T[4] = {};
    // Times come before temperatures here, while the model lists temperatures first. The second
    // entry, 190 with 1200, therefore comes back in T[1] and t[1].
    ASSERT_EQ(px2->GetPaintInformation(0, &name, &entries, &t[0], &t[1], &t[2], &t[3], &T[0], &T[1], &T[2], &T[3]),
              S_OK);
    EXPECT_EQ(name, "Powder 180");
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(t[1], 1200);
    EXPECT_EQ(T[1], 190);
    EXPECT_EQ(px2->GetPaintInformation(1, &name, &entries, &t[0], &t[1], &t[2], &t[3], &T[0], &T[1], &T[2], &T[3]),
              E_INVALIDARG);
    // The count is raised first: index 1 was out of range while there was one paint type.
    ASSERT_EQ(px2->put_NumberPaintTypes(2), S_OK);
    ASSERT_EQ(px2->SetPaintInformation(1, "Wet enamel", 1, 900, 0, 0, 0, 140, 0, 0, 0), S_OK);
    ASSERT_EQ(px2->GetPaintInformation(1, &name, &entries, &t[0], &t[1], &t[2], &t[3], &T[0], &T[1], &T[2], &T[3]),
              S_OK);
    EXPECT_EQ(name, "Wet enamel");
    EXPECT_EQ(t[0], 900);
    EXPECT_EQ(T[0], 140);
}

TEST_F(Px2InterfaceTest, ClockAndSettingsReadBackWhatWasWritten)
{
    Start(Model());
    Variant h, mi, s, d, mo, y;
    ASSERT_EQ(px2->GetRealTimeClock(&h, &mi, &s, &d, &mo, &y), S_OK);
    EXPECT_EQ(*h.asUi1(), 14);
    EXPECT_EQ(*y.asI4(), 2025);
    ASSERT_EQ(px2->SetRealTimeClock(6, 7, 8, 9, 10, 2031), S_OK);
    ASSERT_EQ(px2->GetRealTimeClock(&h, &mi, &s, &d, &mo, &y), S_OK);
    EXPECT_EQ(*mi.asUi1(), 7);
    EXPECT_EQ(*mo.asUi1(), 10);
    EXPECT_EQ(*y.asI4(), 2031);

    int32_t rate = 0;
    ASSERT_EQ(px2->get_lSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 200);
    ASSERT_EQ(px2->put_lSampleRate(1500), S_OK);
    ASSERT_EQ(px2->get_lSampleRate(&rate), S_OK);
    EXPECT_EQ(rate, 1500);

    // Fractions are dropped towards zero: 120.9 becomes 120 and -15.2 becomes -15, where rounding
    // down would have given -16.
    ASSERT_EQ(px2->PutStartStopTemp(120.9, -15.2), S_OK);
    double start = 0, stop = 0;
    ASSERT_EQ(px2->GetStartStopTemp(&start, &stop), S_OK);
    EXPECT_EQ(start, 120.0);
    EXPECT_EQ(stop, -15.0);

    com::DATE a = 0, b = 0;
    ASSERT_TRUE(com::makeDate(2026, 3, 4, 5, 6, 0, a));
    ASSERT_TRUE(com::makeDate(2026, 3, 5, 17, 45, 0, b));
    ASSERT_EQ(px2->PutStartStopTime(a, b), S_OK);
    com::DATE ra = 0, rb = 0;
    ASSERT_EQ(px2->GetStartStopTime(&ra, &rb), S_OK);
    // A DATE counts days, so the tolerance of 1e-9 is less than a tenth of a millisecond.
    EXPECT_NEAR(ra, a, 1e-9);
    EXPECT_NEAR(rb, b, 1e-9);

    ASSERT_EQ(px2->put_TemperatureUnits(1), S_OK);
    int32_t units = 0;
    ASSERT_EQ(px2->get_TemperatureUnits(&units), S_OK);
    EXPECT_EQ(units, 1);

    int32_t battery = 0;
    ASSERT_EQ(px2->GetGenericValue(0, &battery), S_OK);
    EXPECT_EQ(battery, 87);
    ASSERT_EQ(px2->SetGenericValue(1, 42), S_OK);
    int32_t generic = 0;
    ASSERT_EQ(px2->GetGenericValue(1, &generic), S_OK);
    EXPECT_EQ(generic, 42);
    int32_t day = 0;
    ASSERT_EQ(px2->GetGenericValue(2, &day), S_OK);
    // Same day count as a DATE: 1 January 2008 is 39448, and 31 days of January plus 29 of
    // February give 39508.
    EXPECT_EQ(day, 39508);  // 1 March 2008
}

TEST_F(Px2InterfaceTest, RefusedSampleRateWriteIsAFailure)
{
    Start(Model());
    // The emulated logger now turns down parameter writes, and the driver has to pass that on to
    // its caller instead of reporting success.
    emu->WithModel([](Pyrox2Model& m) { m.refuseParameterWrites = true; });
    EXPECT_TRUE(FAILED(px2->put_lSampleRate(1500)));
    EXPECT_TRUE(FAILED(px2->put_lSampleRate(-100)));
}

TEST_F(Px2InterfaceTest, CalibrationData)
{
    Start(Model());
    Variant v;
    ASSERT_EQ(px2->GetCalibrationData(0, 0, &v), S_OK);
    EXPECT_EQ(*v.asBstr(), "Cal pack 0");
    ASSERT_EQ(px2->GetCalibrationData(0, 5, &v), S_OK);
    // The type inside the Variant depends on the item: text for 0, an integer for 5 and 7, a
    // double for 3.
    EXPECT_EQ(*v.asI4(), -4);
    ASSERT_EQ(px2->GetCalibrationData(0, 7, &v), S_OK);
    EXPECT_EQ(*v.asI4(), 5);
    ASSERT_EQ(px2->GetCalibrationData(1, 3, &v), S_OK);
    EXPECT_DOUBLE_EQ(*v.asR8(), 1.0);
    // An unknown item of a pack that exists is an error, unlike a pack that does not exist, which
    // the next test covers.
    EXPECT_EQ(px2->GetCalibrationData(0, 77, &v), E_FAIL);
}

TEST_F(Px2InterfaceTest, PackTheLoggerDoesNotHaveGivesNothingAndNoError)
{
    struct Case {
        int probes;
        int32_t pack;
    } const cases[] = {{12, 2}, {12, -1}, {6, 1}, {6, 2}, {6, -1}};
    // With 12 probes the packs are 0 and 1, with 6 probes only pack 0, so pack 1 is valid for one
    // logger and absent on the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.probes) + " probes, pack " + std::to_string(c.pack));
        Pyrox2Model m = MakePyrox2(5, 7, c.probes);
        SetCalibration(m, 0, {});
        if (c.probes == 12)
            SetCalibration(m, 1, {});
        Start(m);
        for (int32_t id : {0, 3, 7, 1000}) {
            // The -1 put in beforehand shows that the call left the output alone, since S_OK does
            // not reveal that nothing was found.
            Variant v = Variant::i4(-1);
            EXPECT_EQ(px2->GetCalibrationData(c.pack, id, &v), S_OK) << id;
            EXPECT_EQ(v, Variant::i4(-1)) << id;
        }
        // The driver lets go of the port before its emulator stops, and the next round starts a
        // new pair.
        px2->Close();
        emu->Stop();
    }
}

TEST_F(Px2InterfaceTest, BatchesThroughTheInterface)
{
    Pyrox2Model m = Model();
    BatchSpec b;
    b.batchId = 31;
    b.day = 2;
    b.month = 6;
    b.year = 2025;
    b.hour = 7;
    b.minute = 45;
    b.second = 12;
    b.sampleTime = 250;
    b.probeMask = 0x0005;  // probes 1 and 3
    b.description = "Oven 2 night";
    // Samples are stored row by row, one value per probe in the mask. Ten rows of two give 20
    // values, the last row being 1009 and -9.
    for (int r = 0; r < 10; ++r) {
        b.samples.push_back(int16_t(1000 + r));
        b.samples.push_back(int16_t(-r));
    }
    AddBatch(m, b);
    Start(m, true);
    // The batch is read in the background; its details and values are asked for only after its
    // status is 1000.
    ASSERT_TRUE(Eventually([&] {
        int16_t v = 0;
        return px2->IsOffloadBatchReady(31, &v) == S_OK && v == 1000;
    }));
    int32_t status = 0;
    ASSERT_EQ(px2->get_ReadHeaderFileStatus(&status), S_OK);
    EXPECT_EQ(status, 1000);
    com::DATE start = 0;
    uint32_t id = 0, sampleTime = 0, samples = 0, probes = 0, layout = 0;
    BStr text;
    int32_t limits = -1, T[4] = {}, t[4] = {};
    int16_t ok = 0;
    ASSERT_EQ(px2->GetFirstOffloadFileDetails(&start, &id, &sampleTime, &samples, &probes, &layout, &text, &limits,
                                              &T[0], &T[1], &T[2], &T[3], &t[0], &t[1], &t[2], &t[3], &ok),
              S_OK);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(id, 31u);
    EXPECT_EQ(sampleTime, 250u);
    EXPECT_EQ(samples, 10u);
    // The mask 0x0005 has two bits set, hence two probes, and comes back unchanged as the layout.
    EXPECT_EQ(probes, 2u);
    EXPECT_EQ(layout, 5u);
    EXPECT_EQ(text, "Oven 2 night");
    com::DATE expected = 0;
    ASSERT_TRUE(com::makeDate(2025, 6, 2, 7, 45, 12, expected));
    EXPECT_NEAR(start, expected, 1e-9);
    ASSERT_EQ(px2->GetNextOffloadFileDetails(&start, &id, &sampleTime, &samples, &probes, &layout, &text, &limits,
                                             &T[0], &T[1], &T[2], &T[3], &t[0], &t[1], &t[2], &t[3], &ok),
              S_OK);
    // The end of the list is S_OK with ok at 0, so a loop has to test the flag and not the return
    // code.
    EXPECT_EQ(ok, 0);

    uint32_t count = 0;
    int32_t* values = nullptr;
    int16_t more = 0;
    ASSERT_EQ(px2->GetFirstValueChunck(31, &count, &values, &more), S_OK);
    // The caller owns the returned array. TaskPtr takes it before the next ASSERT, which could
    // leave the test early and leak it.
    com::TaskPtr<int32_t> owned(values);
    ASSERT_EQ(count, 20u);
    EXPECT_EQ(values[0], 1000);
    EXPECT_EQ(values[19], -9);
}

TEST_F(Px2InterfaceTest, LiveValuesAndTemperatures)
{
    Pyrox2Model m = Model();
    SetSampleInterval(m, 1);
    Start(m, true, true);
    int32_t size = 0;
    double cj = 0, values[12] = {};
    ASSERT_EQ(px2->GetTemperatureValues(12, &size, &cj, values), S_OK);
    EXPECT_EQ(size, 12);
    // Before the first reading the call already succeeds and gives -300, a value below absolute
    // zero that no probe can measure.
    EXPECT_EQ(values[0], -300.0);
    com::DATE first = 0;
    // A time other than 0 means that a live reading has arrived; from then on the values are real
    // ones, 20 °C for the first probe up to 31 °C for the twelfth.
    ASSERT_TRUE(Eventually([&] { return px2->GetTimeRead(&first) == S_OK && first != 0; }));
    ASSERT_EQ(px2->GetTemperatureValues(12, &size, &cj, values), S_OK);
    for (int p = 0; p < 12; ++p)
        EXPECT_NEAR(values[p], 20.0 + p, 1e-9) << p;
    double t = 0;
    ASSERT_EQ(px2->GetTemperature(0, &t), S_OK);
    EXPECT_NEAR(t, -0.4, 0.05);  // cold junction near 0 °C with an offset of -0.4
}

}  // namespace
