// Arbitrary bytes as a profile file: opening must stop cleanly at any damage
// and allocate no more than the file's readings call for; the sample reader
// and the merged table must stay inside their rows; a save under another
// name must work on whatever was read.
#include "data/profiledocument.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "tests/support/fuzzfile.h"
#include "platform/file/file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = fuzzfile::writeInput("in.qrv", data, size), out = fuzzfile::scratch("out.qrv");
    CProfileDocument doc;
    if (!doc.Open(in, kDocProfile))
        return 0;
    {
        CSampleReader reader(doc);
        reader.PrepareRows();
        int32_t r = 0;
        int rows = 0;
        for (bool more = reader.FirstRow(r); more && rows < 100000; more = reader.NextRow(r), ++rows)
            for (int p = 0; p < doc.GetProbeCount(); ++p)
                reader.GetReadingAt(r, p);
        std::string text;
        doc.FormatSampleTime(0, 1, 2, text);
        doc.GetRowCount();
    }
    doc.SaveAs(out);
    return 0;
}
