// What each facade method does with each driver: which driver method it
// calls, what it answers itself, and how it converts values, over the fake
// drivers.
#include "platform/com/date.h"
#include "platform/com/taskmem.h"
#include "tests/drivers/facade/facade_fixture.h"

#include <functional>

using namespace qrv::facadetest;

namespace {

// Drives the facade over one fake driver at a time and compares its answers with the calls the
// fakes recorded. A table of calls checks that failures pass through, and the later tests follow
// single conversions of settings, batches, alarms and live values. A test opens a driver with
// openOn, changes the fake's state through driver(kind), calls logger_ and may read bench().calls;
// loops over drivers reset the bench before the next opening. Many batch tests list the batches
// first, because the facade answers from details it kept then. kDriverError differs from E_FAIL
// and E_NOTIMPL, so its return shows the driver's own code came through.
constexpr HRESULT kDriverError = HRESULT(0x80041234u);

// Columns of the tables: the drivers in the order wrapper, second
// generation, dew point, fourth.
const int kColumns[4] = {fakes::kRiloSoft, fakes::kPX2, fakes::kHygrel1, fakes::kHygrant4};
// Read with the same index as kColumns and MethodRow::expected, so the three orders must change
// together. The dot belongs to the recorded text: column 1 with get_LoggerId() is compared as
// PX2.get_LoggerId().
const char* const kPrefix[4] = {"Rilo.", "PX2.", "Hygrel1.", "Hygrant4."};

struct MethodRow {
    // Shown in the failure trace, and also compared as text to exempt one row from the "not
    // implemented" test, so renaming that row means changing the test too.
    const char* name;
    // A std::function, so a row can hold either a lambda or one of the named helpers below. It
    // takes only the facade: arguments are fixed in the row and results go to variables the tables
    // never look at.
    std::function<HRESULT(IZLM_General3&)> call;
    // Per column: "E_FAIL" or "S_OK" when the facade answers itself without
    // a driver call, else the driver call it makes (failing with
    // kDriverError, which the facade must hand on).
    const char* expected[4];
};

// Shared output targets for the table rows. Rows overwrite them freely and one call may get the
// same variable for several outputs, so they must not be used to check a value; tests that check
// values use locals.
int32_t g_l = 0;
uint32_t g_u = 0;
int16_t g_s = 0;
double g_d1 = 0, g_d2 = 0;
com::DATE g_t = 0;
com::BStr g_text;
com::Variant g_v, g_v2;
// Twelve elements, because the ReadProbeValues row passes 12 as the count and the facade may fill
// that many.
int32_t g_values[12] = {};

// Lets two rows share the long argument list of the row-reading calls. The next variant takes one
// more output than the first variant, which is why g_s appears in only one branch.
HRESULT Row(IZLM_General3& l, uint32_t batch, bool next)
{
    return next ? l.GetNextValues(batch, &g_l, &g_l, &g_l, &g_l, &g_l, &g_l, &g_s)
                : l.GetFirstValues(batch, &g_l, &g_l, &g_l, &g_l, &g_l, &g_l);
}

HRESULT Details(IZLM_General3& l)
{
    // Receives the four limit temperatures and four limit times after the limit count in v[0].
    // Nothing reads them, so they need no starting values.
    int32_t v[9];
    return l.GetFirstOffloadFileDetails(&g_t, &g_u, &g_u, &g_u, &g_u, &g_u, &g_text, &v[0], &v[1], &v[2], &v[3],
                                        &v[4], &v[5], &v[6], &v[7], &v[8], &g_s);
}

HRESULT Chunk(IZLM_General3& l)
{
    // Starts null, so a call that fails without touching it leaves no stray address for the
    // release below.
    int32_t* a = nullptr;
    // The status is kept in hr so the array can be released before returning; a successful call
    // hands the array over to the caller.
    const HRESULT hr = l.GetFirstValueChunck(4, &g_u, &a, &g_s);
    com::taskFree(a);
    return hr;
}

HRESULT Setup(IZLM_General3& l)
{
    // The 8 in the call below is the length of this array and has to change with it.
    int32_t a[8] = {};
    return l.ReadLoggerSetup(&g_l, &g_t, &g_l, &g_l, 8, a);
}

// One row per call, with arguments picked so that the expected text shows the conversion. Putting
// 3 as the current number of paint types must reach the driver as 4. In SetPaintInformation the
// times 6000 and 300 arrive as 60 and 3, a division by 100. The limit word 0x01075580 lies 180640
// above 0x010493E0, the word for 0 degrees; read as thousandths with the fraction dropped, that is
// 180. "skip" marks a case with its own test, as the wrapper answers batch readiness with S_FALSE.
const MethodRow kMethods[] = {
    {"GetSerialNumber", [](auto& l) { return l.GetSerialNumber(&g_l, &g_u); },
     {"PX_ReadDiagnostics()", "get_LoggerId()", "get_LoggerId()", "get_LoggerId()"}},
    {"GetStatus", [](auto& l) { return l.GetStatus(&g_s); },
     {"S_OK", "get_ReadHeaderFileStatus()", "get_ReadHeaderFileStatus()", "get_ReadHeaderFileStatus()"}},
    {"SetRTC", [](auto& l) { return l.SetRTC(15, 6, 2024, 10, 20, 30); },
     {"S_OK", "SetRealTimeClock(10,20,30,15,6,2024)", "SetRealTimeClock(10,20,30,15,6,2024)",
      "SetRealTimeClock(10,20,30,15,6,2024)"}},
    {"GetNumberOfProbes", [](auto& l) { return l.GetNumberOfProbes(&g_l); },
     {"S_OK", "get_NumberOfProbes()", "get_NumberOfProbes()", "get_NumberOfProbes()"}},
    {"strFirmwareVersion", [](auto& l) { return l.get_strFirmwareVersion(&g_text); },
     {"PX_RiloInfoVersion()", "get_strVersion()", "get_strVersion()", "get_strVersion()"}},
    {"GetWriteLoggerStatus", [](auto& l) { return l.GetWriteLoggerStatus(&g_s); },
     {"PX_GetUsrWriteStatus()", "S_OK", "S_OK", "S_OK"}},
    {"GetStartStopTemp", [](auto& l) { return l.GetStartStopTemp(&g_d1, &g_d2); },
     {"E_FAIL", "GetStartStopTemp()", "GetStartStopTemp()", "E_FAIL"}},
    {"PutStartStopTemp", [](auto& l) { return l.PutStartStopTemp(40, 35); },
     {"E_FAIL", "PutStartStopTemp(40.000000,35.000000)", "PutStartStopTemp(40.000000,35.000000)", "E_FAIL"}},
    {"GetStartStopTime", [](auto& l) { return l.GetStartStopTime(&g_d1, &g_d2); },
     {"E_FAIL", "GetStartStopTime()", "GetStartStopTime()", "E_FAIL"}},
    {"PutStartStopTime", [](auto& l) { return l.PutStartStopTime(1.5, 2.5); },
     {"E_FAIL", "PutStartStopTime(1.500000,2.500000)", "PutStartStopTime(1.500000,2.500000)", "E_FAIL"}},
    {"MaxNumberOfPaintTypes", [](auto& l) { return l.get_MaxNumberOfPaintTypes(&g_l); },
     {"S_OK", "S_OK", "E_FAIL", "E_FAIL"}},
    {"CurrentNumberOfPaintTypes get", [](auto& l) { return l.get_CurrentNumberOfPaintTypes(&g_l); },
     {"S_OK", "get_NumberPaintTypes()", "E_FAIL", "E_FAIL"}},
    {"CurrentNumberOfPaintTypes put", [](auto& l) { return l.put_CurrentNumberOfPaintTypes(3); },
     {"E_FAIL", "put_NumberPaintTypes(4)", "E_FAIL", "E_FAIL"}},
    {"GetPaintInformation", [](auto& l) { return l.GetPaintInformation(1, &g_text, &g_l, &g_l, &g_l, &g_l, &g_l, &g_l, &g_l, &g_l, &g_l); },
     {"E_FAIL", "GetPaintInformation(1)", "E_FAIL", "E_FAIL"}},
    {"SetPaintInformation", [](auto& l) { return l.SetPaintInformation(1, "P", 2, 6000, 300, 0, 0, 0x01075580, 0x010717F0, 5, 6); },
     {"E_FAIL", "SetPaintInformation(1,P,2,60,3,0,0,180,164,5,6)", "E_FAIL", "E_FAIL"}},
    {"NumberOfSimpleLimits", [](auto& l) { return l.get_NumberOfSimpleLimits(&g_l); },
     {"E_FAIL", "E_FAIL", "get_NumberOfSimpleLimits()", "get_NumberOfSimpleLimits()"}},
    {"GetSimpleLimit", [](auto& l) { return l.GetSimpleLimit(2, &g_l, &g_d1, &g_d2); },
     {"E_FAIL", "E_FAIL", "GetSimpleLimit(2)", "GetSimpleLimit(2)"}},
    {"SetSimpleLimit", [](auto& l) { return l.SetSimpleLimit(1, 1, -5, 95); },
     {"E_FAIL", "E_FAIL", "SetSimpleLimit(1,1,-5.000000,95.000000)", "SetSimpleLimit(1,1,-5.000000,95.000000)"}},
    {"SimpleLimitAttribute name", [](auto& l) { return l.get_SimpleLimitAttribute(2, 1000, &g_v); },
     {"S_OK", "S_OK", "get_SimpleLimitAttribute(2,1000)", "get_SimpleLimitAttribute(2,1000)"}},
    {"SimpleLimitAttribute other", [](auto& l) { return l.get_SimpleLimitAttribute(0, 1, &g_v); },
     {"E_FAIL", "E_FAIL", "get_SimpleLimitAttribute(0,1)", "get_SimpleLimitAttribute(0,1)"}},
    {"strLoggerName", [](auto& l) { return l.get_strLoggerName(&g_text); },
     {"S_OK", "GetCalibrationData(0,6)", "get_strLoggerName()", "get_strLoggerName()"}},
    {"GetLoggerTextVal", [](auto& l) { return l.GetLoggerTextVal(2, &g_text); },
     {"E_FAIL", "E_FAIL", "E_FAIL", "GetLoggerTextVal(2)"}},
    {"SetLoggerTextValue", [](auto& l) { return l.SetLoggerTextValue(2, "x"); },
     {"E_FAIL", "E_FAIL", "E_FAIL", "SetLoggerTextValue(2,x)"}},
    {"GetCallibrationDetails", [](auto& l) { return l.GetCallibrationDetails(1, CALIB_ALPHA, &g_v); },
     {"E_FAIL", "GetCalibrationData(1,3)", "GetCalibrationData(1,3)", "GetCalibrationData(1,3)"}},
    {"GetGenericValue 1001", [](auto& l) { return l.GetGenericValue(1001, &g_l); },
     {"PX_ReadUsrSettings()", "GetGenericValue(1001)", "GetGenericValue(1001)", "GetGenericValue(1001)"}},
    {"GetGenericValue 2", [](auto& l) { return l.GetGenericValue(2, &g_l); },
     {"E_FAIL", "GetGenericValue(2)", "GetGenericValue(2)", "GetGenericValue(2)"}},
    {"GetGenericValue 1000", [](auto& l) { return l.GetGenericValue(1000, &g_l); },
     {"E_FAIL", "E_FAIL", "E_FAIL", "E_FAIL"}},
    {"GetGenericValue 2500", [](auto& l) { return l.GetGenericValue(2500, &g_l); },
     {"E_FAIL", "E_FAIL", "E_FAIL", "GetGenericValue(2500)"}},
    {"SetGenericValue 1", [](auto& l) { return l.SetGenericValue(1, 5); },
     {"S_OK", "SetGenericValue(1,5)", "SetGenericValue(1,5)", "SetGenericValue(1,5)"}},
    {"SetGenericValue 2", [](auto& l) { return l.SetGenericValue(2, 1); },
     {"S_OK", "S_OK", "StartLogging(1)", "StartLogging(1)"}},
    {"SetGenericValue 2000", [](auto& l) { return l.SetGenericValue(2000, 7); },
     {"S_OK", "SetGenericValue(2000,7)", "SetGenericValue(2000,7)", "SetGenericValue(2000,7)"}},
    {"SetGenericValue 2001", [](auto& l) { return l.SetGenericValue(2001, 7); },
     {"S_OK", "E_FAIL", "E_FAIL", "E_FAIL"}},
    {"ReadLoggerSetup", Setup, {"PX_ReadUsrSettings()", "get_LoggerId()", "get_LoggerId()", "get_LoggerId()"}},
    {"ReadLoggerExtra", [](auto& l) { return l.ReadLoggerExtra(&g_text, &g_text, &g_s); },
     {"S_OK", "get_TemperatureUnits()", "get_TemperatureUnits()", "get_TemperatureUnits()"}},
    // A units write the logger refused reaches the caller as a failure.
    {"WriteLoggerExtra", [](auto& l) { return l.WriteLoggerExtra("n", "d", 1); },
     {"S_OK", "put_TemperatureUnits(1)", "put_TemperatureUnits(1)", "put_TemperatureUnits(1)"}},
    {"GetFirstOffloadFileDetails", Details,
     {"PX_GetFirstMeetreeks()", "GetFirstOffloadFileDetails()", "GetFirstOffloadFileDetails()",
      "GetFirstOffloadFileDetails()"}},
    {"GetFirstValues", [](auto& l) { return Row(l, 4, false); },
     {"PX_GetFirstData(4,1)", "GetFirstValues(4,12)", "GetFirstValues(4,12)", "GetFirstValues(4,12)"}},
    {"GetNextValues", [](auto& l) { return Row(l, 4, true); },
     {"PX_GetNextData(4)", "GetNextValues(4,12)", "GetNextValues(4,12)", "GetNextValues(4,12)"}},
    {"GetFirstValueChunck", Chunk,
     {"PX_GetFirstData(4,1)", "GetFirstValueChunck(4)", "GetFirstValueChunck(4)", "GetFirstValueChunck(4)"}},
    {"GetAsynchChunck",
     [](auto& l) {
         int32_t* a = nullptr;
         com::DATE* d = nullptr;
         return l.GetAsynchChunck(4, &g_u, &a, &g_u, &d);
     },
     {"E_FAIL", "E_FAIL", "E_FAIL", "GetAsynchChunck(4)"}},
    {"GetAlarmData",
     [](auto& l) {
         _AlarmData* a = nullptr;
         return l.GetAlarmData(4, &g_u, &a);
     },
     {"E_FAIL", "E_FAIL", "GetAlarmData(4)", "E_FAIL"}},
    {"ReadProbeValues", [](auto& l) { return l.ReadProbeValues(12, g_values); },
     {"PX_GetRealTimeData()", "GetTemperatureValues(12)", "GetTemperatureValues(12)", "GetTemperatureValues(12)"}},
    {"GetProbeValue", [](auto& l) { return l.GetProbeValue(1, FORMAT_DATA_RAW, &g_v, &g_v2); },
     {"PX_GetRealTimeData()", "GetTemperatureValues(12)", "GetTemperatureValues(12)", "GetTemperatureValues(12)"}},
    {"StartRealTimeReadings", [](auto& l) { return l.StartRealTimeReadings(); },
     {"PX_StartRealTimeData(1)", "S_OK", "S_OK", "S_OK"}},
    {"StopRealTimeReadings", [](auto& l) { return l.StopRealTimeReadings(); },
     {"PX_StopRealTimeData()", "S_OK", "S_OK", "S_OK"}},
    {"varLoggerAttribute put", [](auto& l) { return l.put_varLoggerAttribute(LOGGER_SERIAL_NUMBER, com::Variant::i4(5)); },
     {"E_NOTIMPL", "E_NOTIMPL", "E_NOTIMPL", "E_NOTIMPL"}},
    {"varLoggerAttribute get", [](auto& l) { return l.get_varLoggerAttribute(LOGGER_SERIAL_NUMBER, &g_v); },
     {"PX_ReadDiagnostics()", "get_LoggerId()", "get_LoggerId()", "get_LoggerId()"}},
    {"IsOffloadBatchReady", [](auto& l) { return l.IsOffloadBatchReady(4, &g_s); },
     {"skip", "IsOffloadBatchReady(4)", "IsOffloadBatchReady(4)", "IsOffloadBatchReady(4)"}},
};

// Crosses each row with the four drivers. Where a driver call is expected, that call is made to
// fail, which shows both that it was made and that its code is returned. Where the facade answers
// itself, the record of calls must stay empty.
TEST_F(FacadeTest, EveryMethodGoesToTheActiveDriverAndHandsOnItsFailure)
{
    for (int c = 0; c < 4; ++c) {
        const int kind = kColumns[c];
        for (const MethodRow& row : kMethods) {
            const std::string expected = row.expected[c];
            if (expected == "skip")
                continue;
            // Names the row and driver in failure messages, which otherwise would only point at
            // the shared check lines of the loop.
            SCOPED_TRACE(std::string(row.name) + " with " + kPrefix[c]);
            // Opening must leave no entry in the recorded calls, because an own answer is compared
            // with an empty list right after the single facade call.
            openOn(kind);
            const bool ownAnswer = expected == "E_FAIL" || expected == "S_OK" || expected == "E_NOTIMPL";
            // The fakes look up forced results by method name alone, so the text is cut at the
            // bracket: SetSimpleLimit(1,1,-5.000000,95.000000) sets the result for SetSimpleLimit.
            if (!ownAnswer)
                driver(kind).results[expected.substr(0, expected.find('('))] = kDriverError;
            const HRESULT hr = row.call(*logger_);
            if (ownAnswer) {
                EXPECT_EQ(hr, expected == "E_FAIL" ? E_FAIL : expected == "E_NOTIMPL" ? E_NOTIMPL : S_OK);
                EXPECT_EQ(bench().calls, Calls{});
            } else {
                EXPECT_EQ(hr, kDriverError);
                // Must stop the test when nothing was recorded, since back() on an empty list is
                // undefined.
                ASSERT_FALSE(bench().calls.empty());
                // Only the last call is compared, so earlier calls on the way are allowed. As this
                // call fails, being last also shows that the facade went no further after the
                // failure.
                EXPECT_EQ(bench().calls.back(), kPrefix[c] + expected);
            }
            bench().reset();
        }
    }
}

// Only writing a logger attribute, which no logger offers, answers "not
// implemented" with a driver open.
TEST_F(FacadeTest, NoMethodAnswersNotImplementedWithADriverOpen)
{
    // Runs the same rows with no forced failure, so the paths behind a successful driver call are
    // covered too. Rows marked "skip" take part here, because only one code is ruled out and no
    // particular answer is expected.
    for (int c = 0; c < 4; ++c) {
        for (const MethodRow& row : kMethods) {
            if (std::string(row.name) == "varLoggerAttribute put")
                continue;
            openOn(kColumns[c]);
            EXPECT_NE(row.call(*logger_), E_NOTIMPL) << row.name << " with " << kPrefix[c];
            bench().reset();
        }
    }
}

// Follows one settings record from the wrapper through three facade methods, which must be called
// in this order: ReadLoggerSetup fetches the record, and ReadLoggerExtra then hands out the text
// that came with it.
TEST_F(FacadeTest, WrapperSettingsAreReadConvertedAndHandedOutOnce)
{
    openOn(fakes::kRiloSoft);
    int32_t serial = 0, interval = 0, size = 0, a[8] = {};
    com::DATE rtc = 0;
    ASSERT_EQ(logger_->ReadLoggerSetup(&serial, &rtc, &interval, &size, 8, a), S_OK);
    EXPECT_EQ(serial, 4711);
    EXPECT_EQ(interval, 3000);  // 30 s in hundredths
    EXPECT_EQ(size, 2);
    com::DATE expected = 0;
    ASSERT_TRUE(com::makeDate(2024, 6, 15, 10, 20, 30, expected));
    EXPECT_DOUBLE_EQ(rtc, expected);
    // The first four values are limit times and the last four limit temperatures. The temperatures
    // are still the wrapper's raw numbers, so they are encoded from 640 and 576 and not from
    // degrees. Unused limits become the word for raw 0, not a plain 0.
    EXPECT_EQ(std::vector<int32_t>(a, a + 8),
              (std::vector<int32_t>{600000, 30000, 0, 0, int32_t(EncodeFirstGenTemperature(640, 0)),
                                    int32_t(EncodeFirstGenTemperature(576, 0)), int32_t(EncodeFirstGenTemperature(0, 0)),
                                    int32_t(EncodeFirstGenTemperature(0, 0))}));
    com::BStr name, description;
    int16_t mode = 0;
    // Makes no driver call of its own; name and description come from the settings read above. The
    // second call below gets empty text because the first one used them up, while the mode stays.
    EXPECT_EQ(logger_->ReadLoggerExtra(&name, &description, &mode), S_OK);
    EXPECT_EQ(name, "oven 3");
    EXPECT_EQ(description, "powder");
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(logger_->ReadLoggerExtra(&name, &description, &mode), S_OK);
    EXPECT_EQ(name, "");
    EXPECT_EQ(description, "");
    EXPECT_EQ(mode, 1);
    int32_t ms = 0;
    // The same 30 s sampling interval in a third unit: the record holds 30, ReadLoggerSetup gives
    // 3000 hundredths, and this value is in milliseconds, 30000.
    EXPECT_EQ(logger_->GetGenericValue(1001, &ms), S_OK);
    EXPECT_EQ(ms, 30000);
}

// Writing is split over two facade calls but reaches the wrapper as one record. WriteLoggerExtra
// only keeps name and description, so it has to come before WriteLoggerSetup, which sends
// everything.
TEST_F(FacadeTest, WrapperWritesItsSettingsRecordWithTheClockAlways)
{
    openOn(fakes::kRiloSoft);
    // The explicit length 11 keeps the zero character and the tail inside the string. The record
    // must end the description at that zero, so only Powder is written.
    EXPECT_EQ(logger_->WriteLoggerExtra("Line 1", com::BStr("Powder\0tail", 11), 0), S_OK);
    com::DATE when = 0;
    ASSERT_TRUE(com::makeDate(2023, 3, 7, 8, 5, 9, when));
    int32_t a[8] = {600000, 30000, 0, 0, int32_t(EncodeTemperatureTruncated(200)),
                    int32_t(EncodeTemperatureTruncated(180)), 0, 0};
    // The first argument is 0, which keeps the clock unset on the other drivers, yet the wrapper's
    // record still carries date and time. Times are divided by 100, so 600000 becomes 6000 and the
    // interval 3000 becomes 30. Temperatures turn into raw units of 3.2 per degree: 200 gives 640
    // and 180 gives 576.
    EXPECT_EQ(logger_->WriteLoggerSetup(0, when, 3000, 2, 8, a), S_OK);
    EXPECT_EQ(bench().calls.back(),
              "Rilo.PX_WriteUsrSettings(07-03-2023,08:05:09,0,30,640,576,0,0,6000,300,0,0,Line 1,Powder)");
}

// The setup is put together from several driver reads: limits from paint type 0, the time from the
// logger's clock and the interval from its sample rate. A failure of the last part must fail the
// whole read, even though the others succeeded.
TEST_F(FacadeTest, SecondGenerationSetupFromPaintTypeZeroClockAndSampleRate)
{
    openOn(fakes::kPX2);
    int32_t serial = 0, interval = 0, size = 0, a[8] = {};
    com::DATE rtc = 0;
    ASSERT_EQ(logger_->ReadLoggerSetup(&serial, &rtc, &interval, &size, 8, a), S_OK);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(interval, 30);  // the sample rate replaces the default 100
    // Two limits are in use, so the entries for limits three and four are time 0 and the word for
    // 0 degrees.
    EXPECT_EQ(std::vector<int32_t>(a, a + 8),
              (std::vector<int32_t>{60000, 30000, 0, 0, int32_t(EncodeTemperatureRanged(200)),
                                    int32_t(EncodeTemperatureRanged(180)), int32_t(EncodeTemperatureRanged(0)),
                                    int32_t(EncodeTemperatureRanged(0))}));
    com::DATE expected = 0;
    ASSERT_TRUE(com::makeDate(2024, 6, 15, 10, 20, 30, expected));
    EXPECT_DOUBLE_EQ(rtc, expected);

    // A sample rate the logger would not give is a failed read.
    driver(fakes::kPX2).results["get_lSampleRate"] = kDriverError;
    EXPECT_EQ(logger_->ReadLoggerSetup(&serial, &rtc, &interval, &size, 8, a), kDriverError);
}

// Covers both branches of the write: no paint type present with the clock requested, then paint
// types present without it. The call lists are compared whole, so order and absence of calls count
// as well.
TEST_F(FacadeTest, SecondGenerationWriteSetupCreatesTheCustomPaintTypeAndReportsARefusedSampleRate)
{
    openOn(fakes::kPX2);
    com::DATE when = 0;
    ASSERT_TRUE(com::makeDate(2023, 3, 7, 8, 5, 9, when));
    // 200.4 must reach the driver as 200, since limits are sent in whole degrees with the fraction
    // dropped.
    int32_t a[8] = {600000, 30000, 0, 0, int32_t(EncodeTemperatureTruncated(200.4)),
                    int32_t(EncodeTemperatureTruncated(180)), 0, 0};
    // With no paint type present, the count has to be raised to 1 before type 0 can be filled.
    // Times are divided by 100, while the interval 60 goes to the sample rate unchanged.
    EXPECT_EQ(logger_->WriteLoggerSetup(1, when, 60, 2, 8, a), S_OK);
    EXPECT_EQ(bench().calls, (Calls{"PX2.get_NumberPaintTypes()", "PX2.put_NumberPaintTypes(1)",
                                    "PX2.SetPaintInformation(0,Custom,2,6000,300,0,0,200,180,0,0)",
                                    "PX2.SetRealTimeClock(8,5,9,7,3,2023)", "PX2.put_lSampleRate(60)"}));
    // Only the record is emptied; the same open driver carries on with the changes made below.
    bench().calls.clear();
    // With types already there the count is left alone and type 0 is overwritten, so a count of 3
    // must not produce a put_NumberPaintTypes call.
    driver(fakes::kPX2).paintCount = 3;
    driver(fakes::kPX2).results["put_lSampleRate"] = kDriverError;
    EXPECT_EQ(logger_->WriteLoggerSetup(0, when, 60, 2, 8, a), kDriverError);
    EXPECT_EQ(bench().calls, (Calls{"PX2.get_NumberPaintTypes()",
                                    "PX2.SetPaintInformation(0,Custom,2,6000,300,0,0,200,180,0,0)",
                                    "PX2.put_lSampleRate(60)"}));
}

// These two drivers take no limits from WriteLoggerSetup, so the write comes down to the sample
// rate plus, on request, the clock.
TEST_F(FacadeTest, DewPointWriteSetupSetsClockOnlyWhenValidAndReportsARefusedSampleRate)
{
    for (int kind : {fakes::kHygrel1, fakes::kHygrant4}) {
        openOn(kind);
        com::DATE when = 0;
        ASSERT_TRUE(com::makeDate(2023, 3, 7, 8, 5, 9, when));
        int32_t a[8] = {};
        EXPECT_EQ(logger_->WriteLoggerSetup(0, when, 10, 0, 8, a), S_OK);
        // Exactly one call may be recorded when the clock flag is 0; a clock or limit call would
        // make it two.
        ASSERT_EQ(bench().calls.size(), 1u);
        driver(kind).results["put_lSampleRate"] = kDriverError;
        // With the flag at 1 the clock is set even though the sample rate is refused, and the
        // caller still gets the refusal. The search below accepts the clock call at any position.
        EXPECT_EQ(logger_->WriteLoggerSetup(1, when, 10, 0, 8, a), kDriverError);
        EXPECT_NE(std::find(bench().calls.begin(), bench().calls.end(),
                            std::string(kind == fakes::kHygrel1 ? "Hygrel1." : "Hygrant4.") +
                                "SetRealTimeClock(8,5,9,7,3,2023)"),
                  bench().calls.end());
        bench().reset();
    }
}

// Checks paint type values as the client sees them, and the limit attributes that the facade makes
// up itself for a driver that has none.
TEST_F(FacadeTest, PaintTypesAndLimitNamesConverted)
{
    openOn(fakes::kPX2);
    com::BStr name;
    int32_t n = 0, t[4] = {}, c[4] = {};
    ASSERT_EQ(logger_->GetPaintInformation(0, &name, &n, &t[0], &t[1], &t[2], &t[3], &c[0], &c[1], &c[2], &c[3]),
              S_OK);
    EXPECT_EQ(t[0], 60000);
    EXPECT_EQ(uint32_t(c[1]), EncodeTemperatureRanged(180));
    // Starts as the number 9, so a method that reports success without writing the result is
    // caught by the comparison.
    com::Variant v = com::Variant::i4(9);
    EXPECT_EQ(logger_->get_SimpleLimitAttribute(2, 1000, &v), S_OK);
    // Limit indexes count from 0 but names count from 1, so index 2 is named TC3.
    EXPECT_EQ(v, com::Variant::bstr("TC3\u00B0"));
    EXPECT_EQ(logger_->get_SimpleLimitAttribute(4, 1001, &v), S_OK);
    EXPECT_EQ(v, com::Variant::i4(0));
    int32_t max = 0;
    EXPECT_EQ(logger_->get_MaxNumberOfPaintTypes(&max), S_OK);
    EXPECT_EQ(max, 14);
}

// ---------------------------------------------------------------------------
// Batches

struct ListedBatch {
    uint32_t id = 0, sampleTime = 0, samples = 0, probes = 0, layout = 0;
    // 1 when the call delivered a batch. ListAll ends on any other value, even if the call
    // returned S_OK.
    int16_t ok = 0;
    int32_t temp[4] = {}, time[4] = {};
    com::DATE start = 0;
};

// Walks the whole listing and returns the batches in the order delivered. Tests also call it for
// its side effect: the facade keeps the listed details and needs them later for chunks and offload
// arrays.
std::vector<ListedBatch> ListAll(IZLM_General3& l)
{
    std::vector<ListedBatch> out;
    for (bool first = true;; first = false) {
        ListedBatch b;
        com::BStr d;
        int32_t limits = 0;
        // Both methods have the same signature, so one member pointer covers the first and
        // following calls and the long argument list is written once.
        auto call = first ? &IZLM_General3::GetFirstOffloadFileDetails : &IZLM_General3::GetNextOffloadFileDetails;
        if ((l.*call)(&b.start, &b.id, &b.sampleTime, &b.samples, &b.probes, &b.layout, &d, &limits, &b.temp[0],
                      &b.temp[1], &b.temp[2], &b.temp[3], &b.time[0], &b.time[1], &b.time[2], &b.time[3],
                      &b.ok) != S_OK ||
            b.ok != 1)
            return out;
        out.push_back(b);
    }
}

// The fake's batch numbers come in groups of five: id, interval in seconds, samples, probes and
// channel mask. Each wrapper row holds a value for every channel, and the facade must pick those
// the mask names.
TEST_F(FacadeTest, WrapperChunksCarryTheListedChannelsOnly)
{
    openOn(fakes::kRiloSoft);
    // Batch 7 records channels 1 and 3; batch 9 claims channels beyond the six there are.
    driver(fakes::kRiloSoft).batch = {3, 10, 50, 2, 0x03, 7, 2, 40, 2, 0x05, 9, 2, 40, 7, 0xC7};
    driver(fakes::kRiloSoft).riloRow[0] = 640;
    driver(fakes::kRiloSoft).riloRow[1] = 100;
    driver(fakes::kRiloSoft).riloRow[2] = 320;
    // The listing comes first because the masks used by the chunk calls below are taken from it.
    // Without it each batch would be treated like 42.
    const auto batches = ListAll(*logger_);
    ASSERT_EQ(batches.size(), 3u);
    // Seconds from the driver are listed as milliseconds, so batch 7 with an interval of 2 gives
    // 2000.
    EXPECT_EQ(batches[1].sampleTime, 2000u);
    EXPECT_EQ(batches[1].time[0], 6000);
    EXPECT_EQ(uint32_t(batches[1].temp[0]), EncodeFirstGenTemperature(640, 0));

    struct Case {
        uint32_t batch;
        std::vector<uint32_t> words;
    } cases[] = {
        {7, {EncodeFirstGenTemperature(640, 0), EncodeFirstGenTemperature(320, 0)}},
        {9, {EncodeFirstGenTemperature(640, 0), EncodeFirstGenTemperature(100, 0), EncodeFirstGenTemperature(320, 0)}},
        {42, {}},  // not listed
    };
    // Mask 0x05 has bits 0 and 2, giving channels 1 and 3. Mask 0xC7 has bits 0, 1, 2, 6 and 7;
    // the last two lie beyond six channels and are dropped, so three words come out although the
    // batch claims seven probes.
    for (const Case& c : cases) {
        // Starts at 99 so that the empty answer for an unlisted batch has to be written as 0 and
        // cannot be a leftover.
        uint32_t n = 99;
        int32_t* a = nullptr;
        int16_t more = 0;
        ASSERT_EQ(logger_->GetFirstValueChunck(c.batch, &n, &a, &more), S_OK) << c.batch;
        EXPECT_EQ(std::vector<uint32_t>(a, a + n), c.words) << c.batch;
        com::taskFree(a);
    }
    int32_t s[6] = {};
    // Unlike a chunk, a row always has six places. Batch 3 has mask 0x03, so s[3], the fourth
    // channel, was not recorded.
    ASSERT_EQ(logger_->GetFirstValues(3, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]), S_OK);
    EXPECT_EQ(uint32_t(s[3]), 0x010493E0u);  // 0 degrees for an unrecorded channel
}

