// The logger facade created through the class registry, with fake drivers
// registered in a private class folder.
#include "tests/drivers/facade/facade_fixture.h"

#include <algorithm>

using namespace qrv::facadetest;

namespace {

// Drives the facade through its public interfaces and checks which drivers it creates, in what
// order it tries them and what it returns. Most tests register a set of fakes, script their
// answers through driver(kind), open with some style flags and then compare bench().calls with an
// exact ordered list. That log is shared by the fakes and also holds create() and destroy()
// entries, so object lifetime is checked the same way as calls. Answers for an open must be
// scripted before it, because the fakes read them while the facade is opening. The tests without a
// driver instead seed the out-parameters and check which of them change.
TEST_F(FacadeTest, CreatedByEitherProgIdOrClassIdWithEveryInterface)
{
    // The second spelling differs in case and carries a version suffix, so the lookup has to
    // ignore case and accept the name with or without a version.
    for (const char* name : {"ZLMLogger.ZLM_General", "zlmlogger.zlm_general.1",
                             "{41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFF8}"}) {
        ComPtr<IZLM_General> p;
        ASSERT_EQ(com::createInstance(name, p), S_OK) << name;
        ComPtr<IZLM_General1> p1;
        ComPtr<IZLM_General2> p2;
        ComPtr<IZLM_General3> p3;
        ComPtr<com::IUnknown> u1, u3;
        EXPECT_EQ(p.as(p1), S_OK);
        EXPECT_EQ(p.as(p2), S_OK);
        EXPECT_EQ(p.as(p3), S_OK);
        // COM identifies an object by its IUnknown pointer, so asking through the first and the
        // last interface has to give one address, even where p and p3 differ.
        EXPECT_EQ(p.as(u1), S_OK);
        EXPECT_EQ(p3.as(u3), S_OK);
        EXPECT_EQ(u1.get(), u3.get());  // one identity
        // The facade calls drivers through this interface but does not implement it, and a refused
        // query has to leave the pointer null.
        ComPtr<drivers::IPX2> notMine;
        EXPECT_EQ(p.as(notMine), E_NOINTERFACE);
        EXPECT_FALSE(notMine);
    }
}

// Option 1000 follows the real-time flag and option 1002 the download flag. Only download is set
// here, so the log shows (1000,0) and then (1002,1).
TEST_F(FacadeTest, SecondGenerationGetsItsOptionsInItsOwnOrderThenOpens)
{
    registerDrivers({fakes::kPX2, fakes::kRiloSoft});
    open(LOGGER_STYLE_PYROX | LOGGER_ENABLE_DOWNLOAD, S_OK);
    EXPECT_EQ(status_, 1);
    EXPECT_EQ(bench().calls,
              (Calls{"PX2.create()", "PX2.SetGenericValue(1000,0)", "PX2.SetGenericValue(1002,1)", "PX2.Open(3)"}));
    // The wrapper serves the same style, so a count of 0 shows that the search ended at the first
    // driver that opened.
    EXPECT_EQ(driver(fakes::kRiloSoft).created, 0);
    int32_t second = 0;
    EXPECT_EQ(logger_->bIsSupported(8, &second), S_OK);  // logger type 0 of the second generation
    EXPECT_EQ(second, 1);
}

// These two drivers take option 1002 before 1000, the reverse of the second generation. Real time
// alone gives (1002,0) and (1000,1); both flags together give 1 twice.
TEST_F(FacadeTest, DewPointAndFourthDriverGetDownloadOptionFirst)
{
    registerDrivers({fakes::kHygrel1, fakes::kHygrant4});
    open(LOGGER_STYLE_HYGRANT | LOGGER_ENABLE_REALTIME, S_OK);
    EXPECT_EQ(bench().calls, (Calls{"Hygrel1.create()", "Hygrel1.SetGenericValue(1002,0)",
                                    "Hygrel1.SetGenericValue(1000,1)", "Hygrel1.Open(3)"}));
    // The first driver is still alive when the log is cleared, so its destroy() heads the next
    // list.
    bench().calls.clear();
    open(LOGGER_STYLE_HYGRANT4 | LOGGER_ENABLE_DOWNLOAD | LOGGER_ENABLE_REALTIME, S_OK, 7);
    // The dew-point driver went with the first facade; the second opened the fourth driver.
    EXPECT_EQ(bench().calls, (Calls{"Hygrel1.destroy()", "Hygrant4.create()", "Hygrant4.SetGenericValue(1002,1)",
                                    "Hygrant4.SetGenericValue(1000,1)", "Hygrant4.Open(7)"}));
}

// The caller's cancel event, given before any driver exists, reaches the
// driver that opens, after its two options and before its Open, and a
// later one reaches the open driver at once.
TEST_F(FacadeTest, CancelEventReachesTheDriverThatOpens)
{
    struct Case {
        int kind;
        int32_t style;
        const char* name;
    };
    // The wrapper is not in this table because its interface has no SetGenericValue that could
    // record the event.
    for (const Case c : {Case{fakes::kPX2, LOGGER_STYLE_PYROX, "PX2"}, Case{fakes::kHygrel1, LOGGER_STYLE_HYGRANT, "Hygrel1"},
                         Case{fakes::kHygrant4, LOGGER_STYLE_HYGRANT4, "Hygrant4"}}) {
        SCOPED_TRACE(c.name);
        registerDrivers({c.kind});
        logger_ = createFacade();
        ASSERT_TRUE(logger_);
        // No driver exists yet, so the facade has to keep 42 and answer S_OK itself. Option 1000
        // given without a driver fails instead, as a later test checks.
        EXPECT_EQ(logger_->SetGenericValue(kOptionCancelEvent, 42), S_OK);
        ASSERT_EQ(logger_->OpenEx(ZLM_LoggerOpenAttributes(c.style), 3, &status_), S_OK);
        const std::string handed = std::string(c.name) + ".SetGenericValue(1003,42)";
        const std::string opened = std::string(c.name) + ".Open(3)";
        // This refers to the live log, so the iterator found in it is good only until the next
        // recorded call or the clear() below.
        const Calls& calls = bench().calls;
        const auto at = std::find(calls.begin(), calls.end(), handed);
        ASSERT_NE(at, calls.end());
        // The two options come in a different order for different drivers. Checking just the entry
        // right before Open lets one check fit all three.
        EXPECT_EQ(std::next(at), std::find(calls.begin(), calls.end(), opened));
        bench().calls.clear();
        EXPECT_EQ(logger_->SetGenericValue(kOptionCancelEvent, 43), S_OK);
        EXPECT_EQ(bench().calls, (Calls{std::string(c.name) + ".SetGenericValue(1003,43)"}));
        logger_->Close();
        logger_.reset();
    }
}

// Both styles together would admit the fourth driver, PX2 and the wrapper. The created counts are
// checked rather than alive, because a driver made and dropped again would also have alive at 0.
TEST_F(FacadeTest, FourthDriverThatOpensKeepsTheOthersUncreated)
{
    registerDrivers({fakes::kHygrant4, fakes::kPX2, fakes::kRiloSoft, fakes::kHygrel1});
    open(LOGGER_STYLE_HYGRANT4 | LOGGER_STYLE_PYROX, S_OK);
    EXPECT_EQ(driver(fakes::kHygrant4).alive, 1);
    EXPECT_EQ(driver(fakes::kPX2).created, 0);
    EXPECT_EQ(driver(fakes::kRiloSoft).created, 0);
    EXPECT_EQ(driver(fakes::kHygrel1).created, 0);
}

TEST_F(FacadeTest, TrialOrderIsFixedAndTheLastFailureIsTheResult)
{
    registerDrivers({fakes::kHygrant4, fakes::kPX2, fakes::kRiloSoft, fakes::kHygrel1});
    for (auto& d : bench().drivers)
        d.openResult = kNoAnswer;
    // The driver tried last gets its own error code, so the result tells the last failure from the
    // earlier ones.
    driver(fakes::kHygrel1).openResult = E_ACCESSDENIED;
    open(LOGGER_STYLE_HYGRANT4 | LOGGER_STYLE_PYROX | LOGGER_STYLE_HYGRANT, E_ACCESSDENIED);
    // Keeps the open attempts and drops creation, options and destruction. The search text also
    // matches PX_OpenRiloComm, the wrapper's name for the same step.
    Calls opens;
    for (const auto& c : bench().calls)
        if (c.find("Open") != std::string::npos)
            opens.push_back(c);
    EXPECT_EQ(opens, (Calls{"Hygrant4.Open(3)", "PX2.Open(3)", "Rilo.PX_OpenRiloComm(3,0)", "Hygrel1.Open(3)"}));
    for (const auto& d : bench().drivers)
        EXPECT_EQ(d.alive, 0);  // every failed driver was let go
    // No driver stayed active after the failed search, so there is nothing to close.
    EXPECT_EQ(logger_->Close(), E_FAIL);
}

TEST_F(FacadeTest, FailedSecondGenerationFallsThroughToTheWrapper)
{
    registerDrivers({fakes::kPX2, fakes::kRiloSoft});
    driver(fakes::kPX2).openResult = kNoAnswer;
    // PX2 writes status 0 and the wrapper writes 1, so the final 1 shows that the later driver's
    // status replaced the earlier one.
    driver(fakes::kPX2).openStatus = 0;
    driver(fakes::kRiloSoft).riloStatus = 1;
    open(LOGGER_STYLE_PYROX, S_OK, 2);
    EXPECT_EQ(status_, 1);
    EXPECT_EQ(bench().calls, (Calls{"PX2.create()", "PX2.SetGenericValue(1000,0)", "PX2.SetGenericValue(1002,0)",
                                    "PX2.Open(2)", "PX2.destroy()", "Rilo.create()", "Rilo.PX_OpenRiloComm(2,0)"}));
    EXPECT_EQ(logger_->Close(), S_OK);
    // Close() releases the driver after closing it, so the last entry is destroy() and the close
    // call stands just before it.
    EXPECT_EQ(bench().calls.end()[-2], "Rilo.PX_CloseRiloComm()");
}

TEST_F(FacadeTest, WrapperThatReportsStatusZeroIsNoOpenDriver)
{
    registerDrivers({fakes::kRiloSoft, fakes::kHygrel1});
    // The wrapper's call returns S_OK here; its status of 0 alone has to make the facade treat it
    // as not open.
    driver(fakes::kRiloSoft).riloStatus = 0;
    // With this off the dew-point driver does not touch the caller's status, which keeps the
    // wrapper's 0 visible after a successful open.
    driver(fakes::kHygrel1).writeStatus = false;
    // Only the wrapper allowed: the failure is reported, not success.
    open(LOGGER_STYLE_PYROX, E_FAIL);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(driver(fakes::kRiloSoft).alive, 0);
    EXPECT_EQ(logger_->Close(), E_FAIL);
    // With the dew-point driver allowed as well, it is tried next and opens.
    bench().calls.clear();
    open(LOGGER_STYLE_PYROX | LOGGER_STYLE_HYGRANT, S_OK);
    EXPECT_EQ(status_, 0);  // as the wrapper left it; this driver wrote none
    EXPECT_EQ(driver(fakes::kHygrel1).alive, 1);
    EXPECT_EQ(logger_->Close(), S_OK);
    EXPECT_EQ(bench().calls.end()[-2], "Hygrel1.Close()");
}

TEST_F(FacadeTest, DriverThatCannotBeCreatedIsSkipped)
{
    // The fourth driver's module is missing, the dew-point driver's module
    // lacks its factory: both are passed over without a crash.
    {
        // The inner block closes the stream, so the text is on disk before the registry reads the
        // folder.
        std::ofstream out(dir_ / "broken.classes");
        out << "[" << kClassIds[fakes::kHygrant4] << "]\nModule=missing.so\n";
        out << "[" << kClassIds[fakes::kHygrel1] << "]\nModule=fakedrivers.so\nFactory=NoSuchFactory\n";
    }
    registerDrivers({fakes::kPX2});
    driver(fakes::kPX2).openResult = kNoAnswer;
    // The dew-point driver comes after PX2 in the trial order, yet the result stays PX2's
    // kNoAnswer: a driver that cannot be created does not replace the last open failure.
    open(LOGGER_STYLE_HYGRANT4 | LOGGER_STYLE_PYROX | LOGGER_STYLE_HYGRANT, kNoAnswer);
    EXPECT_EQ(status_, 1);  // the fake's Open wrote its status before failing
    EXPECT_EQ(driver(fakes::kHygrant4).created, 0);
    EXPECT_EQ(driver(fakes::kHygrel1).created, 0);
}

TEST_F(FacadeTest, StyleWithoutDriverOrWithNothingRegisteredFailsAndLeavesStatus)
{
    registerDrivers({fakes::kPX2, fakes::kRiloSoft, fakes::kHygrel1, fakes::kHygrant4});
    // No registered driver serves this style, so no open is attempted and E_FAIL is the result
    // with no driver's code behind it.
    open(LOGGER_STYLE_GLOSS, E_FAIL);
    EXPECT_EQ(status_, kUntouched);
    EXPECT_TRUE(bench().calls.empty());

    // The empty list has to replace the set registered above, or the PYROX style would still
    // create PX2.
    registerDrivers({});
    open(LOGGER_STYLE_PYROX | LOGGER_STYLE_HYGRANT, E_FAIL);
    EXPECT_EQ(status_, kUntouched);
    EXPECT_TRUE(bench().calls.empty());
}

// The other two drivers are registered to show that plain Open does not try them. Both options
// arrive as 0 because Open has no flags to pass on.
TEST_F(FacadeTest, OpenIsOpenExWithTheSecondGenerationStyle)
{
    registerDrivers({fakes::kPX2, fakes::kHygrel1, fakes::kHygrant4});
    logger_ = createFacade();
    int32_t status = kUntouched;
    EXPECT_EQ(logger_->Open(5, &status), S_OK);
    EXPECT_EQ(bench().calls, (Calls{"PX2.create()", "PX2.SetGenericValue(1000,0)", "PX2.SetGenericValue(1002,0)",
                                    "PX2.Open(5)"}));
}

TEST_F(FacadeTest, CloseTwiceGivesTheDriversResultThenFailure)
{
    registerDrivers({fakes::kPX2});
    // S_FALSE is a success code other than S_OK, so getting it back proves that the driver's own
    // result is passed through.
    driver(fakes::kPX2).closeResult = S_FALSE;
    open(LOGGER_STYLE_PYROX, S_OK);
    EXPECT_EQ(logger_->Close(), S_FALSE);
    EXPECT_EQ(driver(fakes::kPX2).alive, 0);
    EXPECT_EQ(logger_->Close(), E_FAIL);
    EXPECT_EQ(std::count(bench().calls.begin(), bench().calls.end(), "PX2.Close()"), 1);
}

TEST_F(FacadeTest, ReopeningClosesTheOpenDriverFirst)
{
    registerDrivers({fakes::kPX2, fakes::kHygrel1});
    open(LOGGER_STYLE_PYROX, S_OK);
    bench().calls.clear();
    status_ = kUntouched;
    // Calls OpenEx on the same facade, since the open helper would make a new one and release the
    // old driver without closing it.
    EXPECT_EQ(logger_->OpenEx(LOGGER_STYLE_HYGRANT, 4, &status_), S_OK);
    // Stops the test before the two index reads below if the log is too short.
    ASSERT_GE(bench().calls.size(), 2u);
    EXPECT_EQ(bench().calls[0], "PX2.Close()");
    EXPECT_EQ(bench().calls[1], "PX2.destroy()");
    EXPECT_EQ(driver(fakes::kHygrel1).alive, 1);
    EXPECT_EQ(logger_->Close(), S_OK);
    EXPECT_EQ(bench().calls.end()[-2], "Hygrel1.Close()");
}

TEST_F(FacadeTest, LastReleaseLetsTheDriverGoWithoutClosingIt)
{
    registerDrivers({fakes::kPX2});
    open(LOGGER_STYLE_PYROX, S_OK);
    // Dropping the last reference destroys the driver, but closing stays the caller's job.
    logger_.reset();
    EXPECT_EQ(driver(fakes::kPX2).alive, 0);
    EXPECT_EQ(bench().calls.back(), "PX2.destroy()");
    EXPECT_EQ(std::count(bench().calls.begin(), bench().calls.end(), "PX2.Close()"), 0);
}

TEST_F(FacadeTest, WithoutDriverMethodsFailAndLeaveTheirOutParameters)
{
    logger_ = createFacade();
    // Each variable starts with a recognisable value, so a method that writes before it finds no
    // driver shows up in the checks below.
    int16_t s = 7;
    int32_t l = kUntouched;
    uint32_t u = 9;
    double d1 = 1.5, d2 = 2.5;
    com::BStr text = "kept";
    com::Variant v = com::Variant::i2(3);
    EXPECT_EQ(logger_->GetStatus(&s), E_FAIL);
    EXPECT_EQ(logger_->GetSerialNumber(&l, &u), E_FAIL);
    EXPECT_EQ(logger_->GetNumberOfProbes(&l), E_FAIL);
    EXPECT_EQ(logger_->get_strFirmwareVersion(&text), E_FAIL);
    EXPECT_EQ(logger_->SetRTC(1, 2, 2020, 3, 4, 5), E_FAIL);
    EXPECT_EQ(logger_->GetStartStopTemp(&d1, &d2), E_FAIL);
    EXPECT_EQ(logger_->GetGenericValue(0, &l), E_FAIL);
    EXPECT_EQ(logger_->SetGenericValue(1000, 1), E_FAIL);
    EXPECT_EQ(logger_->get_strLoggerName(&text), E_FAIL);
    EXPECT_EQ(logger_->GetCallibrationDetails(0, CALIB_NAME, &v), E_FAIL);
    EXPECT_EQ(logger_->ReadProbeValues(12, &l), E_FAIL);
    EXPECT_EQ(logger_->StopRealTimeReadings(), E_FAIL);
    EXPECT_EQ(logger_->GetRunInformation(1, PROBE1_ENABLED, &l), E_FAIL);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(l, kUntouched);
    EXPECT_EQ(u, 9u);
    EXPECT_EQ(d1, 1.5);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(v, com::Variant::i2(3));
    // The exception to the rule above: this output is cleared even though the call fails.
    int32_t paints = kUntouched;
    EXPECT_EQ(logger_->get_CurrentNumberOfPaintTypes(&paints), E_FAIL);
    EXPECT_EQ(paints, 0);  // set to 0 before it dispatches
}

TEST_F(FacadeTest, WithoutDriverSomeMethodsStillAnswer)
{
    logger_ = createFacade();
    int16_t s = 0;
    // Without a driver the answer is the constant 1000; with the wrapper active it is the
    // wrapper's own value.
    EXPECT_EQ(logger_->GetWriteLoggerStatus(&s), S_OK);
    EXPECT_EQ(s, 1000);
    int32_t l = 0;
    EXPECT_EQ(logger_->IsSampleRateSupported(&l), S_OK);
    EXPECT_EQ(l, 1);
    for (auto [type, expected] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {13, 1}, {1, 0}, {7, 0}, {19, 0}}) {
        // Starting at 99 shows that an answer of 0 was really written.
        int32_t b = 99;
        EXPECT_EQ(logger_->bIsSupported(type, &b), S_OK);
        EXPECT_EQ(b, expected) << type;
    }
    l = 0;
    // This one id has a default of 1, while other ids fail without a driver.
    EXPECT_EQ(logger_->GetRunInformation(12, OFFLOAD_FILE_IS_SYNCH, &l), S_OK);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(logger_->StartRealTimeReadings(), S_OK);
    int32_t values[12] = {5};
    com::DATE when = 42.0;
    // Succeeds without writing anything, so both the value and the time keep what the caller put
    // in.
    EXPECT_EQ(logger_->ReadProbeValuesEx(12, values, &when), S_OK);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(when, 42.0);
    com::Variant v = com::Variant::i4(1);
    EXPECT_EQ(logger_->get_varLoggerAttribute(ZLM_LoggerAttributeType(3), &v), S_OK);
    EXPECT_TRUE(v.isEmpty());
    // Filled again so that the empty value after the failing call can only come from that call.
    v = com::Variant::i4(1);
    EXPECT_EQ(logger_->get_varLoggerAttribute(LOGGER_SERIAL_NUMBER, &v), E_FAIL);
    EXPECT_TRUE(v.isEmpty());  // cleared first
    EXPECT_EQ(logger_->put_varLoggerAttribute(LOGGER_SERIAL_NUMBER, com::Variant::i4(5)), E_NOTIMPL);
    EXPECT_EQ(logger_->Dummy(LOGGER_FINISHED_OFFLOADING), S_OK);
}

