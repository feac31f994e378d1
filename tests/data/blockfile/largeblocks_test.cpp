// Large payloads between small blocks: what the file's reading holds ahead
// of a block changes with the blocks read before it, the bytes never do.
#include "blockbytes.h"
#include "data/datadisk.h"
#include "data/subdocument.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace blockbytes;

namespace {

TEST(LargeBlocks, PayloadsOfEverySizeAroundTheReadBufferReadWhole)
{
    TempDir dir;
    // Sizes about the read buffer (64 KiB) and the small refill after a
    // large read (4 KiB), large and small ones in turn.
    const std::vector<uint32_t> sizes{200000, 3, 70000, 65536, 18, 65535, 65537, 4096, 4095, 4097, 1,
                                      131072, 0, 8191, 300000, 2, 16384, 40000, 65519, 7};
    Bytes file;
    std::vector<Bytes> payloads;
    for (size_t i = 0; i < sizes.size(); ++i) {
        Bytes payload(sizes[i]);
        for (size_t k = 0; k < payload.size(); ++k)
            payload[k] = uint8_t(k * 131 + i * 17 + (k >> 8));
        const Bytes b = block(sizes[i], 18, int16_t(i), 0, 4, sizes[i], payload);
        file.insert(file.end(), b.begin(), b.end());
        payloads.push_back(std::move(payload));
    }
    writeFile(dir / "large.qrv", file);
    CSubDocument doc;
    ASSERT_TRUE(doc.Open((dir / "large.qrv").string(), 6));
    ASSERT_FALSE(doc.IsDamaged());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const CDataDisk* b = doc.FindBlock(18, int16_t(i));
        ASSERT_NE(b, nullptr) << i;
        ASSERT_EQ(b->GetPayloadLength(), sizes[i]) << i;
        if (sizes[i] > 0)
            ASSERT_EQ(Bytes(b->GetPayload(), b->GetPayload() + sizes[i]), payloads[i]) << "block " << i;
    }
    ASSERT_TRUE(doc.SaveAs((dir / "again.qrv").string()));
    EXPECT_EQ(readFile(dir / "again.qrv"), file);
}

}  // namespace