TEST_F(FacadeTest, WrapperChunkOfARowItDidNotReadIsEmpty)
{
    openOn(fakes::kRiloSoft);
    driver(fakes::kRiloSoft).batch = {7, 2, 40, 2, 0x05};
    driver(fakes::kRiloSoft).riloRow[0] = 640;
    ASSERT_EQ(ListAll(*logger_).size(), 1u);
    // The wrapper read no row (the series is not read, or has ended): no
    // sample is made up of the values it left at 0.
    driver(fakes::kRiloSoft).riloResult = 0;
    for (bool first : {true, false}) {
        uint32_t n = 99;
        // Any non-null address will do here: the facade must replace it with null. The pointer is
        // never read through or released.
        int32_t* a = reinterpret_cast<int32_t*>(&n);
        int16_t more = 1;
        // An empty chunk counts as success for both the first and the next call, so a client has
        // to look at the count and not at the status.
        ASSERT_EQ(first ? logger_->GetFirstValueChunck(7, &n, &a, &more) : logger_->GetNextValueChunck(7, &n, &a, &more),
                  S_OK);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(more, 0);
    }
}

TEST_F(FacadeTest, FamilyChunksTellHumidityByColumnAndRefuseAnUnknownBatch)
{
    struct Case {
        int kind;
        // Zero-based column of humidity within one sample; the other columns are temperatures. It
        // differs between the two drivers, so it cannot be one constant for both.
        uint32_t humidityColumn;
    } cases[] = {{fakes::kHygrel1, 1}, {fakes::kHygrant4, 0}};
    for (const Case& c : cases) {
        openOn(c.kind);
        driver(c.kind).chunk = {205, 553, 210, 215, 557, 220, 225, 561, 230};
        // Nine values over three probes make three samples. Only this number tells the facade
        // which column a value belongs to.
        driver(c.kind).batchProbes = 3;
        uint32_t n = 0;
        int32_t* a = nullptr;
        int16_t more = 0;
        ASSERT_EQ(logger_->GetFirstValueChunck(4, &n, &a, &more), S_OK);
        ASSERT_EQ(n, 9u);
        for (uint32_t i = 0; i < n; ++i) {
            // Driver values are tenths: 205 is 20.5 degrees and 553 is 55.3 percent. With humidity
            // in column 1, indexes 1, 4 and 7 use the humidity encoding.
            const double v = driver(c.kind).chunk[i] * 0.1;
            EXPECT_EQ(uint32_t(a[i]), i % 3 == c.humidityColumn ? EncodeHumidityChecked(v) : EncodeTemperatureChecked(v))
                << i;
        }
        com::taskFree(a);

        // The driver does not know the batch: no probes to split by.
        driver(c.kind).batchProbes = 0;
        // The old address has been released. Clearing it makes the null check below show that the
        // failed call handed out nothing.
        a = nullptr;
        EXPECT_EQ(logger_->GetNextValueChunck(4, &n, &a, &more), E_FAIL);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(n, 0u);
        bench().reset();
    }
}