TEST_F(FacadeTest, SerialNumberAndCapabilitiesFollowTheActiveDriver)
{
    registerDrivers({fakes::kRiloSoft, fakes::kPX2});
    driver(fakes::kPX2).openResult = kNoAnswer;
    driver(fakes::kRiloSoft).loggerId = 1234;
    // The driver's error is 16 bits wide: -2 is 0xFFFE there and becomes 0xFFFFFFFE when the sign
    // is kept, not 0x0000FFFE.
    driver(fakes::kRiloSoft).fatalError = -2;
    open(LOGGER_STYLE_PYROX, S_OK);
    int32_t serial = 0;
    uint32_t error = 0;
    EXPECT_EQ(logger_->GetSerialNumber(&serial, &error), S_OK);
    EXPECT_EQ(serial, 1234);
    EXPECT_EQ(error, 0xFFFFFFFEu);  // widened with its sign
    com::Variant v;
    EXPECT_EQ(logger_->get_varLoggerAttribute(LOGGER_SERIAL_NUMBER, &v), S_OK);
    EXPECT_EQ(v, com::Variant::i4(1234));
    int16_t s = 0;
    EXPECT_EQ(logger_->GetWriteLoggerStatus(&s), S_OK);
    EXPECT_EQ(s, 500);  // the wrapper's progress
    // Type 7 turns from 0 without a driver to 1 under the wrapper, while type 8 is 0 here and 1
    // under the second generation.
    for (auto [type, expected] : std::vector<std::pair<int32_t, int32_t>>{{7, 1}, {13, 1}, {2, 0}, {8, 0}}) {
        int32_t b = 99;
        EXPECT_EQ(logger_->bIsSupported(type, &b), S_OK);
        EXPECT_EQ(b, expected) << type;
    }
    EXPECT_EQ(logger_->StartRealTimeReadings(), S_OK);
    EXPECT_EQ(bench().calls.back(), "Rilo.PX_StartRealTimeData(1)");
}

