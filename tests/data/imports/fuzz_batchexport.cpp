// Batch export files of any content: the parser never reads outside the
// text and never sizes anything beyond what the text could fill.
#include "data/batchexport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qrv::BatchExportRecord record;
    qrv::ParseBatchExport(std::string_view(reinterpret_cast<const char*>(data), size), record);
    if (record.rows.size() > size_t(record.sampleCount) || size_t(record.sampleCount) > size ||
        record.limits.size() > size)
        __builtin_trap();
    for (const auto& l : record.limits)
        (void)qrv::RawToTemperatureWord(l.raw);
    return 0;
}