// A listing ends with one more call that delivers no batch. Details kept from that call must not
// replace those of the last real batch.
TEST_F(FacadeTest, ListingEndDoesNotOverwriteTheLastBatch)
{
    openOn(fakes::kPX2);
    // The id is 0, so zeroed details stored by the ending call would be taken for this very batch
    // and its interval and mask would be lost.
    driver(fakes::kPX2).batch = {0, 2, 12, 3, 0x07};
    const auto batches = ListAll(*logger_);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].sampleTime, 2000u);
    com::Variant v;
    EXPECT_EQ(logger_->FileOffloadedDetails(0, OFFLOAD_FILE_START_INTERVAL, &v), S_OK);
    // The listing gives the interval as 2000 ms, but this attribute gives it in seconds as a
    // floating-point number.
    EXPECT_EQ(v, com::Variant::r8(2.0));
    EXPECT_EQ(logger_->FileOffloadedDetails(0, OFFLOAD_FILE_PROBE_LAYOUT, &v), S_OK);
    EXPECT_EQ(v, com::Variant::i4(7));
}

// Reads kept batch details one attribute at a time. Limits and probes are numbered from 1 in the
// attribute names, so limit 2 is 180 degrees and probe 2 is named TC2.
TEST_F(FacadeTest, OffloadedDetailsByAttribute)
{
    openOn(fakes::kPX2);
    driver(fakes::kPX2).batch = {5, 2, 12, 3, 0x07};
    driver(fakes::kPX2).runInfo = 1;
    int32_t id = 0;
    ASSERT_EQ(logger_->OffloadFileGetFirst(&id), S_OK);
    EXPECT_EQ(id, 5);
    // The failed step past the end must leave batch 5 readable, since the cases below all ask for
    // it.
    EXPECT_EQ(logger_->OffloadFileGetNext(&id), E_FAIL);  // end of the list
    struct Case {
        int32_t attrib;
        HRESULT hr;
        com::Variant value;
    } cases[] = {
        {OFFLOAD_FILE_LIMIT_2_Temperature, S_OK, com::Variant::i4(int32_t(EncodeTemperatureRanged(180)))},
        {OFFLOAD_FILE_LIMIT_1_Time, S_OK, com::Variant::i4(60000)},
        {OFFLOAD_FILE_NUMBER_OF_SAMPLES, S_OK, com::Variant::i4(12)},
        {OFFLOAD_FILE_DESCRIPTION, S_OK, com::Variant::bstr("batch 5")},
        {OFFLOAD_FILE_START_RUN_DATE, S_OK, com::Variant::date(45000.5)},
        {5018, S_FALSE, com::Variant::i2(77)},
        {PROBE1_TYPE, S_OK, com::Variant::bstr("Temperature")},
        {PROBE2_NAME, S_OK, com::Variant::bstr("TC2\u00B0")},
        {OFFLOAD_FILE_IS_SYNCH, S_OK, com::Variant::i2(-1)},
        {PROBE1_ENABLED, E_FAIL, com::Variant::i2(77)},  // no run information from this driver
    };
    for (const Case& c : cases) {
        // The marker 77 shows whether the result was written. Code 5018 is answered with S_FALSE
        // and a missing flag with E_FAIL, and both must leave it in place.
        com::Variant v = com::Variant::i2(77);
        EXPECT_EQ(logger_->FileOffloadedDetails(5, ZLM_FileOffloadAttrib(c.attrib), &v), c.hr) << c.attrib;
        EXPECT_EQ(v, c.value) << c.attrib;
    }
    com::Variant v;
    EXPECT_EQ(logger_->FileOffloadedDetails(6, OFFLOAD_FILE_NUMBER_OF_SAMPLES, &v), E_FAIL);  // not listed
}

