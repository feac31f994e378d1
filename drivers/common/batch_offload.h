// The batch offload engine both serial drivers share: the offload thread
// scans the log memory's slot headers into a batch table, then reads each
// batch's data in 32-byte blocks while the client lists the batches, asks how
// far one has come (which lets that batch go first) and takes the finished
// samples row by row or as one chunk.
//
// Locking: m_csBatches guards the batch table and every record field the
// client reads (done, rows available, progress, in progress, tries, the row
// cursor and the data buffers). It is taken last and never held across a
// serial exchange, so a client's query never waits for the port.
#pragma once

#include "drivers/common/logger_driver.h"

#include <cstdint>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qrv::drivers {

constexpr int kLogBlockBytes = 32;
// Data attempts after which a batch is given up.
constexpr int kMaxBatchTries = 11;
constexpr short kOffloadFinished1000 = 1000;
// Result of a range read that gave way to a batch the client asked for.
constexpr HRESULT kYieldedToRequest = E_ABORT;

// What the client may see of a batch record.
struct BatchInfo {
    std::vector<uint8_t> header;
    bool hasData = false;
    long dataAddress = 0;
    bool inProgress = false;
    int probes = 0;
    int lastProbe = 0;
    long byteCount = 0;
    long rows = 0;
    long rowsAvailable = 0;
    long progress = 0;             // per mille
    bool done = false;
    bool givenUp = false;          // done without data after too many failed reads
    long rowCursor = 0;
    int tries = 0;
    std::string description;
    uint16_t batchId = 0;
    // Dew-point loggers only.
    uint32_t probeLayout = 0;
    long eventCount = 0;
    double startTime = 0;
};

// What a range read that failed had read already, so that the next attempt
// goes on from there.
struct RangeResume {
    std::vector<uint8_t> buffer;
    long done = 0;  // bytes from the start read and checked
};

struct BatchRecord : BatchInfo {
    std::vector<uint8_t> data;    // the batch's data bytes once read
    std::vector<uint8_t> events;  // dew point: the event records once read
    RangeResume resume;           // the data read so far (offload thread only)
};

class COffloadDriverApp : public CLoggerDriverApp {
public:
    COffloadDriverApp(int probePacks, long readingInterval, bool samplesHighByteFirst);

    // Reads `length` bytes of log memory from `start` block by block. A
    // stop aborts with kStopAborted, a client's request for another batch
    // with E_FAIL (when `yieldable`). `progress`, when given, receives the
    // per mille read so far. With `resume`, the read goes on after what an
    // earlier attempt read, and a failed read leaves what it read there.
    HRESULT ReadLogRange(std::vector<uint8_t>& out, long start, long length, BatchRecord* progress = nullptr,
                         bool yieldable = false, RangeResume* resume = nullptr);

    // Client queries.
    long ReadHeaderFileStatus();
    // True when the header scan could read no slot at all: a logger whose
    // header cannot be read is not an empty one.
    bool HeaderScanFailed() const { return m_bScanFailed; }
    HRESULT IsOffloadBatchReady(uint32_t batchId, short& value);
    // The first / next record of the table in memory order; false at the end.
    bool FirstDetails(BatchInfo& view);
    bool NextDetails(BatchInfo& view);
    // A copy of the record of a batch id; false when unknown.
    bool FindBatch(uint32_t batchId, BatchInfo& view);
    // The event bytes of a batch that is done; false when unknown or not done.
    bool BatchEvents(uint32_t batchId, BatchInfo& view, std::vector<uint8_t>& events);
    HRESULT GetFirstValues(uint32_t batchId, uint32_t count, int32_t* values);
    HRESULT GetNextValues(uint32_t batchId, uint32_t count, int32_t* values, int16_t& more);
    HRESULT GetFirstValueChunck(uint32_t batchId, uint32_t& count, int32_t*& array, int16_t& result);
    HRESULT GetNextValueChunck(uint32_t batchId, uint32_t& count, int32_t*& array, int16_t& result);

    size_t BatchCount();

protected:
    // The block read command of the logger family.
    virtual HRESULT ReadLogBlock(long address, uint8_t* block) = 0;
    // Scans the slots, calling AddBatch for each batch found.
    virtual void ScanSlots() = 0;
    // What a batch reads besides its samples (the dew point's event records).
    virtual HRESULT ReadBatchExtras(BatchRecord& /*record*/, std::vector<uint8_t>& /*extras*/) { return S_OK; }

    // Appends a record to the table and maps its batch id to it.
    void AddBatch(std::unique_ptr<BatchRecord> record);
    // Tells the scan whether one slot's reads succeeded.
    void NoteSlotRead(bool ok);

    void ClearBatchTable() override;
    void ReadHeaders() override;
    bool OffloadPass() override;

private:
    // Widens sample `index` of a data buffer.
    int32_t Sample(const std::vector<uint8_t>& data, size_t index) const;
    // The record of a batch id (under m_csBatches), null when unknown.
    BatchRecord* Find(uint32_t batchId);
    // Under m_csBatches: S_OK with the record of a batch whose data can be
    // handed out, S_FALSE for an unknown batch or one not read yet, E_FAIL
    // for a batch given up.
    HRESULT Readable(uint32_t batchId, BatchRecord*& record);
    void CopyRow(const BatchRecord& r, long row, uint32_t count, int32_t* values) const;
    // Hands out the rows from firstRow on as a new task-allocator array and
    // moves the row cursor past them.
    HRESULT HandOutRows(BatchRecord& r, long firstRow, uint32_t& count, int32_t*& array, int16_t& result);

    std::mutex m_csBatches;
    std::list<std::unique_ptr<BatchRecord>> m_batchList;
    std::map<uint16_t, BatchRecord*> m_batchMap;
    std::list<std::unique_ptr<BatchRecord>>::iterator m_posDetails;
    bool m_detailsValid = false;
    bool m_bHighByteFirst;
    // Header scan: slots read and slots whose reads failed.
    std::atomic<int> m_nSlotsRead{0};
    std::atomic<int> m_nSlotsFailed{0};
    std::atomic<bool> m_bScanFailed{false};
};

}  // namespace qrv::drivers
