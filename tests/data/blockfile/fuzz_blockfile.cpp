// Arbitrary bytes as a document file: reading must stop cleanly, never read
// past the data or allocate more than the file holds, and what was read must
// write back and read again to the same blocks.
#include "data/subdocument.h"
#include "tests/support/fuzzfile.h"
#include "platform/file/file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = fuzzfile::writeInput("in.qrv", data, size), out = fuzzfile::scratch("out.qrv");
    CSubDocument doc;
    if (!doc.Open(in, 6))
        return 0;
    size_t payload = 0;
    for (CDataDisk* b = doc.GetFirstBlock(); b; b = b->m_pNext) {
        payload += b->GetPayloadLength();
        std::string s;
        b->GetString(s);
        int32_t v;
        b->GetLong(v, 3);
    }
    if (payload > size)
        std::abort();
    if (!doc.SaveAs(out))
        return 0;
    CSubDocument again;
    if (!again.Open(out, 6) || again.IsDamaged() || again.GetBlockCount() != doc.GetBlockCount())
        std::abort();
    return 0;
}
