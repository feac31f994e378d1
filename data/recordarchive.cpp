#include "data/recordarchive.h"

#include "platform/text/cp1252.h"

#include <algorithm>
#include <cstring>

namespace qrv {

CArchive::CArchive() : m_storing(true)
{
    m_image.reserve(1024);
}

CArchive::CArchive(const uint8_t* bytes, size_t length)
    : m_storing(false), m_bytes(bytes), m_length(bytes ? length : 0)
{
}

CArchive::CArchive(const uint8_t* bytes, size_t length, std::shared_ptr<const void> keep)
    : m_storing(false), m_bytes(bytes), m_length(bytes ? length : 0), m_keep(std::move(keep))
{
}

void CArchive::WriteInt16(uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    WriteBytes(b, 2);
}

void CArchive::WriteInt32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBytes(b, 4);
}

void CArchive::WriteInt64(uint64_t v)
{
    WriteInt32(uint32_t(v));
    WriteInt32(uint32_t(v >> 32));
}

void CArchive::WriteDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteInt64(bits);
}

void CArchive::WriteBytes(const void* data, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // Whole kilobytes, at least doubling, so building a large image stays linear.
    const size_t needed = m_image.size() + count;
    if (needed > m_image.capacity())
        m_image.reserve(std::max((needed + 1023) / 1024 * 1024, m_image.capacity() * 2));
    m_image.insert(m_image.end(), p, p + count);
}

void CArchive::WriteCount(size_t count)
{
    if (count < 0xFFFF) {
        WriteInt16(uint16_t(count));
    } else {
        WriteInt16(0xFFFF);
        WriteInt32(uint32_t(count));
    }
}

void CArchive::WriteString(const std::string& text)
{
    const std::string bytes = utf8ToCp1252(text);
    const size_t n = bytes.size();
    if (n < 255) {
        const uint8_t b = uint8_t(n);
        WriteBytes(&b, 1);
    } else if (n < 0xFFFE) {
        const uint8_t b = 0xFF;
        WriteBytes(&b, 1);
        WriteInt16(uint16_t(n));
    } else {
        const uint8_t b = 0xFF;
        WriteBytes(&b, 1);
        WriteInt16(0xFFFF);
        WriteInt32(uint32_t(n));
    }
    WriteBytes(bytes.data(), n);
}

void CArchive::need(size_t count) const
{
    if (count > m_length - m_pos)
        throw CArchiveException(CArchiveException::EndOfFile, "archive image ends early");
}

void CArchive::ReadBytes(void* data, size_t count)
{
    need(count);
    if (count)
        std::memcpy(data, m_bytes + m_pos, count);
    m_pos += count;
}

uint16_t CArchive::ReadUInt16()
{
    uint8_t b[2];
    ReadBytes(b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

uint32_t CArchive::ReadUInt32()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint64_t CArchive::ReadUInt64()
{
    const uint64_t lo = ReadUInt32();
    const uint64_t hi = ReadUInt32();
    return lo | (hi << 32);
}

double CArchive::ReadDouble()
{
    const uint64_t bits = ReadUInt64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

const uint8_t* CArchive::BorrowByteRun(size_t count)
{
    if (count > Remaining())
        throw CArchiveException(CArchiveException::BadLength, "length beyond the end of the archive image");
    const uint8_t* run = m_bytes + m_pos;
    m_pos += count;
    return run;
}

std::vector<uint8_t> CArchive::ReadByteRun(size_t count)
{
    if (count > Remaining())
        throw CArchiveException(CArchiveException::BadLength, "length beyond the end of the archive image");
    std::vector<uint8_t> run(m_bytes + m_pos, m_bytes + m_pos + count);
    m_pos += count;
    return run;
}

size_t CArchive::ReadCount()
{
    const uint16_t small = ReadUInt16();
    if (small != 0xFFFF)
        return small;
    return ReadUInt32();
}

std::string CArchive::ReadString()
{
    uint8_t first;
    ReadBytes(&first, 1);
    size_t n = first;
    if (first == 0xFF) {
        n = ReadUInt16();
        if (n == 0xFFFE)  // never written: no valid length form uses it
            throw CArchiveException(CArchiveException::BadLength, "bad string length in the archive image");
        if (n == 0xFFFF)
            n = ReadUInt32();
    }
    const std::vector<uint8_t> bytes = ReadByteRun(n);
    return cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace qrv