// No batch is listed before these questions, so probe kinds and enabled flags must not depend on
// the kept listing. A true flag comes out as -1, the COM value for true.
TEST_F(FacadeTest, DewPointProbeKindsAndEnabledFlags)
{
    openOn(fakes::kHygrel1);
    driver(fakes::kHygrel1).runInfo = 1;
    struct Case {
        int32_t attrib;
        HRESULT hr;
        com::Variant value;
    } cases[] = {
        {PROBE1_TYPE, S_OK, com::Variant::bstr("Temperature")},
        {PROBE2_TYPE, S_OK, com::Variant::bstr("Humidity")},
        {PROBE3_TYPE, E_FAIL, com::Variant::i2(77)},  // a kind that is neither
        {PROBE1_ENABLED, S_OK, com::Variant::i2(-1)},
    };
    for (const Case& c : cases) {
        com::Variant v = com::Variant::i2(77);
        EXPECT_EQ(logger_->FileOffloadedDetails(5, ZLM_FileOffloadAttrib(c.attrib), &v), c.hr) << c.attrib;
        EXPECT_EQ(v, c.value) << c.attrib;
    }
}

// Samples of a synchronous batch carry no dates, so the facade works them out from the start date,
// the interval and the number of rows already delivered.
TEST_F(FacadeTest, SynchronousArraysAreStampedFromTheBatchStartAcrossChunks)
{
    openOn(fakes::kPX2);
    driver(fakes::kPX2).batch = {5, 2, 8, 3, 0x07};
    driver(fakes::kPX2).chunk = {1000, 1010, 1020, 1100, 1110, 1120, 1200, 1210, 1220, 1300, 1310, 1320};
    ASSERT_EQ(ListAll(*logger_).size(), 1u);
    int16_t more = 0;
    com::Variant items;
    ASSERT_EQ(logger_->FileOffloadGetFirst(5, &more, &items), S_OK);
    const com::VariantArray* a = items.asArray();
    ASSERT_NE(a, nullptr);
    // Twelve values over three probes give four rows. Each row has five columns: date, seconds
    // since the start, then the three probes. Both dimensions count from 1.
    ASSERT_EQ(a->bound(1), (com::ArrayBound{4, 1}));
    ASSERT_EQ(a->bound(2), (com::ArrayBound{5, 1}));
    for (int r = 1; r <= 4; ++r) {
        // Row 3 of a batch with a 2 s interval lies 4 s after the start. The date column adds the
        // same time as a fraction of a day, hence the division by 86400.
        EXPECT_EQ(*a->at(r, 2), com::Variant::r8(2.0 * (r - 1))) << r;
        EXPECT_EQ(*a->at(r, 1), com::Variant::date(45000.5 + 2.0 * (r - 1) / 86400.0)) << r;
        EXPECT_EQ(*a->at(r, 3), com::Variant::r8(DecodeReadingOrError(EncodeTemperatureRanged(100.0 + 10 * (r - 1)))));
    }
    // The next chunk goes on from the fifth sample.
    ASSERT_EQ(logger_->FileOffloadGetNext(5, &more, &items), S_OK);
    // The array belongs to items, which the call above has filled anew, so the pointer has to be
    // fetched again.
    a = items.asArray();
    ASSERT_NE(a, nullptr);
    // The fake hands out the same values again, so only the time tells the chunks apart: four rows
    // of 2 s were delivered before, which puts this row at 8 s.
    EXPECT_EQ(*a->at(1, 2), com::Variant::r8(8.0));
}

