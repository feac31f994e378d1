// The archive that small records of a document are serialised through: a
// growing byte image when storing, a bounded view of an image when loading.
// Little-endian integers and doubles; strings are code page 1252 bytes behind
// a length in one byte (below 255), 0xFF + uint16 (below 0xFFFE) or
// 0xFF 0xFFFF + uint32; list counts are a uint16 (below 0xFFFF) or 0xFFFF +
// uint32. Loading never reads past the end of the image: a read that would
// throws CArchiveException, and no length read from the image is trusted
// before it is checked against what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qrv {

class CArchiveException : public std::runtime_error {
public:
    enum Cause { EndOfFile, BadLength };
    CArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

class CArchive {
public:
    // A storing archive that builds an image.
    CArchive();
    // A loading archive over bytes the caller keeps alive.
    CArchive(const uint8_t* bytes, size_t length);
    // A loading archive over bytes that `keep` holds and nothing changes any
    // more: records may keep runs of them without a copy (BorrowByteRun).
    CArchive(const uint8_t* bytes, size_t length, std::shared_ptr<const void> keep);

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }

    // Storing.
    void WriteInt16(uint16_t v);
    void WriteInt32(uint32_t v);
    void WriteInt64(uint64_t v);
    void WriteDouble(double v);
    void WriteBytes(const void* data, size_t count);
    void WriteCount(size_t count);
    // UTF-8 text, stored as code page 1252.
    void WriteString(const std::string& text);
    const std::vector<uint8_t>& image() const { return m_image; }
    std::vector<uint8_t> TakeImage() { return std::move(m_image); }

    // Loading (throw CArchiveException at the end of the image).
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    int32_t ReadInt32() { return int32_t(ReadUInt32()); }
    uint64_t ReadUInt64();
    double ReadDouble();
    void ReadBytes(void* data, size_t count);
    // A byte run of a length read from the image, checked against the rest first.
    std::vector<uint8_t> ReadByteRun(size_t count);
    // The same run where it lies in the image, checked the same way; the
    // bytes live as long as what Keep() holds.
    const uint8_t* BorrowByteRun(size_t count);
    // What holds the image's bytes; null when the caller keeps them.
    const std::shared_ptr<const void>& Keep() const { return m_keep; }
    size_t ReadCount();
    std::string ReadString();  // to UTF-8
    size_t Remaining() const { return m_length - m_pos; }
    bool AtEnd() const { return m_pos >= m_length; }
    size_t Position() const { return m_pos; }

private:
    void need(size_t count) const;

    bool m_storing;
    std::vector<uint8_t> m_image;
    const uint8_t* m_bytes = nullptr;
    size_t m_length = 0;
    size_t m_pos = 0;
    std::shared_ptr<const void> m_keep;
};

}  // namespace qrv
