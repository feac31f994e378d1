// Counts that library documents keep of their own items (zones, controls,
// probes, cure points, constraints, listed files): a file that claims more
// than the program makes and than it holds is refused when opened, and a
// document made from such blocks (a profile's own copy) answers with the
// program's limit, so nothing is allocated or looped over for what the file
// only says. A count above the limit that the file bears out stands.
#include "data/ovendocument.h"
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/templatedocument.h"
#include "librarytest.h"
#include "platform/file/file.h"

#include <functional>
#include <memory>

using namespace blockbytes;
using librarytest::shortBlock;

namespace {

class CountTest : public librarytest::LibraryTest {};

constexpr int32_t kMost = 0x7FFFFFFF;

struct CountCase {
    const char* what;
    int type;
    const char* file;
    Bytes bytes;
    // The count as the document answers it.
    std::function<int64_t(CSubDocument&)> count;
    int64_t answered;  // for a document made from the blocks
    bool opens;        // whether the file opens
};

std::unique_ptr<CSubDocument> make(int type)
{
    switch (type) {
    case kDocOven: return std::make_unique<COvenDocument>();
    case kDocProbe: return std::make_unique<CProbeDocument>();
    case kDocProduct: return std::make_unique<CProductDocument>();
    default: return std::make_unique<CTemplateDocument>();
    }
}

std::vector<CountCase> cases()
{
    auto zones = [](CSubDocument& d) { return int64_t(static_cast<COvenDocument&>(d).GetZoneCount()); };
    auto controls = [](CSubDocument& d) { return int64_t(static_cast<COvenDocument&>(d).GetControlsPerZone()); };
    auto probes = [](CSubDocument& d) { return int64_t(static_cast<CProbeDocument&>(d).GetLayoutValue(6)); };
    auto points = [](CSubDocument& d) {
        return int64_t(static_cast<CProductDocument&>(d).GetValue(CProductDocument::kCurePointCount));
    };
    auto constraints = [](CSubDocument& d) {
        return int64_t(static_cast<CProductDocument&>(d).GetValue(CProductDocument::kConstraintCount));
    };
    auto overlays = [](CSubDocument& d) { return int64_t(static_cast<CTemplateDocument&>(d).GetOverlayFileCount(1)); };
    auto columns = [](CSubDocument& d) { return int64_t(static_cast<CTemplateDocument&>(d).GetOption(5)); };
    std::vector<int32_t> many(40);
    for (int i = 0; i < 40; ++i)
        many[size_t(i)] = i * 100;
    return {
        {"zones", kDocOven, "oven.ovn", concat({shortBlock(2, 0, {32767}), longBlock(2, 7, {0, 100, 200})}), zones,
         COvenDocument::kMaxZones, false},
        {"zones held", kDocOven, "oven.ovn", concat({shortBlock(2, 0, {39}), longBlock(2, 7, many)}), zones, 39, true},
        {"controls", kDocOven, "oven.ovn", concat({shortBlock(2, 0, {2}), shortBlock(2, 9, {32767})}), controls,
         COvenDocument::kMaxControls, false},
        {"probes", kDocProbe, "layout.ply", longBlock(6, 2, {0, 0, 0, 0, 0, 0, kMost}), probes,
         CProbeDocument::kMaxProbes, false},
        {"cure points", kDocProduct, "paint.prd", longBlock(8, 1, {0, 0, 1, kMost}), points,
         CProductDocument::kMaxCurePoints, false},
        {"cure points held", kDocProduct, "paint.prd",
         concat({longBlock(8, 1, {0, 0, 1, 40}), longBlock(8, 3, many), longBlock(8, 4, many)}), points, 40, true},
        {"constraints", kDocProduct, "paint.prd", longBlock(8, 1, {0, 0, kMost, 2}), constraints,
         CProductDocument::kMaxConstraints, false},
        {"constraints beyond 16-bit indexes", kDocProduct, "paint.prd",
         concat({longBlock(8, 1, {0, 0, 65536 + 1, 2}), block(0, 9, 0, 0, 4, 0, {})}), constraints,
         CProductDocument::kMaxConstraints, false},
        {"overlay files", kDocTemplate, "lines.tem", longBlock(10, 1, {0, 0, kMost, 0}), overlays,
         CTemplateDocument::kMaxOverlayFiles, false},
        {"result columns", kDocTemplate, "lines.tem", longBlock(10, 1, {0, 0, 0, 0, 0, kMost}), columns,
         CTemplateDocument::kMaxResultColumns, false},
    };
}

TEST_F(CountTest, CountsPastWhatTheFileHoldsAreRefusedAndNeverTakenAsTheyStand)
{
    for (const CountCase& c : cases()) {
        SCOPED_TRACE(c.what);
        const auto path = dir / c.file;
        writeFile(path, c.bytes);
        librarytest::RecordingOwner owner;
        auto opened = make(c.type);
        opened->SetOwner(&owner);
        EXPECT_EQ(opened->Open(path.string(), c.type), c.opens);
        EXPECT_EQ(owner.reports.size(), c.opens ? 0u : 1u);
        if (c.opens) {
            EXPECT_EQ(c.count(*opened), c.answered);
        }
        EXPECT_EQ(readFile(path), c.bytes);

        // The same blocks taken over by a document that does not read them
        // from a file (a profile's own copy of its layout or paint type).
        CSubDocument reader(nullptr);
        qrv::File file(path, qrv::File::Read);
        ASSERT_TRUE(reader.Read(file, c.type));
        auto attached = make(c.type);
        attached->AttachBlocks(reader.GetFirstBlock(), c.type);
        EXPECT_EQ(c.count(*attached), c.answered);
        attached->AttachBlocks(nullptr, c.type);
    }
}

}  // namespace