// Here the dates come from the driver with the samples. The second column holds the gap to the
// previous row, not the time since the start.
TEST_F(FacadeTest, AsynchronousArraysTakeTheGapsBetweenDatesAndOnlyRowsWithADate)
{
    openOn(fakes::kHygrant4);
    driver(fakes::kHygrant4).batch = {5, 2, 4, 2, 0x03};
    driver(fakes::kHygrant4).runInfoResult = S_OK;
    driver(fakes::kHygrant4).runInfo = 0;  // samples carry their own dates
    driver(fakes::kHygrant4).batchProbes = 2;
    driver(fakes::kHygrant4).chunk = {500, 200, 510, 210, 520, 220, 530, 230};
    com::DATE d0 = 0;
    ASSERT_TRUE(com::makeDate(2024, 1, 2, 10, 0, 0, d0));
    driver(fakes::kHygrant4).dates = {d0, d0 + 5 / 86400.0, d0 + 12 / 86400.0};  // one date short
    ASSERT_EQ(ListAll(*logger_).size(), 1u);
    int16_t more = 0;
    com::Variant items;
    ASSERT_EQ(logger_->FileOffloadGetFirst(5, &more, &items), S_OK);
    EXPECT_EQ(more, 1);
    const com::VariantArray* a = items.asArray();
    ASSERT_NE(a, nullptr);
    // Eight values over two probes would make four rows, but there are only three dates, so the
    // fourth row is dropped and gets no invented time.
    ASSERT_EQ(a->bound(1), (com::ArrayBound{3, 1}));
    // The first row has no row before it and gets an integer 0. With dates at 0, 5 and 12 seconds
    // the following gaps are 5 and 7.
    EXPECT_EQ(*a->at(1, 2), com::Variant::i4(0));
    EXPECT_EQ(*a->at(2, 2), com::Variant::r8(5));
    EXPECT_EQ(*a->at(3, 2), com::Variant::r8(7));
    EXPECT_EQ(*a->at(3, 1), com::Variant::date(d0 + 12 / 86400.0));
    // Humidity is the first probe column for this driver, so the value 510 in the second sample is
    // 51.0 percent and not a temperature.
    EXPECT_EQ(*a->at(2, 3), com::Variant::r8(DecodeReadingOrError(EncodeHumidityChecked(51.0))));
}

