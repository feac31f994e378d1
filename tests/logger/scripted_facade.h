// A facade that answers from a script: open result, status sequence,
// capabilities, generic values, batch list and value chunks.
#pragma once

#include "platform/com/taskmem.h"
#include "tests/logger/stub_facade.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qrv::logger_test {

// Stands in for a logger: the facade's calls are answered from public fields that a test fills in
// beforehand, so the code above the facade runs without a device. Status and ready answers come
// from queues that keep their last entry, while value chunks are used up and then make the call
// fail. The batch list is walked with one shared cursor, which asking for the first batch rewinds.
// Counters and the recorded open arguments let a test check what was asked. The status queue needs
// at least one entry before the status is read, unless the read is set to fail.
struct Batch {
    uint32_t id;
    uint32_t samples;
    uint32_t mask;
    std::string description;
    int32_t limits = 0;
    int32_t limitTemperature[4] = {};
    int32_t limitTime[4] = {};
};

// Calls without an override here keep the answers of StubFacade. The fields are read at the moment
// of the call, so a test can change them between two calls.
class ScriptedFacade : public StubFacade {
public:
    // Open
    int32_t openStatus = 1;
    HRESULT openResult = S_OK;
    int32_t openStyle = 0;
    int32_t openPort = 0;
    int closes = 0;
    // Ready wait: one entry per GetStatus call; the last one repeats.
    std::deque<int16_t> statuses;
    // Makes GetStatus fail before it looks at the queue, so an empty queue is allowed then; the
    // read is still counted.
    bool statusFails = false;
    int statusReads = 0;
    // Identity
    std::set<int32_t> features;
    std::map<int32_t, int32_t> generic;
    std::vector<Batch> batches;
    size_t nextBatch = 0;
    std::string loggerName = "Oven line 3";
    // Download
    std::deque<int16_t> readySteps;  // IsOffloadBatchReady answers; the last repeats
    std::map<uint32_t, int16_t> readyOf;  // the answer for a batch, before readySteps
    // Runs before the answer is looked up, so a hook can change readyOf or readySteps for the very
    // call that triggered it.
    std::function<void()> onReadyRead;
    bool synchronous = true;
    // An empty optional scripts one failing call; an empty vector is a successful chunk with no
    // values.
    std::deque<std::optional<std::vector<int32_t>>> chunks;
    // Not used up: the same times go out with each successful asynchronous chunk, whatever the
    // number of its values.
    std::vector<DATE> asynchTimes;
    int chunkCalls = 0;
    int16_t temperatureMode = 0;
    std::map<int32_t, int32_t> runInformation;

