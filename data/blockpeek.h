// Values looked up without creating a missing block: what a document reads
// to fill its caches when a file is opened, so that an unchanged file is
// written back byte for byte.
#pragma once

#include "data/subdocument.h"

#include <cstdint>
#include <string>

namespace qrv {

inline std::string PeekString(const CSubDocument& doc, int tag, int index)
{
    std::string text;
    if (const CDataDisk* b = doc.FindBlock(tag, index))
        b->GetString(text);
    return text;
}

inline int32_t PeekLong(const CSubDocument& doc, int tag, int index, int n)
{
    int32_t v = 0;
    if (const CDataDisk* b = doc.FindBlock(tag, index))
        b->GetLong(v, n);
    return v;
}

inline int16_t PeekShort(const CSubDocument& doc, int tag, int index, int n)
{
    int16_t v = 0;
    if (const CDataDisk* b = doc.FindBlock(tag, index))
        b->GetShort(v, n);
    return v;
}

}  // namespace qrv