TEST_F(FacadeTest, DewPointAlarmsAreCopiedIntoTheFacadesRecords)
{
    openOn(fakes::kHygrel1);
    uint32_t n = 0;
    _AlarmData* alarms = nullptr;
    ASSERT_EQ(logger_->GetAlarmData(3, &n, &alarms), S_OK);
    // Must stop the test if fewer alarms came back, because the checks below index into the array.
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(alarms[1].m_StartTime, 30.0);
    EXPECT_EQ(alarms[1].m_EndTime, 45.0);
    EXPECT_EQ(alarms[1].m_AlarmId, 4);
    EXPECT_EQ(alarms[1].m_RelatedProbeId, 2);
    EXPECT_EQ(alarms[1].m_Type, ALARM_ERROR);
    EXPECT_EQ(alarms[0].m_AlarmText, "too humid");
    // The records hold text, so they are released with their count through taskDeleteArray and not
    // with taskFree as the plain word arrays are.
    com::taskDeleteArray(alarms, n);
}

// ---------------------------------------------------------------------------
// Live values

TEST_F(FacadeTest, LiveValuesWithoutANewReadingKeepValuesAndTime)
{
    openOn(fakes::kPX2);
    driver(fakes::kPX2).live = {150.5, 20.0, 1300.0};
    driver(fakes::kPX2).readTime = 45000.25;
    int32_t v[12] = {};
    com::DATE t = 0;
    ASSERT_EQ(logger_->ReadProbeValuesEx(12, v, &t), S_OK);
    EXPECT_EQ(t, 45000.25);
    EXPECT_EQ(uint32_t(v[0]), EncodeTemperatureRanged(150.5));
    // 1300 degrees is beyond the encodable range and becomes the over-range word; the other probes
    // of the same reading are still delivered.
    EXPECT_EQ(uint32_t(v[2]), kWordOverRange);
    // The driver's reading time did not move: nothing new, which the
    // client sees only in the values and time that stay.
    driver(fakes::kPX2).live = {99.0};
    // Moved away from the real reading time, so an unwanted write of the same 45000.25 would show.
    t = 1.0;
    EXPECT_EQ(logger_->ReadProbeValuesEx(12, v, &t), S_OK);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(uint32_t(v[0]), EncodeTemperatureRanged(150.5));
    driver(fakes::kPX2).readTime = 45000.5;
    EXPECT_EQ(logger_->ReadProbeValuesEx(12, v, &t), S_OK);
    EXPECT_EQ(uint32_t(v[0]), EncodeTemperatureRanged(99.0));
    EXPECT_EQ(t, 45000.5);
}

