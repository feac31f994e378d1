// Arbitrary bytes as a file given to the profile reader: the read must stop
// cleanly at any damage, allocate no more than the file holds, and every
// method must answer within the profile's probes and samples. The preview
// decoder also gets the bytes as a bitmap file image of its own.
#include "data/previewbitmap.h"
#include "platform/com/server.h"
#include "shell/reader/datafile.h"
#include "tests/support/fuzzfile.h"

#include <algorithm>

QRV_COM_MODULE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qrv;
    namespace s = qrv::shell;
    com::Bitmap direct;
    DecodeBitmapFileImage(data, size, direct);

    const std::string in = fuzzfile::writeInput("in.qrv", data, size);
    auto reader = com::makeObject<s::CZLM_DataFile>();
    const com::BStr path = in;
    int32_t error = -1;
    reader->intFileRead(&path, &error);
    com::Variant v;
    int32_t probes = 0, samples = 0;
    for (int t = 0; t <= 17; ++t) {
        reader->get_varProfileAttribute(s::ZLM_ProfileAttributeType(t), &v);
        if (t == s::ZLM_NUMBER_OF_PROBES)
            v.toInt32(probes);
        if (t == s::ZLM_NUMBER_OF_READINGS)
            v.toInt32(samples);
        if (const int32_t* handle = v.asI4(); handle && t >= 14)
            com::DeleteBitmapHandle(*handle);
    }
    com::BStr text;
    for (int link = -1; link <= 3; ++link)
        for (int format = 0; format <= 1; ++format)
            reader->strGetLinkedFileName(s::ZLM_FileLinks(link), s::ZLM_FormatType(format), &text);
    for (int32_t p = -1; p <= std::min(probes, 8); ++p) {
        com::VARIANT_BOOL flag = 0;
        int32_t colour = 0;
        reader->get_bIsAirProbe(p, &flag);
        reader->get_bProbeEnabled(p, &flag);
        reader->get_strProbeName(p, &text);
        reader->get_lProbeColor(p, &colour);
        reader->put_strProbeName(p, "x");
        reader->put_lProbeColor(p, 0x123456);
        reader->ProbeData(p, &v);
    }
    // The whole table only while it stays small.
    if (int64_t(std::max(probes, 0) + 1) * (int64_t(std::max(samples, 0)) + 2) < 200000)
        reader->AllProbeData(&v);
    return 0;
}
