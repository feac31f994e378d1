/*
 * Runs the offload of logged batches on one thread while client calls query the same table.
 * ReadHeaders fills the table through ScanSlots and AddBatch; OffloadPass then walks it, reads
 * each batch with ReadLogRange and publishes the result under m_csBatches. IsOffloadBatchReady
 * steers that thread by storing a batch id in m_nRequestedBatch, which makes the running read
 * yield and the next pass serve that batch alone. The value getters work only on records marked
 * done, and they share one row cursor per record.
 */
#include "drivers/common/batch_offload.h"

#include "platform/com/taskmem.h"

#include <algorithm>

namespace qrv::drivers {

COffloadDriverApp::COffloadDriverApp(int probePacks, long readingInterval, bool samplesHighByteFirst)
    : CLoggerDriverApp(probePacks, readingInterval), m_bHighByteFirst(samplesHighByteFirst)
{
}

// A failed or interrupted read leaves `out` empty and, with `resume`, parks the bytes read so far
// for the next attempt. A block counts as read only when ReadLogBlock succeeded, so the failed
// block is read again.
HRESULT COffloadDriverApp::ReadLogRange(std::vector<uint8_t>& out, long start, long length, BatchRecord* progress,
                                        bool yieldable, RangeResume* resume)
{
    out.clear();
    if (length < 0)
        return E_INVALIDARG;
    std::vector<uint8_t> buffer;
    size_t written = 0;
    // The spare block gives the last read room, since whole blocks are written even when fewer
    // bytes are wanted. For length 40 the buffer has 72 bytes: the second block fills bytes 32 to
    // 63 and only 8 of them count. The size also shows whether the parked buffer belongs to a read
    // of this length; otherwise the read starts over.
    if (resume && resume->buffer.size() == size_t(length) + kLogBlockBytes) {
        buffer = std::move(resume->buffer);
        written = size_t(resume->done);
    } else {
        buffer.assign(size_t(length) + kLogBlockBytes, 0);
    }
    HRESULT hr = S_OK;
    for (long address = start + long(written); address < start + length; address += kLogBlockBytes) {
        hr = ReadLogBlock(address, buffer.data() + written);
        if (SUCCEEDED(hr))
            written += size_t(std::min<long>(kLogBlockBytes, start + length - address));
        // Checked after the block is counted, so a stop or a request never loses a block already
        // read. If it arrives on the last block, the next attempt finds `written` equal to
        // `length`, skips the loop and succeeds at once.
        if (StopRequested())
            hr = kStopAborted;
        else if (yieldable && m_nRequestedBatch != -1)
            hr = kYieldedToRequest;
        if (progress) {
            std::lock_guard lock(m_csBatches);
            // Measured at the start of the current block, so it stays below 1000 during the read:
            // with length 320 the last block reports 900. The 64-bit product avoids overflow where
            // long has 32 bits.
            progress->progress = length == 0 ? 100 : long(1000ull * uint64_t(address - start) / uint64_t(length));
        }
        if (hr != S_OK)
            break;
    }
    if (hr == S_OK) {
        buffer.resize(size_t(length));
        out = std::move(buffer);
        if (resume)
            *resume = RangeResume{};
    } else if (resume) {
        resume->buffer = std::move(buffer);
        resume->done = long(written);
    }
    return hr;
}

void COffloadDriverApp::NoteSlotRead(bool ok)
{
    if (ok)
        ++m_nSlotsRead;
    else
        ++m_nSlotsFailed;
}

// The list owns the record and the map only points into it; the pointer stays valid because the
// record itself never moves. With a duplicate id both records stay in the list, but lookups find
// the later one.
void COffloadDriverApp::AddBatch(std::unique_ptr<BatchRecord> record)
{
    std::lock_guard lock(m_csBatches);
    BatchRecord* r = record.get();
    m_batchList.push_back(std::move(record));
    m_batchMap[r->batchId] = r;
}

// The map goes first because its pointers would dangle once the list is emptied. The details
// position is marked invalid for the same reason, so NextDetails returns false until FirstDetails
// is called again.
void COffloadDriverApp::ClearBatchTable()
{
    std::lock_guard lock(m_csBatches);
    m_batchMap.clear();
    m_batchList.clear();
    m_detailsValid = false;
}

size_t COffloadDriverApp::BatchCount()
{
    std::lock_guard lock(m_csBatches);
    return m_batchList.size();
}

// The counters are reset before the scan because the verdict afterwards compares them. A stopped
// scan is not marked as failed, since it may simply not have reached a slot.
void COffloadDriverApp::ReadHeaders()
{
    m_nSlotsRead = 0;
    m_nSlotsFailed = 0;
    m_bScanFailed = false;
    ScanSlots();
    // A scan that could read no slot has not found the logger empty.
    if (m_nSlotsRead == 0 && m_nSlotsFailed > 0 && !StopRequested())
        m_bScanFailed = true;
}

// Returns true while batches remain to be read, which includes every early exit for a request or a
// stop.
bool COffloadDriverApp::OffloadPass()
{
    // Taking the request and clearing it is one atomic step, so a request arriving later is kept
    // and interrupts the read. If batch 7 is asked for, this pass skips the other batches and
    // reports them as work left.
    const long target = m_nRequestedBatch.exchange(-1);
    bool workLeft = false;
    // Only this thread changes the list, so walking it needs no lock; the
    // fields the client reads are written under m_csBatches.
    for (auto& owned : m_batchList) {
        BatchRecord& r = *owned;
        {
            std::lock_guard lock(m_csBatches);
            if (target != -1 && long(r.batchId) != target) {
                workLeft = workLeft || !r.done;
                continue;
            }
            if (r.done)
                continue;
            r.inProgress = true;
        }
        std::vector<uint8_t> data, extras;
        // Remembered before the read because ReadLogRange clears the resume state on success.
        const long before = r.resume.done;
        HRESULT hr = ReadLogRange(data, r.dataAddress, r.byteCount, &r, true, &r.resume);
        // An attempt that got further is no failure in a row: the budget
        // counts attempts that made no progress.
        const bool progressed = (hr == S_OK && before < r.byteCount) || r.resume.done > before;
        if (hr == S_OK) {
            hr = ReadBatchExtras(r, extras);
            if (hr == S_OK && StopRequested())
                hr = kStopAborted;
            if (hr != S_OK) {
                // The samples are whole: the next attempt reads only what
                // comes with them.
                data.resize(size_t(r.byteCount) + kLogBlockBytes);
                r.resume.buffer = std::move(data);
                r.resume.done = r.byteCount;
            }
        }
        // Taken only after the serial reads are over. Data, row count and the done flag change
        // under one lock, so a client never sees a finished batch without its samples.
        std::lock_guard lock(m_csBatches);
        r.inProgress = false;
        if (hr == S_OK) {
            r.data = std::move(data);
            r.events = std::move(extras);
            r.hasData = true;
            r.rowsAvailable = r.rows;
            r.done = true;
            continue;
        }
        // Giving way to the client's batch or to the stop signal is no
        // failure of this batch's data: it is read again on a later pass.
        if (hr == kYieldedToRequest || hr == kStopAborted)
            return true;
        if (progressed) {
            r.tries = 0;
            workLeft = true;
        } else if (++r.tries >= kMaxBatchTries) {
            r.givenUp = true;
            r.rowsAvailable = 0;
            r.done = true;
        } else {
            workLeft = true;
        }
    }
    return workLeft;
}

long COffloadDriverApp::ReadHeaderFileStatus()
{
    const int state = m_nOffloadState;
    if (state == kOffloadIdle)
        return 0;
    if (state == kOffloadReadingHeaders)
        return long(BatchCount());
    return 1000;
}

BatchRecord* COffloadDriverApp::Find(uint32_t batchId)
{
    // Without this check the cast would fold larger ids onto existing ones: 0x10005 would find
    // batch 5.
    if (batchId > 0xFFFF)
        return nullptr;
    const auto it = m_batchMap.find(uint16_t(batchId));
    return it == m_batchMap.end() ? nullptr : it->second;
}

// Reports per mille read, and polling a batch that is not yet being read also moves it to the
// front. An unknown id gives 0 until the whole offload has finished, then 1000.
HRESULT COffloadDriverApp::IsOffloadBatchReady(uint32_t batchId, short& value)
{
    const int state = m_nOffloadState;
    value = 0;
    if (state < kOffloadReadingData)
        return S_OK;
    if (m_bScanFailed)
        return E_FAIL;
    std::lock_guard lock(m_csBatches);
    BatchRecord* r = Find(batchId);
    if (!r) {
        value = state == kOffloadFinished ? 1000 : 0;
        return S_OK;
    }
    // A batch whose data could not be read is an error the client must see,
    // never a finished batch of no readings.
    if (r->givenUp)
        return E_FAIL;
    if (r->done || state == kOffloadFinished) {
        value = 1000;
        return S_OK;
    }
    value = short(r->progress);
    // Only a batch not in progress is requested; otherwise each poll would interrupt the very read
    // it is waiting for.
    if (!r->inProgress && state == kOffloadReadingData)
        m_nRequestedBatch = long(r->batchId);
    return S_OK;
}

bool COffloadDriverApp::FirstDetails(BatchInfo& view)
{
    std::lock_guard lock(m_csBatches);
    m_posDetails = m_batchList.begin();
    m_detailsValid = true;
    if (m_posDetails == m_batchList.end())
        return false;
    // Assigning to a BatchInfo copies just the base part of the record, so the sample and event
    // buffers are not copied under the lock.
    view = **m_posDetails;
    return true;
}

bool COffloadDriverApp::NextDetails(BatchInfo& view)
{
    std::lock_guard lock(m_csBatches);
    // The end test comes before the increment because advancing an end iterator is undefined;
    // repeated calls at the end keep returning false.
    if (!m_detailsValid || m_posDetails == m_batchList.end())
        return false;
    if (++m_posDetails == m_batchList.end())
        return false;
    view = **m_posDetails;
    return true;
}

bool COffloadDriverApp::FindBatch(uint32_t batchId, BatchInfo& view)
{
    std::lock_guard lock(m_csBatches);
    const BatchRecord* r = Find(batchId);
    if (!r)
        return false;
    view = *r;
    return true;
}

// A batch given up is also done, so it returns true with no events; the caller tells it apart by
// view.givenUp.
bool COffloadDriverApp::BatchEvents(uint32_t batchId, BatchInfo& view, std::vector<uint8_t>& events)
{
    std::lock_guard lock(m_csBatches);
    const BatchRecord* r = Find(batchId);
    if (!r || !r->done)
        return false;
    view = *r;
    events = r->events;
    return true;
}

HRESULT COffloadDriverApp::Readable(uint32_t batchId, BatchRecord*& record)
{
    record = Find(batchId);
    if (!record || !record->done)
        return S_FALSE;
    // A batch whose data could not be read is an error, never a batch of
    // no readings.
    return record->givenUp ? E_FAIL : S_OK;
}

// The cast through int16_t restores the sign before widening: high byte first, 0xFF 0x38 becomes
// 0xFF38, which is -200.
int32_t COffloadDriverApp::Sample(const std::vector<uint8_t>& data, size_t index) const
{
    const uint8_t a = data[2 * index];
    const uint8_t b = data[2 * index + 1];
    const uint16_t word = m_bHighByteFirst ? uint16_t((a << 8) | b) : uint16_t((b << 8) | a);
    return int32_t(int16_t(word));
}

// Samples are stored row by row. With 3 probes, row 2 begins at sample 6. A `count` above the
// probe number leaves the remaining entries of `values` untouched.
void COffloadDriverApp::CopyRow(const BatchRecord& r, long row, uint32_t count, int32_t* values) const
{
    const size_t n = std::min<size_t>(count, size_t(r.probes));
    for (size_t i = 0; i < n; ++i)
        values[i] = Sample(r.data, size_t(row) * size_t(r.probes) + i);
}

HRESULT COffloadDriverApp::GetFirstValues(uint32_t batchId, uint32_t count, int32_t* values)
{
    std::lock_guard lock(m_csBatches);
    BatchRecord* r = nullptr;
    if (const HRESULT hr = Readable(batchId, r); hr != S_OK)
        return hr;
    r->rowCursor = 0;
    if (values && r->rowsAvailable > 0)
        CopyRow(*r, 0, count, values);
    return S_OK;
}

HRESULT COffloadDriverApp::GetNextValues(uint32_t batchId, uint32_t count, int32_t* values, int16_t& more)
{
    std::lock_guard lock(m_csBatches);
    BatchRecord* r = nullptr;
    if (const HRESULT hr = Readable(batchId, r); hr != S_OK)
        return hr;
    // The cursor names the row handed out last, so it moves before the copy. With 3 rows,
    // GetFirstValues gives row 0, two calls here give rows 1 and 2, and the third sets `more` to
    // 0.
    ++r->rowCursor;
    if (r->rowCursor >= r->rowsAvailable) {
        more = 0;
        return S_OK;
    }
    if (values)
        CopyRow(*r, r->rowCursor, count, values);
    more = 1;
    return S_OK;
}

// The caller must hold m_csBatches and takes ownership of the array. `count` is in samples, not
// rows: from row 2 of 5 with 3 probes it is 9. A failed allocation leaves the outputs and the
// cursor unchanged.
HRESULT COffloadDriverApp::HandOutRows(BatchRecord& r, long firstRow, uint32_t& count, int32_t*& array,
                                       int16_t& result)
{
    const size_t first = size_t(firstRow) * size_t(r.probes);
    const size_t n = size_t(r.rowsAvailable - firstRow) * size_t(r.probes);
    int32_t* out = com::taskAllocArray<int32_t>(n);
    if (!out)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < n; ++i)
        out[i] = Sample(r.data, first + i);
    count = uint32_t(n);
    array = out;
    r.rowCursor = r.rowsAvailable;
    result = 1;
    return S_OK;
}

HRESULT COffloadDriverApp::GetFirstValueChunck(uint32_t batchId, uint32_t& count, int32_t*& array, int16_t& result)
{
    result = 0;
    std::lock_guard lock(m_csBatches);
    BatchRecord* r = nullptr;
    if (const HRESULT hr = Readable(batchId, r); hr != S_OK)
        return hr;
    return HandOutRows(*r, 0, count, array, result);
}

HRESULT COffloadDriverApp::GetNextValueChunck(uint32_t batchId, uint32_t& count, int32_t*& array, int16_t& result)
{
    result = 0;
    count = 0;
    std::lock_guard lock(m_csBatches);
    BatchRecord* r = nullptr;
    if (const HRESULT hr = Readable(batchId, r); hr != S_OK)
        return hr;
    // After a chunk the cursor already stands at rowsAvailable, so this call ends with S_OK, count
    // 0 and result 0. After GetFirstValues it hands out everything from row 1 on.
    ++r->rowCursor;
    if (r->rowCursor >= r->rowsAvailable)
        return S_OK;
    if (!r->hasData)
        return E_FAIL;
    return HandOutRows(*r, r->rowCursor, count, array, result);
}

}  // namespace qrv::drivers