// ReadProbeValuesEx hides a failed driver read behind S_OK and untouched outputs, while
// ReadProbeValues hands the driver's code on. Clients can rely on that difference, so both are
// checked for each of the four drivers.
TEST_F(FacadeTest, LiveValuesThatFailToReadAreNoFailureButKeepValuesAndTime)
{
    for (int c = 0; c < 4; ++c) {
        const int kind = kColumns[c];
        SCOPED_TRACE(kPrefix[c]);
        openOn(kind);
        driver(kind).results[kind == fakes::kRiloSoft ? "PX_GetRealTimeData" : "GetTemperatureValues"] = kDriverError;
        int32_t v[12] = {7};
        com::DATE t = 2.0;
        EXPECT_EQ(logger_->ReadProbeValuesEx(12, v, &t), S_OK);
        EXPECT_EQ(v[0], 7);
        EXPECT_EQ(t, 2.0);
        EXPECT_EQ(logger_->ReadProbeValues(12, v), kDriverError);
        bench().reset();
    }
}

TEST_F(FacadeTest, WrapperWithoutANewReadingKeepsValuesAndTime)
{
    openOn(fakes::kRiloSoft);
    // A result of 0 is a successful call without a new row; it must be treated as nothing new and
    // not as a row of zeros.
    driver(fakes::kRiloSoft).riloResult = 0;
    int32_t v[12] = {5};
    com::DATE t = 3.0;
    EXPECT_EQ(logger_->ReadProbeValuesEx(12, v, &t), S_OK);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(t, 3.0);
    driver(fakes::kRiloSoft).riloResult = 1;
    driver(fakes::kRiloSoft).riloRow[0] = 640;
    EXPECT_EQ(logger_->ReadProbeValuesEx(12, v, &t), S_OK);
    // Live words are encoded with 2000 as the second argument, where limits and batch samples of
    // this driver use 0, so the same raw 640 is not encoded with the same inputs in both places.
    EXPECT_EQ(uint32_t(v[0]), EncodeFirstGenTemperature(640, 2000));
    EXPECT_NE(t, 3.0);
}

