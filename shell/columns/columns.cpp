/*
 * Supplies a file manager with column descriptions and per-file values. GetItemData rejects
 * foreign columns and unsuitable files before opening anything, then looks in a small cache and
 * calls the read function on a miss. The default function opens the profile and lets FillEntry
 * convert the reader's answers. The cache has no lock, so calls on one object must not overlap.
 */
#include "shell/columns/columns.h"

#include "shell/client/readerclient.h"

#include <algorithm>
#include <cctype>

namespace qrv::shell {

namespace {

constexpr uint16_t VT_LPSTR = 30;
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kOffline = 0x1000;
constexpr uint32_t kPidComments = 6;
constexpr uint32_t kPidAuthor = 4;

bool sameText(const std::string& a, const std::string& b)
{
    // Sizes are compared first because std::equal reads as many characters from b as a has. The
    // unsigned char parameters keep tolower within its valid range.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool isProfileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "/runs.qrv/notes" has no extension,
    // while "/runs/a.QRV" qualifies.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    return sameText(path.substr(dot), ".qrv");
}

}  // namespace

// Position in the table is the column index that GetColumnInfo accepts.
const std::array<ColumnInfo, 5>& ProfileColumns()
{
    static const std::array<ColumnInfo, 5> columns = {{
        {ColumnInfo::Own, 0, "Serial#", "Serial number of the datafile", VT_LPSTR, false, 32, 0x21},
        {ColumnInfo::Own, 1, "Downloaded", "Downloaded", com::VT_DATE, true, 16, 0x23},
        {ColumnInfo::Own, 2, "Start Run", "When the run was started", com::VT_DATE, true, 16, 0x23},
        {ColumnInfo::Summary, kPidComments, nullptr, nullptr, VT_LPSTR, false, 32, 0x21},
        {ColumnInfo::Summary, kPidAuthor, nullptr, nullptr, VT_LPSTR, false, 32, 0x21},
    }};
    return columns;
}

CProfileColumns::CProfileColumns() : m_read(&CProfileColumns::ReadWithReader) {}

HRESULT CProfileColumns::GetColumnInfo(uint32_t index, ColumnInfo& info) const
{
    // S_FALSE leaves info untouched and lets a caller count up from 0 until the columns end.
    if (index >= ProfileColumns().size())
        return S_FALSE;
    info = ProfileColumns()[index];
    return S_OK;
}

bool CProfileColumns::ReadWithReader(const std::string& path, Entry& entry)
{
    com::ComPtr<IZLM_DataFile> reader;
    int32_t error = -1;
    // Both results matter: the call can return S_OK while error reports that the file was not
    // read.
    if (OpenProfile(path, reader, error) != S_OK || error != 0)
        return false;
    entry.path = path;
    FillEntry(*reader, entry);
    return true;
}

void CProfileColumns::FillEntry(IZLM_DataFile& reader, Entry& entry)
{
    com::Variant v;
    reader.get_varProfileAttribute(ZLM_USER_NOTES, &v);
    // Notes of another type are dropped, whereas the author below is stored in whatever form the
    // reader gives.
    if (v.asBstr())
        entry.notes = v;
    reader.get_varProfileAttribute(ZLM_OPERATOR_NAME, &entry.author);
    std::string serial, batch;
    // Both parts are required: "1234" and "7" give "1234-7", and if either is missing the serial
    // stays empty.
    if (AttributeText(reader, ZLM_LOGGER_SERIAL_ID, serial) && AttributeText(reader, ZLM_LOGGER_BATCH_ID, batch))
        entry.serial = com::Variant::bstr(serial + "-" + batch);
    double date = 0;
    if (AttributeDate(reader, ZLM_DOWNLOAD_DATE_TIME, date))
        entry.downloaded = com::Variant::date(date);
    if (AttributeDate(reader, ZLM_START_RUN_DATE_TIME, date))
        entry.startRun = com::Variant::date(date);
}

HRESULT CProfileColumns::GetItemData(ColumnInfo::Format format, uint32_t propertyId, const ColumnFile& file,
                                     com::Variant& value)
{
    // Property 3 is accepted although no column uses it; it yields S_OK with an empty value.
    const bool own = format == ColumnInfo::Own && propertyId <= 3;
    const bool summary = format == ColumnInfo::Summary && (propertyId == kPidComments || propertyId == kPidAuthor);
    if (!own && !summary)
        return S_FALSE;
    // Offline files are refused before any read, since opening one could fetch it back from
    // storage.
    if ((file.attributes & (kDirectory | kOffline)) != 0 || !isProfileName(file.path))
        return S_FALSE;
    // A hit does not move the entry forward, so eviction follows reading order: after reading A
    // and B and reusing A, reading C still drops A.
    auto it = std::find_if(m_cache.begin(), m_cache.end(), [&](const Entry& e) { return sameText(e.path, file.path); });
    if (it == m_cache.end()) {
        Entry entry;
        if (!m_read || !m_read(file.path, entry))
            return S_OK;  // failures are not kept: the next request reads again
        // Set here as well, so lookups work even when a supplied read function leaves the path
        // empty.
        entry.path = file.path;
        // Trimming to one entry before the insertion keeps the total at two.
        while (m_cache.size() > 1)
            m_cache.pop_back();
        m_cache.push_front(std::move(entry));
        it = m_cache.begin();
    }
    value.clear();
    const Entry& e = *it;
    if (own) {
        switch (propertyId) {
        case 0: value = e.serial; break;
        case 1: value = e.downloaded; break;
        case 2: value = e.startRun; break;
        default: break;  // property 3: no value
        }
    } else if (propertyId == kPidAuthor) {
        value = e.author;
    } else {
        std::string notes;
        if (const com::BStr* s = e.notes.asBstr())
            notes = std::string(com::bstrText(*s));
        // Line breaks become spaces so that notes fit a single-line cell; a CR LF pair leaves two
        // spaces. Missing notes give an empty string, not an empty variant.
        std::replace(notes.begin(), notes.end(), '\r', ' ');
        std::replace(notes.begin(), notes.end(), '\n', ' ');
        value = com::Variant::bstr(notes);
    }
    return S_OK;
}

}  // namespace qrv::shell