TEST_F(FacadeTest, RunInformationOfTheDewPointDriverBecomesReadingWords)
{
    registerDrivers({fakes::kHygrel1});
    open(LOGGER_STYLE_HYGRANT, S_OK);
    driver(fakes::kHygrel1).runInfo = 555;  // tenths
    int32_t data = 0;
    EXPECT_EQ(logger_->GetRunInformation(2, 4, &data), S_OK);
    // The low half 0x15AE is 5550, which is 55.5 in hundredths, so the tenths from the driver were
    // scaled by ten and 0x03 was put in the top byte.
    EXPECT_EQ(uint32_t(data), 0x030015AEu);  // 55.5 %
    EXPECT_EQ(logger_->GetRunInformation(2, 1, &data), S_OK);
    // The same raw 555 goes through the temperature encoding for this id, so the id decides how
    // the number is packed.
    EXPECT_EQ(uint32_t(data), EncodeTemperatureChecked(55.5));
    EXPECT_EQ(logger_->GetRunInformation(2, 3, &data), S_OK);
    EXPECT_EQ(data, 555);  // an enabled flag passes unchanged
    driver(fakes::kHygrel1).runInfoResult = E_FAIL;
    // A failing driver still yields the default of 1 for this id, while the next call shows the
    // failure passed on for another one.
    EXPECT_EQ(logger_->GetRunInformation(2, OFFLOAD_FILE_IS_SYNCH, &data), S_OK);
    EXPECT_EQ(data, 1);
    EXPECT_EQ(logger_->GetRunInformation(2, 1, &data), E_FAIL);
}

}  // namespace