// Probes are numbered from 1 and must be among those the driver delivered. With three live values
// probe 3 is accepted, while 0 and 4 are invalid arguments. The wrapper has six channels, so 6 is
// the last valid number there.
TEST_F(FacadeTest, ProbeValueOfADeliveredProbeOnly)
{
    struct Case {
        int kind;
        std::vector<double> live;
        int32_t probe;
        ZLM_FormatData format;
        HRESULT hr;
        com::Variant value;
    } cases[] = {
        {fakes::kPX2, {20, 30, 150.5}, 3, FORMAT_DATA_DOUBLE, S_OK, com::Variant::r8(150.5)},
        {fakes::kPX2, {20, 30, 150.5}, 1, FORMAT_DATA_RAW, S_OK,
         com::Variant::i4(int32_t(EncodeTemperatureRanged(20)))},
        {fakes::kPX2, {20, 30, 150.5}, 2, FORMAT_DATA_STRING, S_OK, com::Variant::i2(77)},
        {fakes::kPX2, {20, 30, 150.5}, 4, FORMAT_DATA_DOUBLE, E_INVALIDARG, com::Variant::i2(77)},
        {fakes::kPX2, {20, 30, 150.5}, 0, FORMAT_DATA_DOUBLE, E_INVALIDARG, com::Variant::i2(77)},
        {fakes::kHygrel1, {20, 55.5}, 2, FORMAT_DATA_DOUBLE, S_OK, com::Variant::r8(55.5)},
        {fakes::kHygrel1, {20, 55.5}, 13, FORMAT_DATA_DOUBLE, E_INVALIDARG, com::Variant::i2(77)},
        {fakes::kRiloSoft, {}, 6, FORMAT_DATA_DOUBLE, S_OK, com::Variant::r8(0)},
        {fakes::kRiloSoft, {}, 7, FORMAT_DATA_DOUBLE, E_INVALIDARG, com::Variant::i2(77)},
    };
    for (const Case& c : cases) {
        openOn(c.kind);
        driver(c.kind).live = c.live;
        driver(c.kind).readTime = 45000.75;
        // Both start with the marker 77. The string format returns S_OK and still leaves the value
        // untouched, so success alone does not mean a value was written.
        com::Variant when = com::Variant::i2(77), value = com::Variant::i2(77);
        EXPECT_EQ(logger_->GetProbeValue(c.probe, c.format, &when, &value), c.hr) << c.probe;
        EXPECT_EQ(value, c.value) << c.probe;
        // The time is checked for each successful second-generation case, including the string
        // format, where a time is delivered although no value is.
        if (c.hr == S_OK && c.kind == fakes::kPX2) {
            EXPECT_EQ(when, com::Variant::date(45000.75));
        }
        bench().reset();
    }
}

// The reason the wrapper is skipped in the method table: it reports readiness with S_FALSE and
// filled outputs, and replaces a driver's failure code with E_FAIL. A caller that accepts only
// S_OK would never see a batch as ready.
TEST_F(FacadeTest, WrapperBatchReadinessIsSFalseOrFailure)
{
    openOn(fakes::kRiloSoft);
    int16_t progress = 0;
    EXPECT_EQ(logger_->IsOffloadBatchReady(4, &progress), S_FALSE);
    EXPECT_EQ(progress, 1000);
    VARIANT_BOOL ready = 0;
    EXPECT_EQ(logger_->IsFileOffloadReady(4, &ready), S_FALSE);
    EXPECT_EQ(ready, com::VARIANT_TRUE);
    driver(fakes::kRiloSoft).results["PX_GetDataStatus"] = kDriverError;
    EXPECT_EQ(logger_->IsOffloadBatchReady(4, &progress), E_FAIL);
}

}  // namespace
