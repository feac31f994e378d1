// The batch offload engine over the second-generation emulator: the header
// scan, the background reading of every batch, the client's request that
// goes first, the row and chunk readers, giving up, and stopping.
#include "pyrox2_fixture.h"

#include "platform/com/taskmem.h"

using namespace qrv;
using namespace qrv::pyrox2;
using namespace qrv::emu;
using namespace pyrox2_test;

namespace {

// A batch of `rows` rows of six probes; sample (row, probe) = base + 10 × row + probe.
BatchSpec Batch(int slot, uint16_t id, int rows, int base)
{
    BatchSpec b;
    b.slot = slot;
    b.batchId = id;
    b.probeMask = 0x003F;
    for (int r = 0; r < rows; ++r)
        for (int p = 0; p < 6; ++p)
            b.samples.push_back(int16_t(base + 10 * r + p));
    return b;
}

std::vector<int32_t> Expected(const BatchSpec& b)
{
    return std::vector<int32_t>(b.samples.begin(), b.samples.end());
}

class Pyrox2OffloadTest : public Pyrox2Fixture {
protected:
    std::vector<int32_t> Chunk(uint32_t id, HRESULT expect = S_OK)
    {
        uint32_t count = 0;
        int32_t* values = nullptr;
        int16_t more = -1;
        EXPECT_EQ(app.GetFirstValueChunck(id, count, values, more), expect);
        com::TaskPtr<int32_t> owned(values);
        if (expect != S_OK)
            return {};
        EXPECT_EQ(more, 1);
        return std::vector<int32_t>(values, values + count);
    }
    short Ready(uint32_t id)
    {
        short v = -1;
        EXPECT_EQ(app.IsOffloadBatchReady(id, v), S_OK);
        return v;
    }
};

TEST_F(Pyrox2OffloadTest, LoggerWithoutBatches)
{
    StartEmulator(MakePyrox2(5, 7));
    EXPECT_EQ(app.ReadHeaderFileStatus(), 0);
    ASSERT_EQ(Open(false, true), S_OK);
    ASSERT_TRUE(Eventually([&] { return app.OffloadState() == drivers::kOffloadFinished; }));
    EXPECT_EQ(app.ReadHeaderFileStatus(), 1000);
    drivers::BatchInfo b;
    EXPECT_FALSE(app.FirstDetails(b));
    EXPECT_EQ(Ready(7), 1000);
    EXPECT_EQ(Ready(0x80000001u), 1000);  // bit 31 finds no batch
    // One byte (offset 149) read per slot, nothing more.
    EXPECT_EQ(emu->CountFrames('\\'), 10u);
}

TEST_F(Pyrox2OffloadTest, TwoBatchesComeInTheBackgroundWhileLiveValuesAreRead)
{
    Pyrox2Model m = MakePyrox2(5, 7);
    SetSampleInterval(m, 1);
    const BatchSpec a = Batch(0, 11, 40, 100), b = Batch(3, 12, 25, -500);
    AddBatch(m, a);
    AddBatch(m, b);
    StartEmulator(m);
    ASSERT_EQ(Open(true, true), S_OK);
    app.TakeReadings();
    ASSERT_TRUE(Eventually([&] { return Ready(11) == 1000 && Ready(12) == 1000; }));
    ASSERT_TRUE(Eventually([&] { return app.LastReadingTime() != 0; }));
    EXPECT_NEAR(app.TakeReadings().slots[1], 20.0, 1e-9);

    drivers::BatchInfo info;
    ASSERT_TRUE(app.FirstDetails(info));
    EXPECT_EQ(info.batchId, 11);
    EXPECT_EQ(info.rows, 40);
    EXPECT_EQ(info.probes, 6);
    EXPECT_EQ(info.description, "Readings: 40");
    ASSERT_TRUE(app.NextDetails(info));
    EXPECT_EQ(info.batchId, 12);
    EXPECT_FALSE(app.NextDetails(info));

    EXPECT_EQ(Chunk(11), Expected(a));
    EXPECT_EQ(Chunk(12), Expected(b));
    // After the whole batch, the next chunk is empty.
    uint32_t count = 9;
    int32_t* values = nullptr;
    int16_t more = 9;
    EXPECT_EQ(app.GetNextValueChunck(12, count, values, more), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(values, nullptr);
}

TEST_F(Pyrox2OffloadTest, RowReaders)
{
    Pyrox2Model m = MakePyrox2(5, 7);
    const BatchSpec b = Batch(0, 3, 3, 0);
    AddBatch(m, b);
    StartEmulator(m);
    ASSERT_EQ(Open(false, true), S_OK);
    ASSERT_TRUE(Eventually([&] { return Ready(3) == 1000; }));
    int32_t row[6] = {};
    ASSERT_EQ(app.GetFirstValues(3, 6, row), S_OK);
    EXPECT_EQ(std::vector<int32_t>(row, row + 6), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    int16_t more = -1;
    ASSERT_EQ(app.GetNextValues(3, 4, row, more), S_OK);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(row[0], 10);
    EXPECT_EQ(row[3], 13);
    EXPECT_EQ(row[4], 4);  // only four asked for
    ASSERT_EQ(app.GetNextValues(3, 6, row, more), S_OK);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(row[5], 25);
    ASSERT_EQ(app.GetNextValues(3, 6, row, more), S_OK);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(app.GetFirstValues(99, 6, row), S_FALSE);
    // After the rows, the chunk continues from the row cursor.
    ASSERT_EQ(app.GetFirstValues(3, 6, row), S_OK);
    uint32_t count = 0;
    int32_t* values = nullptr;
    ASSERT_EQ(app.GetNextValueChunck(3, count, values, more), S_OK);
    com::TaskPtr<int32_t> owned(values);
    ASSERT_EQ(count, 12u);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[11], 25);
}

TEST_F(Pyrox2OffloadTest, ReadersAnswerNotYetUntilTheBatchIsDone)
{
    Pyrox2Model m = MakePyrox2(5, 7);
    AddBatch(m, Batch(0, 5, 300, 0));
    StartEmulator(m);
    // Every block reply is late enough to keep the batch in progress.
    emu->InjectFault({Fault::NoReply, '\\', 1000000});
    ASSERT_EQ(Open(false, true), S_OK);
    int32_t row[6] = {};
    int16_t more = -1;
    EXPECT_EQ(app.GetFirstValues(5, 6, row), S_FALSE);
    EXPECT_EQ(app.GetNextValues(5, 6, row, more), S_FALSE);
    Chunk(5, S_FALSE);
    uint32_t count = 0;
    int32_t* values = nullptr;
    EXPECT_EQ(app.GetNextValueChunck(5, count, values, more), S_FALSE);
}

TEST_F(Pyrox2OffloadTest, RangeProgressPerBlock)
{
    StartEmulator(MakePyrox2(5, 7));
    ASSERT_EQ(Open(false, false), S_OK);
    emu->ClearLog();
    drivers::BatchRecord r;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(app.ReadLogRange(bytes, 600, 100, &r), S_OK);
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_EQ(emu->CountFrames('\\'), 4u);
    EXPECT_EQ(r.progress, 960);  // after the fourth block, never 1000 inside the reader
}

TEST_F(Pyrox2OffloadTest, RequestedBatchGoesFirstAndTheYieldIsNoFailedAttempt)
{
    Pyrox2Model m = MakePyrox2(5, 7);
    SetSampleInterval(m, 1);
    const BatchSpec first = Batch(0, 21, 4000, 0), last = Batch(2, 23, 20, 7);
    AddBatch(m, first);
    AddBatch(m, last);
    StartEmulator(m);
    emu->SetBaudRate(115200);
    ASSERT_EQ(Open(false, true), S_OK);
    ASSERT_TRUE(Eventually([&] { return Ready(21) > 0; }));
    // The client asks for the last batch while the first is being read.
    ASSERT_TRUE(Eventually([&] { return Ready(23) == 1000; }));
    drivers::BatchInfo a;
    ASSERT_TRUE(app.FindBatch(21, a));
    EXPECT_FALSE(a.done);
    EXPECT_EQ(a.tries, 0);
    EXPECT_EQ(Chunk(23), Expected(last));
    ASSERT_TRUE(Eventually([&] { return Ready(21) == 1000; }, 60000));
    ASSERT_TRUE(app.FindBatch(21, a));
    EXPECT_EQ(a.tries, 0);
    EXPECT_EQ(Chunk(21), Expected(first));
}

TEST_F(Pyrox2OffloadTest, BatchGivenUpIsAnErrorNeverAnEmptyBatch)
{
    Pyrox2Model m = MakePyrox2(5, 7);
    AddBatch(m, Batch(0, 8, 4000, 0));
    StartEmulator(m);
    emu->SetBaudRate(115200);
    ASSERT_EQ(Open(false, true), S_OK);
    // Headers read cleanly; then every data block fails its checksum.
    ASSERT_TRUE(Eventually([&] { return app.ReadHeaderFileStatus() == 1000; }));
    emu->InjectFault({Fault::BadChecksum, '\\', 1000000});
    ASSERT_TRUE(Eventually([&] { return app.OffloadState() == drivers::kOffloadFinished; }, 60000));
    short v = -1;
    EXPECT_EQ(app.IsOffloadBatchReady(8, v), E_FAIL);
    Chunk(8, E_FAIL);
    int32_t row[6] = {};
    EXPECT_EQ(app.GetFirstValues(8, 6, row), E_FAIL);
    drivers::BatchInfo b;
    ASSERT_TRUE(app.FindBatch(8, b));
    EXPECT_EQ(b.tries, drivers::kMaxBatchTries);
    EXPECT_TRUE(b.givenUp);
}

TEST_F(Pyrox2OffloadTest, HeaderSampleCountIsClampedToTheSlot)
{
    Pyrox2Model m = MakePyrox2(10, 1);
    BatchSpec b = Batch(1, 4, 2, 0);
    AddBatch(m, b);
    // The header claims 0x0FFFFF samples, far past the slot's 50600 data bytes.
    m.log[51200 + 10] = 0xFF;
    m.log[51200 + 11] = 0xFF;
    m.log[51200 + 225] = 0x0F;
    StartEmulator(m);
    ASSERT_EQ(Open(false, true), S_OK);
    ASSERT_TRUE(Eventually([&] { return app.ReadHeaderFileStatus() == 1000; }));
    drivers::BatchInfo info;
    ASSERT_TRUE(app.FindBatch(4, info));
    EXPECT_EQ(info.byteCount, 51200 - 600);
    EXPECT_EQ(info.rows, (51200 - 600) / 2 / 6);
    ASSERT_TRUE(Eventually([&] { return Ready(4) == 1000; }, 60000));
    for (const auto& f : emu->Frames())
        if (f[0] == '\\') {
            const long address = long(f[1]) << 16 | long(f[2]) << 8 | f[3];
            if (address % 51200 != 149) {  // the scan's look at each slot
                EXPECT_LT(address, 2 * 51200) << address;
            }
        }
}

TEST_F(Pyrox2OffloadTest, SlotsAndSampleCountByFirmware)
{
    // Firmware 10 and later: configuration byte 639 = 1 means one slot, and
    // header byte 225 carries sample count bits 16..23. Older firmware knows
    // neither.
    struct Case {
        int major;
        bool singleSlot;
        size_t batches;
        long rowsOfFirst;
    };
    for (const Case c : {Case{5, true, 2, 2}, Case{10, true, 1, kLogSlotSamples / 6}, Case{10, false, 2, kLogSlotSamples / 6}}) {
        SCOPED_TRACE(c.major * 10 + c.singleSlot);
        Pyrox2Model m = MakePyrox2(c.major, 1);
        SetSingleSlot(m, c.singleSlot);
        AddBatch(m, Batch(0, 1, 2, 0));
        AddBatch(m, Batch(3, 2, 2, 0));
        m.log[225] = 1;
        StartEmulator(m);
        ASSERT_EQ(Open(false, true), S_OK);
        ASSERT_TRUE(Eventually([&] { return app.ReadHeaderFileStatus() == 1000; }));
        EXPECT_EQ(app.BatchCount(), c.batches);
        drivers::BatchInfo info;
        ASSERT_TRUE(app.FindBatch(1, info));
        EXPECT_EQ(info.rows, c.rowsOfFirst);
        app.ClosePort();
        emu->Stop();
    }
}

TEST_F(Pyrox2OffloadTest, StopMidBatchReturnsPromptly)
{
    Pyrox2Model m = MakePyrox2(5, 7);
    AddBatch(m, Batch(0, 1, 4000, 0));
    StartEmulator(m);
    emu->SetBaudRate(115200);
    ASSERT_EQ(Open(false, true), S_OK);
    ASSERT_TRUE(Eventually([&] { return Ready(1) > 0; }));
    const auto t0 = Clock::now();
    app.ClosePort();
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_FALSE(app.WorkersRunning());
    drivers::BatchInfo b;
    ASSERT_TRUE(app.FindBatch(1, b));
    EXPECT_FALSE(b.done);
    EXPECT_EQ(b.tries, 0);  // a stop is no failed attempt
}

}  // namespace
