// Arbitrary bytes as a profile file: opening must stop cleanly at any damage
// and allocate no more than the file's readings call for; the sample reader
// and the merged table must stay inside their rows; a save under another
// name must work on whatever was read.
#include "data/profiledocument.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "platform/file/file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
struct Silent : qrv::UiServices {
    int MessageBox(const std::string&, const std::string&, unsigned) override { return qrv::IDOK; }
};

std::string scratch(const char* tag)
{
    static const std::string base = [] {
        char pattern[] = "/tmp/qrvprofilefuzz.XXXXXX";
        const char* d = mkdtemp(pattern);
        return std::string(d ? d : "/tmp");
    }();
    return base + "/" + tag;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Silent silent;
    qrv::SetUiServices(&silent);
    const std::string in = scratch("in.qrv"), out = scratch("out.qrv");
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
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
