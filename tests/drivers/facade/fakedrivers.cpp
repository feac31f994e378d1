// Fake logger drivers for the facade's tests: they record every call the
// facade makes and answer as the test's bench says.
#include "tests/drivers/facade/fakedrivers.h"

#include "drivers/facade/driverinterfaces.h"
#include "platform/com/server.h"
#include "platform/com/taskmem.h"

#include <algorithm>

#include <string>

using namespace qrv;
using namespace qrv::drivers;
using qrv::fakes::FakeDriverBench;
using qrv::fakes::FakeDriverSetup;

namespace {

// Serves four scripted logger drivers from a loadable module and writes each recorded call as a
// line such as "PX2.Open(3)". A request enters at QrvCreateObject, which picks the fake by class
// id; the fake's Tracker then ties it to its setup by kind. Methods read their answers from that
// setup when they are called, many of them through a result map keyed by method name. All fakes
// share the one static bench returned here, and qrvFakeDriverBench hands its address out. The
// bench outlives the fakes, so a test can script a driver before it exists and read its log after
// it is gone.
FakeDriverBench& bench()
{
    static FakeDriverBench b;
    return b;
}

// Indexed by the kind constants, so the order here has to follow theirs. The names are part of
// every log line, and changing one breaks the call lists that tests compare.
const char* const kNames[] = {"Hygrant4", "PX2", "Rilo", "Hygrel1"};

// Counts and logs the life of one fake object.
class Tracker {
public:
    explicit Tracker(int kind) : kind_(kind)
    {
        // The destructor lowers alive but not created, so a driver never made (created 0) can be
        // told from one made and released (created 1, alive 0).
        ++setup().created;
        ++setup().alive;
        log("create()");
    }
    // The Tracker is a member of its fake, so this entry is written when the fake itself is
    // destroyed, whether or not Close was called before.
    ~Tracker()
    {
        --setup().alive;
        log("destroy()");
    }
    // Looked up anew on each use, so a change made by the test takes effect on a driver that is
    // already open.
    FakeDriverSetup& setup() const { return bench().drivers[kind_]; }
    // The text is compared exactly: kind PX2 and "Close()" give "PX2.Close()".
    void log(const std::string& call) const { bench().calls.push_back(std::string(kNames[kind_]) + "." + call); }

private:
    // Used unchecked as an index into kNames, so it has to be one of the four kinds.
    int kind_;
};

// No space follows the comma: args(1000, 0) gives "(1000,0)", which expected lists have to match.
std::string args(int32_t a, int32_t b)
{
    return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

// The next batch of the setup's list (five numbers: id, interval, samples,
// probes, layout), or null past its end.
const int32_t* NextListed(const FakeDriverSetup& setup, int& next)
{
    // The cursor counts batches, not numbers. With 12 numbers in the list, cursor 1 starts at 5
    // and fits, but cursor 2 starts at 10 and would need 15, so an incomplete group at the end
    // counts as the end.
    const size_t at = size_t(next) * 5;
    if (at + 5 > setup.batch.size())
        return nullptr;
    // Moves on only after a hit, so repeated calls past the end keep giving null.
    ++next;
    // Points into the setup's own vector, so it is good only until the test changes that list.
    return setup.batch.data() + at;
}

// Stands as the whole body after override. The call leaves no log entry and fails, so a facade
// path that needs one of these methods gets an error instead of an invented value.
#define UNUSED_CALL \
    {               \
        return E_NOTIMPL; \
    }

// The methods the second-generation, dew-point and fourth drivers share.
template <class I>
class FakeCommon : public com::ComObject<I> {
public:
    explicit FakeCommon(int kind) : t_(kind) {}

    HRESULT Open(int32_t lComPort, int32_t* lStatus) override
    {
        // Logged before the result is known, so failed attempts appear in the list as well.
        t_.log("Open(" + std::to_string(lComPort) + ")");
        // The status is written even when the open is about to fail, and tests rely on that. With
        // writeStatus off the caller's value stays as it was.
        if (lStatus && t_.setup().writeStatus)
            *lStatus = t_.setup().openStatus;
        return t_.setup().openResult;
    }
    HRESULT Close() override
    {
        t_.log("Close()");
        return t_.setup().closeResult;
    }
    HRESULT get_strVersion(BStr* v) override
    {
        const HRESULT hr = answer("get_strVersion()");
        // Text is given for exactly S_OK. Another success code, such as S_FALSE, leaves the output
        // alone, whereas the numbers written through put accept any success.
        if (hr == S_OK)
            *v = "V9.1";
        return hr;
    }
    HRESULT IsSupported(int32_t type, int32_t* value) override
    {
        // Goes past the result map, so a result set for this method has no effect.
        t_.log("IsSupported(" + std::to_string(type) + ")");
        *value = t_.setup().isSupported;
        return S_OK;
    }
    HRESULT get_NumberOfProbes(int32_t* v) override { return put(answer("get_NumberOfProbes()"), v, 6); }
    HRESULT GetRealTimeClock(Variant* h, Variant* mi, Variant* s, Variant* d, Variant* mo, Variant* y) override
    {
        const HRESULT hr = answer("GetRealTimeClock()");
        // The first five clock numbers are narrowed to a byte, so a value above 255 would wrap.
        // The sixth goes out as a 32-bit integer.
        if (SUCCEEDED(hr)) {
            const int32_t* c = t_.setup().clock;
            *h = Variant::ui1(uint8_t(c[0]));
            *mi = Variant::ui1(uint8_t(c[1]));
            *s = Variant::ui1(uint8_t(c[2]));
            *d = Variant::ui1(uint8_t(c[3]));
            *mo = Variant::ui1(uint8_t(c[4]));
            *y = Variant::i4(c[5]);
        }
        return hr;
    }
    HRESULT SetRealTimeClock(int32_t h, int32_t mi, int32_t s, int32_t d, int32_t mo, int32_t y) override
    {
        return answer("SetRealTimeClock(" + std::to_string(h) + "," + std::to_string(mi) + "," + std::to_string(s) +
                      "," + std::to_string(d) + "," + std::to_string(mo) + "," + std::to_string(y) + ")");
    }
    HRESULT GetRawADC(int32_t, int32_t*) override UNUSED_CALL
    HRESULT get_LoggerId(int32_t* id) override
    {
        // The id is written whatever the result, so on a failure the caller has to go by the
        // HRESULT.
        t_.log("get_LoggerId()");
        *id = t_.setup().loggerId;
        return result("get_LoggerId");
    }
    HRESULT GetTemperature(int32_t, double*) override UNUSED_CALL
    HRESULT GetTemperatureValues(uint32_t n, int32_t* size, double* cj, double* values) override
    {
        const HRESULT hr = answer("GetTemperatureValues(" + std::to_string(n) + ")");
        if (SUCCEEDED(hr)) {
            *size = int32_t(t_.setup().live.size());
            *cj = 21.5;
            // Copies no more than the caller's n values although size reports the full count:
            // eight live values with n at 6 give a size of 8 and six numbers written.
            for (size_t i = 0; i < t_.setup().live.size() && i < n; ++i)
                values[i] = t_.setup().live[i];
        }
        return hr;
    }
    HRESULT get_ReadHeaderFileStatus(int32_t* v) override
    {
        return put(answer("get_ReadHeaderFileStatus()"), v, t_.setup().headerProgress);
    }
    HRESULT GetFirstOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override
    {
        // The rewind comes before the result is looked up, so even a first call that fails starts
        // the list again.
        next_ = 0;
        return details("GetFirstOffloadFileDetails()", startTime, lBatchId, lSampleTime, lNoSamples, dwNoProbes,
                       dwProbeLayout, strDescription, lNoLimits, lTemp1, lTemp2, lTemp3, lTemp4, lTime1, lTime2,
                       lTime3, lTime4, isOK);
    }
    HRESULT GetNextOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override
    {
        return details("GetNextOffloadFileDetails()", startTime, lBatchId, lSampleTime, lNoSamples, dwNoProbes,
                       dwProbeLayout, strDescription, lNoLimits, lTemp1, lTemp2, lTemp3, lTemp4, lTime1, lTime2,
                       lTime3, lTime4, isOK);
    }
    HRESULT GetFirstValues(uint32_t b, uint32_t n, int32_t* values) override
    {
        const HRESULT hr = answer("GetFirstValues" + args(int32_t(b), int32_t(n)));
        // When the setup holds fewer than n values, the rest of the caller's buffer is left as it
        // was.
        if (SUCCEEDED(hr))
            for (size_t i = 0; i < t_.setup().chunk.size() && i < n; ++i)
                values[i] = t_.setup().chunk[i];
        return hr;
    }
    HRESULT GetNextValues(uint32_t b, uint32_t n, int32_t* values, int16_t* more) override
    {
        // The more flag is set to 1 on each call, even a failing one. A caller that reads until
        // the end has to stop by the HRESULT or by its own count of values.
        const HRESULT hr = answer("GetNextValues" + args(int32_t(b), int32_t(n)));
        if (SUCCEEDED(hr))
            for (size_t i = 0; i < t_.setup().chunk.size() && i < n; ++i)
                values[i] = t_.setup().chunk[i];
        *more = 1;
        return hr;
    }
    HRESULT IsOffloadBatchReady(uint32_t b, int16_t* v) override
    {
        // Reports 1000 for any batch, also when the result set for the call is a failure.
        const HRESULT hr = answer("IsOffloadBatchReady(" + std::to_string(b) + ")");
        *v = 1000;
        return hr;
    }
    HRESULT GetFirstValueChunck(uint32_t b, uint32_t* n, int32_t** a, int16_t* more) override
    {
        // First and next both give the whole chunk with more at 0, so one call completes a read.
        return chunk("GetFirstValueChunck(" + std::to_string(b) + ")", n, a, more);
    }
    HRESULT GetNextValueChunck(uint32_t b, uint32_t* n, int32_t** a, int16_t* more) override
    {
        return chunk("GetNextValueChunck(" + std::to_string(b) + ")", n, a, more);
    }
    HRESULT get_lSampleRate(int32_t* v) override { return put(answer("get_lSampleRate()"), v, t_.setup().sampleRate); }
    // The value is only logged. A later read still returns the setup's sampleRate, so this fake
    // cannot be used to check a write by reading it back.
    HRESULT put_lSampleRate(int32_t v) override { return answer("put_lSampleRate(" + std::to_string(v) + ")"); }
    HRESULT GetStartStopTemp(double* a, double* b) override
    {
        *a = 40.5;
        *b = 35.0;
        // Both outputs are already filled at this point, so they change even when the result is a
        // failure.
        return answer("GetStartStopTemp()");
    }
    HRESULT PutStartStopTemp(double a, double b) override
    {
        // std::to_string prints a double with six decimals, so 40.5 is logged as "40.500000" and
        // expected text has to be written that way.
        return answer("PutStartStopTemp(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    // A DATE counts days with the time as a fraction, so 1.25 is six in the morning and 2.5 is
    // noon.
    HRESULT GetStartStopTime(DATE* a, DATE* b) override
    {
        *a = 1.25;
        *b = 2.5;
        return answer("GetStartStopTime()");
    }
    HRESULT PutStartStopTime(DATE a, DATE b) override
    {
        return answer("PutStartStopTime(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    HRESULT get_LoggerType(uint8_t* type) override
    {
        // Answers S_OK without looking at the result map; a test controls just the type.
        t_.log("get_LoggerType()");
        *type = t_.setup().loggerType;
        return S_OK;
    }
    HRESULT get_TemperatureUnits(int32_t* v) override
    {
        return put(answer("get_TemperatureUnits()"), v, t_.setup().units);
    }
    HRESULT put_TemperatureUnits(int32_t v) override
    {
        return answer("put_TemperatureUnits(" + std::to_string(v) + ")");
    }
    HRESULT GetGenericValue(int32_t id, int32_t* v) override
    {
        // The value depends on the id, 1000 giving 1001, so a test can see that the right id was
        // passed on.
        return put(answer("GetGenericValue(" + std::to_string(id) + ")"), v, id + 1);
    }
    HRESULT SetGenericValue(int32_t id, int32_t value) override
    {
        t_.log("SetGenericValue" + args(id, value));
        // The map is keyed by method, so a result set here applies to all option ids alike, the
        // cancel event included.
        return result("SetGenericValue");
    }
    HRESULT GetCalibrationData(int32_t pack, int32_t id, Variant* v) override
    {
        const HRESULT hr = answer("GetCalibrationData" + args(pack, id));
        // The text carries the id but not the pack: id 2 gives "Logger 2". The pack can be checked
        // in the log alone.
        if (hr == S_OK)
            *v = Variant::bstr("Logger " + std::to_string(id));
        return hr;
    }
    HRESULT GetTimeRead(DATE* time) override
    {
        // The time is written whether or not the call succeeds.
        const HRESULT hr = answer("GetTimeRead()");
        *time = t_.setup().readTime;
        return hr;
    }

protected:
    HRESULT result(const std::string& method) const
    {
        // The key is the bare method name, without driver name or arguments. A method not in the
        // map answers S_OK, so a test lists just the exceptions.
        const auto it = t_.setup().results.find(method);
        return it == t_.setup().results.end() ? S_OK : it->second;
    }
    // Logs the call and gives the HRESULT set for its method.
    HRESULT answer(const std::string& call) const
    {
        t_.log(call);
        // Cuts the logged text at its first bracket: "IsOffloadBatchReady(4)" looks up
        // "IsOffloadBatchReady". Text without a bracket would be used whole.
        return result(call.substr(0, call.find('(')));
    }
    static HRESULT put(HRESULT hr, int32_t* out, int32_t value)
    {
        // A null output is accepted, and a failure leaves the output untouched.
        if (SUCCEEDED(hr) && out)
            *out = value;
        return hr;
    }
    // There are three outcomes. A failure writes nothing, not even isOK; the end of the list
    // succeeds with isOK at 0 and the other outputs untouched; a batch fills them all and sets
    // isOK to 1.
    HRESULT details(const std::string& call, QRV_OFFLOAD_DETAILS_PARAMS)
    {
        const HRESULT hr = answer(call);
        // Returns before the cursor moves, so a failed call does not skip a batch.
        if (FAILED(hr))
            return hr;
        // The five numbers are copied out in order as batch id, interval, samples, probes and
        // layout; the remaining details are constants that do not differ between batches.
        const int32_t* b = NextListed(t_.setup(), next_);
        if (!b) {
            *isOK = 0;
            return hr;
        }
        *startTime = 45000.5;
        *lBatchId = uint32_t(b[0]);
        *lSampleTime = uint32_t(b[1]);
        *lNoSamples = uint32_t(b[2]);
        *dwNoProbes = uint32_t(b[3]);
        *dwProbeLayout = uint32_t(b[4]);
        *strDescription = "batch " + std::to_string(b[0]);
        *lNoLimits = 2;
        *lTemp1 = 200;
        *lTemp2 = 180;
        *lTemp3 = *lTemp4 = 0;
        *lTime1 = 600;
        *lTime2 = 300;
        *lTime3 = *lTime4 = 0;
        *isOK = 1;
        return hr;
    }
    // Gives the values in memory from the task allocator, which under COM rules passes to the
    // caller to free.
    HRESULT chunk(const std::string& call, uint32_t* n, int32_t** a, int16_t* more)
    {
        const HRESULT hr = answer(call);
        // Leaves before allocating, so after a failure there is no array to free and the outputs
        // are unchanged.
        if (FAILED(hr))
            return hr;
        const std::vector<int32_t>& c = t_.setup().chunk;
        *a = com::taskAllocArray<int32_t>(c.size());
        std::copy(c.begin(), c.end(), *a);
        *n = uint32_t(c.size());
        *more = 0;
        return hr;
    }

    // Creating and destroying this member is what writes the create() and destroy() entries.
    Tracker t_;
    // Cursor into the setup's batch list, shared by the first and next calls. It belongs to the
    // object, so a newly created driver starts at the first batch.
    int next_ = 0;
};

// Adds what the dew-point and fourth drivers have in common beyond FakeCommon: simple limits,
// batch and run information, starting a log and the logger name. FakePX2 derives from FakeCommon
// directly because it takes no part in these.
template <class I>
class FakeFamily : public FakeCommon<I> {
public:
    // The using declarations that follow are needed because the base depends on I, so the compiler
    // would not search it for a plain answer, put or t_.
    explicit FakeFamily(int kind) : FakeCommon<I>(kind) {}
    using FakeCommon<I>::answer;
    using FakeCommon<I>::put;
    using FakeCommon<I>::t_;

    HRESULT get_NumberOfSimpleLimits(int32_t* v) override { return put(answer("get_NumberOfSimpleLimits()"), v, 3); }
    HRESULT GetSimpleLimit(int32_t id, int32_t* on, double* lo, double* hi) override
    {
        *on = 1;
        *lo = -5;
        *hi = 95;
        // The limit is the same for any id, switched on from -5 to 95, and is written even when
        // the call fails.
        return answer("GetSimpleLimit(" + std::to_string(id) + ")");
    }
    HRESULT SetSimpleLimit(int32_t id, int32_t on, double lo, double hi) override
    {
        return answer("SetSimpleLimit(" + std::to_string(id) + "," + std::to_string(on) + "," + std::to_string(lo) +
                      "," + std::to_string(hi) + ")");
    }
    HRESULT get_SimpleLimitAttribute(int32_t id, int32_t attribute, Variant* v) override
    {
        const HRESULT hr = answer("get_SimpleLimitAttribute" + args(id, attribute));
        // Attribute 1001 is a number: 1 for id 1, 7 for id 2 and 0 for other ids. Any other
        // attribute is text, such as "Probe 3", so the variant's type changes with the attribute.
        if (hr == S_OK)
            *v = attribute == 1001 ? Variant::i4(id == 1 ? 1 : id == 2 ? 7 : 0) : Variant::bstr("Probe " + std::to_string(id));
        return hr;
    }
    HRESULT GetBatchInformation(uint32_t b, uint32_t* probes, uint32_t*, uint32_t*) override
    {
        // The result may still be S_OK when batchProbes is 0 and nothing is written, so callers
        // have to initialise the count. The other two outputs are not written in any case.
        const HRESULT hr = answer("GetBatchInformation(" + std::to_string(b) + ")");
        // A batch the driver does not know leaves the outputs untouched.
        if (t_.setup().batchProbes)
            *probes = t_.setup().batchProbes;
        return hr;
    }
    HRESULT GetRunInformation(uint32_t batch, int32_t id, int32_t* data) override
    {
        // The same runInfo comes back for any batch and id, which lets a test watch one raw number
        // being converted differently by id. It is written even when runInfoResult is a failure.
        t_.log("GetRunInformation" + args(int32_t(batch), id));
        *data = t_.setup().runInfo;
        return t_.setup().runInfoResult;
    }
    HRESULT StartLogging(int32_t mode) override { return answer("StartLogging(" + std::to_string(mode) + ")"); }
    HRESULT get_strLoggerName(BStr* v) override
    {
        const HRESULT hr = answer("get_strLoggerName()");
        if (hr == S_OK)
            *v = "Dew";
        return hr;
    }
};

class FakeHygrel1 : public FakeFamily<IHygrel1> {
public:
    FakeHygrel1() : FakeFamily(fakes::kHygrel1) {}
    // Hands over two alarms in an array that the caller has to free. One is a warning and the
    // other an error, so both kinds pass through the conversion.
    HRESULT GetAlarmData(uint32_t b, uint32_t* n, _HY1_AlarmData** alarms) override
    {
        const HRESULT hr = answer("GetAlarmData(" + std::to_string(b) + ")");
        // Any code other than S_OK, S_FALSE included, returns without an array or a count.
        if (hr != S_OK)
            return hr;
        *n = 2;
        *alarms = com::taskNewArray<_HY1_AlarmData>(2);
        (*alarms)[0] = {10.0, 20.0, 3, 1, HY1_ALARM_WARNING, "too humid"};
        (*alarms)[1] = {30.0, 45.0, 4, 2, HY1_ALARM_ERROR, "too cold"};
        return hr;
    }
};

// Adds the logger texts and the chunk with its own dates to the shared family methods.
class FakeHygrant4 : public FakeFamily<IHygrant4> {
public:
    FakeHygrant4() : FakeFamily(fakes::kHygrant4) {}
    HRESULT GetLoggerTextVal(int32_t i, BStr* v) override
    {
        const HRESULT hr = answer("GetLoggerTextVal(" + std::to_string(i) + ")");
        if (hr == S_OK)
            *v = "text";
        return hr;
    }
    HRESULT SetLoggerTextValue(int32_t i, const BStr& v) override
    {
        // The text is logged without quotes, so a comma inside it looks like another argument.
        return answer("SetLoggerTextValue(" + std::to_string(i) + "," + v + ")");
    }
    HRESULT GetAsynchChunck(uint32_t b, uint32_t* n, int32_t** a, uint32_t* nd, DATE** d) override
    {
        // The shared helper needs a more flag, but this method has none to return, so it is
        // dropped.
        int16_t more = 0;
        const HRESULT hr = chunk("GetAsynchChunck(" + std::to_string(b) + ")", n, a, &more);
        // Returns before the dates are allocated, so a failure leaves the caller neither array.
        if (FAILED(hr))
            return hr;
        // The dates have their own length, separate from the values, so a test can give lists of
        // different sizes. The caller has to free both arrays.
        const std::vector<double>& dates = t_.setup().dates;
        *d = com::taskAllocArray<DATE>(dates.size());
        std::copy(dates.begin(), dates.end(), *d);
        *nd = uint32_t(dates.size());
        return hr;
    }
};

class FakePX2 : public FakeCommon<IPX2> {
public:
    FakePX2() : FakeCommon(fakes::kPX2) {}

    HRESULT GetPaintInformation(int32_t id, BStr* name, int32_t* n, int32_t* t1, int32_t* t2, int32_t* t3,
                                int32_t* t4, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4) override
    {
        const HRESULT hr = answer("GetPaintInformation(" + std::to_string(id) + ")");
        if (FAILED(hr))
            return hr;
        const int32_t* p = t_.setup().paint;
        *name = "Custom";
        // Puts the outputs in the same order as the setup's paint array: entry 0 goes to n, 1 to 4
        // to t1 to t4, and 5 to 8 to c1 to c4.
        int32_t* out[9] = {n, t1, t2, t3, t4, c1, c2, c3, c4};
        for (int i = 0; i < 9; ++i)
            *out[i] = p[i];
        return hr;
    }
    HRESULT SetPaintInformation(int32_t id, const BStr& name, int32_t n, int32_t t1, int32_t t2, int32_t t3,
                                int32_t t4, int32_t c1, int32_t c2, int32_t c3, int32_t c4) override
    {
        std::string call = "SetPaintInformation(" + std::to_string(id) + "," + name;
        // The numbers are logged in parameter order, so two swapped arguments in the facade show
        // up as a different text.
        for (int32_t v : {n, t1, t2, t3, t4, c1, c2, c3, c4})
            call += "," + std::to_string(v);
        return answer(call + ")");
    }
    HRESULT get_NumberPaintTypes(int32_t* v) override
    {
        return put(answer("get_NumberPaintTypes()"), v, t_.setup().paintCount);
    }
    HRESULT put_NumberPaintTypes(int32_t v) override
    {
        // Does not change paintCount, so a later read still gives the number from the setup.
        return answer("put_NumberPaintTypes(" + std::to_string(v) + ")");
    }
    // This driver refuses to give a name, unlike FakeFamily, which answers "Dew".
    HRESULT get_strLoggerName(BStr*) override UNUSED_CALL
};

// The wrapper's interface has nothing in common with the other three, so this class brings its own
// answer and batch cursor. Many of its methods report twice, through the HRESULT and through a
// 16-bit result, and a test can set the two apart.
class FakeRiloSoft : public com::ComObject<_PX_RiloSoft> {
public:
    FakeRiloSoft() : t_(fakes::kRiloSoft) {}

    HRESULT PX_RiloInfo() override UNUSED_CALL
    HRESULT PX_OpenRiloComm(int16_t port, int16_t device, int16_t* result) override
    {
        // The status and the HRESULT come from separate settings, so the call can succeed and
        // still report status 0, which the facade has to treat as not open.
        t_.log("PX_OpenRiloComm" + args(port, device));
        *result = t_.setup().riloStatus;
        return t_.setup().openResult;
    }
    HRESULT PX_CloseRiloComm() override
    {
        t_.log("PX_CloseRiloComm()");
        return t_.setup().closeResult;
    }
    // Leaves no log entry, so expected call lists do not have to count how often the facade asks.
    HRESULT PX_GetMeetreeksStatus(int16_t* result) override
    {
        *result = t_.setup().riloHeaderProgress;
        return S_OK;
    }
// Both batch methods take this list, and it has to match the interface exactly or override will
// not compile. The parameters without a name are not written by the fake.
#define QRV_FAKE_MEETREEKS_PARAMS                                                                              \
    BStr *datum, BStr *tijd, int32_t *meetreeks, int32_t *logint, int32_t *logaant, int16_t *sensnr,         \
        int16_t *sens, BStr *descr, int16_t *limaant, int16_t *lim1, int16_t *lim2, int16_t *lim3, int16_t *lim4, \
        int32_t *lt1, int32_t *lt2, int32_t *lt3, int32_t *lt4, int32_t *, int32_t *, int32_t *, int32_t *,     \
        int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *,      \
        int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *,      \
        int32_t *, int32_t *, int16_t *, int16_t *, int16_t *, int16_t *, int16_t *, int16_t *, int16_t *result
// Passes on the named parameters alone, in the order listBatch takes them. Several neighbours
// share a type, so a swap would compile and mix up values.
#define QRV_FAKE_MEETREEKS_ARGS \
    datum, tijd, meetreeks, logint, logaant, sensnr, sens, descr, limaant, lim1, lim2, lim3, lim4, lt1, lt2, lt3, lt4, result
    HRESULT PX_GetFirstMeetreeks(QRV_FAKE_MEETREEKS_PARAMS) override
    {
        // Rewinds before the call is answered, as in FakeCommon, so a failing first call also
        // restarts the list.
        next_ = 0;
        return listBatch("PX_GetFirstMeetreeks()", QRV_FAKE_MEETREEKS_ARGS);
    }
    HRESULT PX_GetNextMeetreeks(QRV_FAKE_MEETREEKS_PARAMS) override
    {
        return listBatch("PX_GetNextMeetreeks()", QRV_FAKE_MEETREEKS_ARGS);
    }
    HRESULT PX_GetDataStatus(int32_t b, int16_t* result) override
    {
        *result = 1000;
        // The result is already 1000 here, whichever HRESULT follows.
        return answer("PX_GetDataStatus(" + std::to_string(b) + ")");
    }
    HRESULT PX_GetFirstData(int32_t b, int16_t mode, int16_t* check, int16_t* s1, int16_t* s2, int16_t* s3,
                            int16_t* s4, int16_t* s5, int16_t* s6, int16_t* result) override
    {
        *check = 0;
        // First and next return the same row each time. A read ends when the test changes
        // riloResult or sets a result for the method.
        return row("PX_GetFirstData" + args(b, mode), s1, s2, s3, s4, s5, s6, result);
    }
    HRESULT PX_GetNextData(int32_t b, int16_t* s1, int16_t* s2, int16_t* s3, int16_t* s4, int16_t* s5, int16_t* s6,
                           int16_t* result) override
    {
        return row("PX_GetNextData(" + std::to_string(b) + ")", s1, s2, s3, s4, s5, s6, result);
    }
    // The 500 is what the facade's GetWriteLoggerStatus has to return while this driver is active.
    HRESULT PX_GetUsrWriteStatus(int16_t* result) override
    {
        *result = 500;
        return answer("PX_GetUsrWriteStatus()");
    }
    HRESULT PX_ReadUsrSettings(BStr* datum, BStr* tijd, int16_t* celfahr, int16_t* fatal, int32_t* id,
                               int32_t* logint, int16_t* limits, int16_t* l1, int16_t* l2, int16_t* l3, int16_t* l4,
                               int32_t* t1, int32_t* t2, int32_t* t3, int32_t* t4, BStr* user, BStr* paint,
                               int16_t* result) override
    {
        // The outputs are filled whatever the result. The error is a constant 0 here, while
        // PX_ReadDiagnostics reports the setup's fatalError, so the two sources can be told apart.
        const HRESULT hr = answer("PX_ReadUsrSettings()");
        *datum = "15-06-2024";
        *tijd = "10:20:30";
        *celfahr = 1;
        *fatal = 0;
        *id = t_.setup().loggerId;
        *logint = 30;
        *limits = 2;
        *l1 = 640;
        *l2 = 576;
        *l3 = *l4 = 0;
        *t1 = 6000;
        *t2 = 300;
        *t3 = *t4 = 0;
        *user = "oven 3";
        *paint = "powder";
        *result = 1;
        return hr;
    }
    HRESULT PX_WriteUsrSettings(const BStr& datum, const BStr& tijd, int16_t celfahr, int32_t interval, int16_t l1,
                                int16_t l2, int16_t l3, int16_t l4, int32_t t1, int32_t t2, int32_t t3, int32_t t4,
                                const BStr& user, const BStr& description, int16_t* result) override
    {
        std::string call = "PX_WriteUsrSettings(" + datum + "," + tijd;
        // The 16-bit arguments are widened because a braced list in a range loop needs a single
        // type.
        for (int32_t v : {int32_t(celfahr), interval, int32_t(l1), int32_t(l2), int32_t(l3), int32_t(l4), t1, t2, t3, t4})
            call += "," + std::to_string(v);
        *result = 1;
        // The result lookup cuts at the first bracket, the one after the method name, so brackets
        // in the user or description text do no harm.
        return answer(call + "," + user + "," + description + ")");
    }
    HRESULT PX_StartRealTimeData(int16_t mode, int16_t* result) override
    {
        *result = 1;
        // The mode is part of the log line, and the facade's test expects a 1 there.
        return answer("PX_StartRealTimeData(" + std::to_string(mode) + ")");
    }
    HRESULT PX_StopRealTimeData(int16_t* result) override
    {
        *result = 1;
        return answer("PX_StopRealTimeData()");
    }
    HRESULT PX_GetRealTimeData(int16_t* s1, int16_t* s2, int16_t* s3, int16_t* s4, int16_t* s5, int16_t* s6,
                               int16_t* c1, int16_t* c2, int16_t* c3, int16_t* c4, int16_t* c5, int16_t* c6,
                               int16_t* result) override
    {
        // Collects the twelve outputs into two tables so that one loop fills both. The first six
        // all get the same reading, and the other six take riloRow.
        int16_t* s[6] = {s1, s2, s3, s4, s5, s6};
        int16_t* c[6] = {c1, c2, c3, c4, c5, c6};
        for (int i = 0; i < 6; ++i) {
            *s[i] = 2000;  // converter reading in range
            *c[i] = t_.setup().riloRow[i];
        }
        *result = t_.setup().riloResult;
        return answer("PX_GetRealTimeData()");
    }
    HRESULT PX_ReadDiagnostics(int32_t* id, int32_t* lastBatch, int16_t* fatal, int32_t*, int16_t*,
                               int16_t* result) override
    {
        *id = t_.setup().loggerId;
        *lastBatch = 0;
        *fatal = t_.setup().fatalError;
        *result = 1;
        // This is where a test's fatalError enters the facade, to come out of GetSerialNumber in
        // 32 bits. The two outputs without a name are not written.
        return answer("PX_ReadDiagnostics()");
    }
    HRESULT PX_RiloInfoVersion(BStr* v) override
    {
        const HRESULT hr = answer("PX_RiloInfoVersion()");
        if (hr == S_OK)
            *v = "3.2";
        return hr;
    }
    HRESULT PX_DumpInfo() override UNUSED_CALL

private:
    // Follows the same rule as FakeCommon::answer: log first, then look up the bare method name,
    // with S_OK when nothing is set.
    HRESULT answer(const std::string& call) const
    {
        t_.log(call);
        const auto it = t_.setup().results.find(call.substr(0, call.find('(')));
        return it == t_.setup().results.end() ? S_OK : it->second;
    }
    HRESULT listBatch(const std::string& call, BStr* datum, BStr* tijd, int32_t* meetreeks, int32_t* logint,
                      int32_t* logaant, int16_t* sensnr, int16_t* sens, BStr* descr, int16_t* limaant, int16_t* lim1,
                      int16_t* lim2, int16_t* lim3, int16_t* lim4, int32_t* lt1, int32_t* lt2, int32_t* lt3,
                      int32_t* lt4, int16_t* result)
    {
        const HRESULT hr = answer(call);
        // Unlike FakeCommon::details, a failing result does not stop here: the cursor still moves
        // on and the outputs are filled.
        const int32_t* b = NextListed(t_.setup(), next_);
        // The end of the list is told by result 0 alone. The HRESULT stays what was set, normally
        // S_OK, and the other outputs keep their values.
        if (!b) {
            *result = 0;
            return hr;
        }
        *datum = "15-06-2024";
        *tijd = "10:20:30";
        *meetreeks = b[0];
        *logint = b[1];
        *logaant = b[2];
        *sensnr = int16_t(b[3]);
        *sens = int16_t(b[4]);
        *descr = "run " + std::to_string(b[0]);
        *limaant = 1;
        *lim1 = 640;
        *lim2 = *lim3 = *lim4 = 0;
        *lt1 = 60;
        *lt2 = *lt3 = *lt4 = 0;
        *result = 1;
        return hr;
    }
    HRESULT row(const std::string& call, int16_t* s1, int16_t* s2, int16_t* s3, int16_t* s4, int16_t* s5,
                int16_t* s6, int16_t* result)
    {
        // The row and its result are written before the call is logged and answered, so a failure
        // also leaves values behind.
        int16_t* s[6] = {s1, s2, s3, s4, s5, s6};
        for (int i = 0; i < 6; ++i)
            *s[i] = t_.setup().riloRow[i];
        *result = t_.setup().riloResult;
        return answer(call);
    }

    Tracker t_;
    // Index of the next batch in the setup's list, counted in batches of five numbers.
    int next_ = 0;
};

}  // namespace

QRV_COM_MODULE()

QRV_COM_EXPORT qrv::fakes::FakeDriverBench* qrvFakeDriverBench()
{
    // The bench is a static of this module, so the pointer is good only while the module stays
    // loaded.
    return &bench();
}

// The entry point for object requests. Each fake passes its own kind to its base or Tracker, so
// the class id alone decides which setup and log name the new object uses.
QRV_COM_EXPORT HRESULT QrvCreateObject(const com::CLSID& clsid, const com::IID& iid, void** object)
{
    if (clsid == CLSID_PX2)
        return com::serveClass<FakePX2>(iid, object);
    if (clsid == CLSID_Hygrel1)
        return com::serveClass<FakeHygrel1>(iid, object);
    if (clsid == CLSID_Hygrant4)
        return com::serveClass<FakeHygrant4>(iid, object);
    if (clsid == CLSID_PX_RiloSoft)
        return com::serveClass<FakeRiloSoft>(iid, object);
    // A class id that matches none of the four gets the standard refusal, and no fake is made or
    // logged.
    return com::classNotAvailable(object);
}