    HRESULT OpenEx(ZLM_LoggerOpenAttributes style, int32_t port, int32_t* status) override
    {
        openStyle = style;
        openPort = port;
        *status = openStatus;
        return openResult;
    }
    HRESULT Close() override
    {
        ++closes;
        return S_OK;
    }
    HRESULT GetStatus(int16_t* status) override
    {
        ++statusReads;
        if (statusFails)
            return E_FAIL;
        *status = statuses.front();
        // With {0, 1000} the answers are 0, 1000, 1000 and so on, since the last entry is left in
        // the queue.
        if (statuses.size() > 1)
            statuses.pop_front();
        return S_OK;
    }
    HRESULT GetSerialNumber(int32_t* serial, uint32_t* word) override
    {
        *serial = 4711;
        *word = 0;
        return S_OK;
    }
    HRESULT get_strLoggerName(BStr* name) override
    {
        *name = loggerName;
        return S_OK;
    }
    HRESULT bIsSupported(int32_t n, int32_t* answer) override
    {
        *answer = features.count(n) ? 1 : 0;
        return S_OK;
    }
    HRESULT GetGenericValue(int32_t n, int32_t* value) override
    {
        auto it = generic.find(n);
        if (it == generic.end())
            return E_FAIL;
        *value = it->second;
        return S_OK;
    }
    HRESULT GetLoggerTextVal(int32_t n, BStr* text) override
    {
        *text = "Run " + std::to_string(n);
        return S_OK;
    }
    HRESULT IsOffloadBatchReady(uint32_t id, int16_t* value) override
    {
        // Ids with the top bit set get 1000 at once, without running the hook or using up a
        // scripted step.
        if (id & 0x80000000u) {
            *value = 1000;
            return S_OK;
        }
        if (onReadyRead)
            onReadyRead();
        // A batch's own answer stays in the map and leaves readySteps where it was, so both kinds
        // can be mixed in one test.
        if (const auto it = readyOf.find(id); it != readyOf.end()) {
            *value = it->second;
            return S_OK;
        }
        *value = readySteps.empty() ? 1000 : readySteps.front();
        if (readySteps.size() > 1)
            readySteps.pop_front();
        return S_OK;
    }
    HRESULT GetRunInformation(int32_t, int32_t id, int32_t* data) override
    {
        if (id == 1001) {
            *data = synchronous ? 1 : 0;
            return S_OK;
        }
        auto it = runInformation.find(id);
        if (it == runInformation.end())
            return E_FAIL;
        *data = it->second;
        return S_OK;
    }
    // One chunk: its values, or none for a failing call.
    HRESULT NextChunk(uint32_t* count, int32_t** values)
    {
        // A scripted failure is used up, an exhausted queue goes on failing. {{1, 2}, nullopt,
        // {3}} gives two values, a failure, one value, then failures. The outputs are not written
        // on failure.
        if (chunks.empty() || !chunks.front()) {
            if (!chunks.empty())
                chunks.pop_front();
            return E_FAIL;
        }
        // Copied because pop_front destroys the vector the values come from.
        const std::vector<int32_t> v = *chunks.front();
        chunks.pop_front();
        *count = uint32_t(v.size());
        *values = com::taskAllocArray<int32_t>(v.size() ? v.size() : 1);
        std::copy(v.begin(), v.end(), *values);
        ++chunkCalls;
        return S_OK;
    }
    HRESULT GetFirstValueChunck(uint32_t, uint32_t* count, int32_t** values, int16_t* result) override
    {
        *result = 1;
        // Both value calls draw from the same queue, so asking for the first chunk does not start
        // again from the beginning.
        return NextChunk(count, values);
    }
    HRESULT GetNextValueChunck(uint32_t, uint32_t* count, int32_t** values, int16_t* result) override
    {
        *result = 1;
        return NextChunk(count, values);
    }
    HRESULT GetAsynchChunck(uint32_t, uint32_t* count, int32_t** values, uint32_t* dates, DATE** times) override
    {
        const HRESULT r = NextChunk(count, values);
        // The times are allocated after the chunk has succeeded, so a failing call hands out no
        // array.
        if (r == S_OK) {
            *dates = uint32_t(asynchTimes.size());
            *times = com::taskAllocArray<DATE>(asynchTimes.size() ? asynchTimes.size() : 1);
            std::copy(asynchTimes.begin(), asynchTimes.end(), *times);
        }
        return r;
    }
    HRESULT ReadLoggerExtra(BStr*, BStr*, int16_t* mode) override
    {
        *mode = temperatureMode;
        return S_OK;
    }
    HRESULT get_strFirmwareVersion(BStr* text) override
    {
        *text = "5.07";
        return S_OK;
    }
    HRESULT Details(DATE* start, uint32_t* id, uint32_t* sampleTime, uint32_t* samples, uint32_t* probes,
                    uint32_t* mask, BStr* description, int32_t* limitCount, int32_t* const temps[4],
                    int32_t* const times[4], int16_t* ok)
    {
        // The end of the list is S_OK with ok set to 0, not a failing result; the other outputs
        // stay unwritten.
        if (nextBatch >= batches.size()) {
            *ok = 0;
            return S_OK;
        }
        const Batch& b = batches[nextBatch++];
        *start = 46000.5;
        *id = b.id;
        *sampleTime = 1000;
        *samples = b.samples;
        *probes = 0;
        *mask = b.mask;
        *description = b.description;
        *limitCount = b.limits;
        for (int i = 0; i < 4; ++i) {
            *temps[i] = b.limitTemperature[i];
            *times[i] = b.limitTime[i];
        }
        *ok = 1;
        return S_OK;
    }
    HRESULT GetFirstOffloadFileDetails(DATE* start, uint32_t* id, uint32_t* sampleTime, uint32_t* samples,
                                       uint32_t* probes, uint32_t* mask, BStr* description, int32_t* limitCount,
                                       int32_t* t1, int32_t* t2, int32_t* t3, int32_t* t4, int32_t* s1, int32_t* s2,
                                       int32_t* s3, int32_t* s4, int16_t* ok) override
    {
        // Lets the list be read again from the start; the following calls go on from this cursor.
        nextBatch = 0;
        int32_t* const temps[4] = {t1, t2, t3, t4};
        int32_t* const times[4] = {s1, s2, s3, s4};
        return Details(start, id, sampleTime, samples, probes, mask, description, limitCount, temps, times, ok);
    }
    HRESULT GetNextOffloadFileDetails(DATE* start, uint32_t* id, uint32_t* sampleTime, uint32_t* samples,
                                      uint32_t* probes, uint32_t* mask, BStr* description, int32_t* limitCount,
                                      int32_t* t1, int32_t* t2, int32_t* t3, int32_t* t4, int32_t* s1, int32_t* s2,
                                      int32_t* s3, int32_t* s4, int16_t* ok) override
    {
        int32_t* const temps[4] = {t1, t2, t3, t4};
        int32_t* const times[4] = {s1, s2, s3, s4};
        return Details(start, id, sampleTime, samples, probes, mask, description, limitCount, temps, times, ok);
    }
};

}  // namespace qrv::logger_test
