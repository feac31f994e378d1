// Arbitrary bytes as library document files: the fixed-size records (result
// columns, constraints) and the per-probe arrays must be read without going
// past a payload or allocating by a size the file claims.
#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/templatedocument.h"
#include "tests/support/fuzzfile.h"

#include <cstdio>
#include <string>
#include <unistd.h>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = fuzzfile::writeInput("in.tem", data, size);
    CSubDocument blocks;  // no links are followed: the blocks are looked at in place
    if (!blocks.Open(in, 0) || !blocks.GetFirstBlock())
        return 0;

    CTemplateDocument tem;
    tem.AttachBlocks(blocks.GetFirstBlock(), kDocTemplate);
    for (CDataDisk* b = blocks.FindBlock(14, -1); b; b = blocks.FindNextBlock(14, -1, b)) {
        CResultColumn column;
        std::string title;
        tem.GetResultColumnTitle(0, b->GetIndex(), column, title, 0, 1);
    }
    std::string text;
    tem.GetOverlayFile(0, 0, text);
    tem.GetInfoText(2, text);

    CProductDocument paint;
    paint.AttachBlocks(blocks.GetFirstBlock(), kDocProduct);
    for (CDataDisk* b = blocks.FindBlock(9, -1); b; b = blocks.FindNextBlock(9, -1, b)) {
        CConstraintRecord record;
        std::string name;
        paint.GetConstraint(b->GetIndex(), record, name);
    }
    paint.GetValue(3);

    CProbeDocument probe;
    probe.AttachBlocks(blocks.GetFirstBlock(), kDocProbe);
    for (int p = 0; p < 4; ++p) {
        probe.GetProbeLag(p);
        probe.GetProbeName(p, text);
    }
    return 0;
}
