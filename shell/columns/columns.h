// The detail columns of profile files: serial number with batch, download
// time and start of the run of their own, and the values of the standard
// comments and author columns. A profile is read once for all its columns:
// the two files read last are kept.
#pragma once

#include "platform/com/variant.h"
#include "shell/reader/zlm_datafile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

namespace qrv::shell {

struct ColumnInfo {
    enum Format { Own, Summary };
    Format format;
    uint32_t propertyId;
    const char* title;        // null: the file manager's own column
    const char* description;  // null likewise
    uint16_t type;            // what the file manager is told (VT_LPSTR 30, VT_DATE)
    bool rightAligned;
    int width;                // characters
    uint32_t stateFlags;
};

// The five columns, index 0 to 4.
const std::array<ColumnInfo, 5>& ProfileColumns();

// The file as the file manager describes it.
struct ColumnFile {
    std::string path;
    uint32_t attributes = 0;  // 0x10 directory, 0x1000 offline
};

class CProfileColumns {
public:
    // Reads a file for its columns: fills the entry, false when the file
    // cannot be read (nothing is kept then). The default asks the reader.
    struct Entry {
        std::string path;
        com::Variant downloaded, startRun;  // VT_DATE
        com::Variant notes;                 // VT_BSTR or empty
        com::Variant author;                // as the reader gave it
        com::Variant serial;                // "serial-batch" or empty
    };
    using ReadFunction = std::function<bool(const std::string& path, Entry& entry)>;

    CProfileColumns();
    explicit CProfileColumns(ReadFunction read) : m_read(std::move(read)) {}

    // S_FALSE for an index above 4.
    HRESULT GetColumnInfo(uint32_t index, ColumnInfo& info) const;
    // S_FALSE for another column or file; S_OK with value empty when the
    // file cannot be read.
    HRESULT GetItemData(ColumnInfo::Format format, uint32_t propertyId, const ColumnFile& file, com::Variant& value);

    // Reading through the profile reader.
    static bool ReadWithReader(const std::string& path, Entry& entry);
    // The entry from a reader that has read the file.
    static void FillEntry(IZLM_DataFile& reader, Entry& entry);
    size_t CachedEntries() const { return m_cache.size(); }

private:
    ReadFunction m_read;
    std::list<Entry> m_cache;  // newest first, at most two
};

}  // namespace qrv::shell
