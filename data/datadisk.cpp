#include "data/datadisk.h"

#include "data/mappedblocks.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "platform/text/cp1252.h"
#include "platform/text/textutil.h"
#include "settings/settings.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void wr16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void wr32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The message of a failed block write (its text is in the language tables).
constexpr int kFileWriteFailedId = 55000;

}  // namespace

void ReportBlockWriteError(int osError, const std::string& path)
{
#ifdef QRV_READER_BUILD
    // The reader never writes and never shows a message.
    (void)osError;
    (void)path;
#else
    // The file's name and the system's reason (a full disk, a quota, a lost
    // network share), not a bare error number.
    std::string text = qrv::LoadResourceString(kFileWriteFailedId);
    if (text.empty())
        text = "%1 could not be written: %2.";
    qrv::Ui().MessageBox(qrv::FillPlaceholders(text, {path, std::strerror(osError)}), "CDataDisk - Write", qrv::MB_OK);
#endif
}

CDataDisk::CDataDisk(const uint8_t h[kHeaderSize])
    : m_length(rd32(h)), m_tag(int16_t(rd16(h + 4))), m_index(int16_t(rd16(h + 6))), m_reserved(rd32(h + 8)),
      m_sizeHigh(rd16(h + 12)), m_kind(rd16(h + 14)), m_sizeLow(rd16(h + 16))
{
}

CDataDisk::CDataDisk(int16_t tag, int16_t index, uint16_t kind, int32_t declaredSize)
    : m_tag(tag), m_index(index), m_sizeHigh(uint16_t(uint32_t(declaredSize) >> 16)), m_kind(kind),
      m_sizeLow(uint16_t(declaredSize))
{
}

CDataDisk::CDataDisk(const CDataDisk& o)
    : m_length(o.m_length), m_tag(o.m_tag), m_index(o.m_index), m_reserved(o.m_reserved), m_sizeHigh(o.m_sizeHigh),
      m_kind(o.m_kind), m_sizeLow(o.m_sizeLow), m_refused(o.m_refused), m_payload(o.m_payload), m_adopted(o.m_adopted)
{
}

void CDataDisk::HeaderImage(uint8_t h[kHeaderSize]) const
{
    wr32(h, m_length);
    wr16(h + 4, uint16_t(m_tag));
    wr16(h + 6, uint16_t(m_index));
    wr32(h + 8, m_reserved);
    wr16(h + 12, m_sizeHigh);
    wr16(h + 14, m_kind);
    wr16(h + 16, m_sizeLow);
}

bool CDataDisk::Read(qrv::File& file, uint64_t fileLength)
{
    if (m_length == 0)
        return true;
    m_stamp = NewStamp();
    const uint64_t pos = file.position();
    const uint64_t left = fileLength > pos ? fileLength - pos : 0;
    if (uint64_t(m_length) > left) {
        m_refused = true;
        m_length = 0;
        return false;
    }
    m_adopted.reset();
    m_payload = std::vector<uint8_t>();
    // A reader that maps the file takes large payloads from the mapping.
    if (const qrv::MappedBlockReads* mapped = qrv::MappedBlockReads::Current(); mapped && mapped->Take(file, m_length, m_adopted))
        return true;
    // Read into memory that is not cleared first (most of a profile's bytes
    // are its readings, read once): the block keeps it as bytes of its own
    // that a later change copies first.
    std::shared_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[m_length]);
    if (!bytes || file.read(bytes.get(), m_length) != m_length) {
        m_refused = true;
        m_length = 0;
        return false;
    }
    m_adopted = std::shared_ptr<const uint8_t>(bytes, bytes.get());
    return true;
}

bool CDataDisk::Write(qrv::File& file) const
{
    uint8_t h[kHeaderSize];
    HeaderImage(h);
    try {
        file.write(h, kHeaderSize);
        if (m_length > 0)
            file.write(payload(), m_length);
    } catch (const qrv::FileError& e) {
        ReportBlockWriteError(e.osError(), file.displayPath().string());
        return false;
    }
    return true;
}

uint64_t CDataDisk::NewStamp()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CDataDisk::changed()
{
    m_stamp = NewStamp();
    if (m_owner)
        m_owner->BlockChanged();
}

bool CDataDisk::GetString(std::string& text) const
{
    if (m_kind != KindString)
        return false;
    if (m_length == 0) {
        text.clear();
        return true;
    }
    const auto* p = reinterpret_cast<const char*>(payload());
    const size_t n = strnlen(p, m_length);
    text = qrv::cp1252ToUtf8(std::string_view(p, n));
    return true;
}

bool CDataDisk::SetString(const std::string& text)
{
    if (m_kind != KindString)
        return false;
    std::string bytes = qrv::utf8ToCp1252(text);
    // An embedded 0 would end the string on reading; keep what comes before it.
    bytes.resize(strnlen(bytes.c_str(), bytes.size()));
    m_adopted.reset();
    m_payload.assign(bytes.begin(), bytes.end());
    m_payload.push_back(0);
    m_payload.push_back(0);
    m_length = uint32_t(m_payload.size());
    changed();
    return true;
}

template <typename T>
bool CDataDisk::getElement(T& value, int n, uint16_t kind) const
{
    if (m_length == 0) {
        value = 0;
        return false;
    }
    if (!kindIs(kind))
        return false;
    const uint32_t count = m_length / sizeof(T);
    if (n < 0 || uint32_t(n) >= count) {
        value = 0;
        return true;
    }
    std::memcpy(&value, payload() + size_t(n) * sizeof(T), sizeof(T));  // little-endian host
    return true;
}

template <typename T>
bool CDataDisk::setElement(T value, int n, uint16_t kind)
{
    if (!kindIs(kind) || n < 0)
        return false;
    ownPayload();
    const size_t need = (size_t(n) + 1) * sizeof(T);
    if (m_length == 0 || size_t(n) >= m_length / sizeof(T)) {
        // Grow to n + 1 elements: old bytes in front, zeros after.
        m_payload.resize(m_length);
        m_payload.resize(need, 0);
        m_length = uint32_t(need);
    }
    std::memcpy(m_payload.data() + size_t(n) * sizeof(T), &value, sizeof(T));
    changed();
    return true;
}

bool CDataDisk::GetShort(int16_t& value, int n) const { return getElement(value, n, KindShort); }
bool CDataDisk::SetShort(int16_t value, int n) { return setElement(value, n, KindShort); }
bool CDataDisk::GetLong(int32_t& value, int n) const { return getElement(value, n, KindLong); }
bool CDataDisk::SetLong(int32_t value, int n) { return setElement(value, n, KindLong); }

int CDataDisk::GetElementCount() const
{
    if (kindIs(KindShort))
        return int(m_length / 2);
    if (kindIs(KindLong))
        return int(m_length / 4);
    return 0;
}

bool CDataDisk::AppendLongs(const int32_t* values, size_t count)
{
    if (!kindIs(KindLong))
        return false;
    ownPayload();
    const size_t keep = m_length / 4 * 4;  // an odd tail is dropped, as a set element would
    m_payload.resize(keep);
    const size_t at = m_payload.size();
    m_payload.resize(at + count * 4);
    std::memcpy(m_payload.data() + at, values, count * 4);
    m_length = uint32_t(m_payload.size());
    changed();
    return true;
}

bool CDataDisk::GetStruct(void* destination, int size, bool shorterAllowed) const
{
    if (m_length == 0 || !kindIs(KindStruct) || size < 0)
        return false;
    const int32_t declared = GetDeclaredSize();
    if (!(size == declared || (shorterAllowed && size < declared)))
        return false;
    const size_t n = std::min<size_t>(size_t(size), m_length);
    std::memcpy(destination, payload(), n);
    return true;
}

bool CDataDisk::SetStruct(const void* source, int size)
{
    if (!kindIs(KindStruct) || size < 0)
        return false;
    const auto* p = static_cast<const uint8_t*>(source);
    m_payload.assign(p, p + size);
    m_adopted.reset();
    m_length = uint32_t(size);
    m_sizeHigh = uint16_t(uint32_t(size) >> 16);
    m_sizeLow = uint16_t(size);
    changed();
    return true;
}

bool CDataDisk::AdoptStruct(std::shared_ptr<const uint8_t> bytes, int size)
{
    if (!kindIs(KindStruct) || size < 0 || (size > 0 && !bytes))
        return false;
    m_payload = std::vector<uint8_t>();
    m_adopted = size > 0 ? std::move(bytes) : nullptr;
    m_length = uint32_t(size);
    m_sizeHigh = uint16_t(uint32_t(size) >> 16);
    m_sizeLow = uint16_t(size);
    changed();
    return true;
}

void CDataDisk::ownPayload()
{
    if (!m_adopted)
        return;
    m_payload.assign(m_adopted.get(), m_adopted.get() + m_length);
    m_adopted.reset();
}

void CDataDisk::TakeOver(const CDataDisk& o)
{
    if (&o == this)
        return;
    m_length = o.m_length;
    m_tag = o.m_tag;
    m_index = o.m_index;
    m_reserved = o.m_reserved;
    m_sizeHigh = o.m_sizeHigh;
    m_kind = o.m_kind;
    m_sizeLow = o.m_sizeLow;
    m_refused = o.m_refused;
    m_payload = o.m_payload;
    m_adopted = o.m_adopted;
    changed();
}
