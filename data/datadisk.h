// One block of a document file: an 18-byte little-endian header (payload
// length, tag, index, a reserved word, the declared size split around the
// payload kind) followed by the payload. A block read from a file keeps its
// header exactly as read, unknown kinds and the top bit of the kind word
// included, so a file we did not change is written back byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrv {
class File;
}

// Told when a block's content changes; the document holding the block.
class IBlockOwner {
public:
    virtual void BlockChanged() = 0;

protected:
    ~IBlockOwner() = default;
};

// Shows the message of a failed block write: the file and the system's reason.
void ReportBlockWriteError(int osError, const std::string& path);

class CDataDisk {
public:
    enum Kind : uint16_t { KindString = 1, KindShort = 3, KindStruct = 4, KindLong = 5 };
    static constexpr size_t kHeaderSize = 18;

    // A block from an 18-byte header image, without payload.
    explicit CDataDisk(const uint8_t header[kHeaderSize]);
    // A new block with no payload and the reserved word 0.
    CDataDisk(int16_t tag, int16_t index, uint16_t kind, int32_t declaredSize);
    // Copies the header and the payload; the copy is in no list.
    CDataDisk(const CDataDisk& other);
    CDataDisk& operator=(const CDataDisk&) = delete;

    // Reads the payload; the file stands after this block's header. A payload
    // longer than what is left of the file is refused: nothing is read and the
    // block keeps no payload (its payload length becomes 0, so writing it back
    // cannot claim bytes that are not there).
    bool Read(qrv::File& file, uint64_t fileLength);
    // Writes header and payload; a failure shows its message and gives false.
    bool Write(qrv::File& file) const;

    // Kind 1 only. Text is UTF-8 here and code page 1252 in the file.
    bool GetString(std::string& text) const;
    bool SetString(const std::string& text);
    // Kind 3 (bits 0-14 of the kind word).
    bool GetShort(int16_t& value, int n) const;
    bool SetShort(int16_t value, int n);
    // Kind 5 (bits 0-14).
    bool GetLong(int32_t& value, int n) const;
    bool SetLong(int32_t value, int n);
    // Kind 4 (bits 0-14).
    bool GetStruct(void* destination, int size, bool shorterAllowed) const;
    bool SetStruct(const void* source, int size);
    // The same as SetStruct with `size` bytes at `bytes`, which the block
    // keeps as they are instead of copying them: memory that nothing changes
    // any more (several blocks may share one allocation). A later change of
    // the block gives it bytes of its own first.
    bool AdoptStruct(std::shared_ptr<const uint8_t> bytes, int size);
    int32_t GetDeclaredSize() const { return int32_t((uint32_t(m_sizeHigh) << 16) | m_sizeLow); }

    int16_t GetTag() const { return m_tag; }
    int16_t GetIndex() const { return m_index; }
    uint16_t GetKind() const { return m_kind; }
    uint32_t GetReserved() const { return m_reserved; }
    uint32_t GetPayloadLength() const { return m_length; }
    const uint8_t* GetPayload() const
    {
        return m_adopted ? m_adopted.get() : m_payload.empty() ? nullptr : m_payload.data();
    }
    bool WasRefused() const { return m_refused; }
    // The payload's memory when the block holds it read only (read from a
    // file or adopted): holding it keeps these bytes alive, whatever later
    // happens to the block. Null when the block's bytes are its own.
    const std::shared_ptr<const uint8_t>& GetSharedPayload() const { return m_adopted; }

    // Element count of an array block (payload length / element width).
    int GetElementCount() const;
    // Appends elements to an int32 or int16 block in one step (kind checked).
    bool AppendLongs(const int32_t* values, size_t count);

    // Takes over another block's header and a copy of its payload; the link
    // and the owner stay.
    void TakeOver(const CDataDisk& other);

    void SetOwner(IBlockOwner* owner) { m_owner = owner; }
    CDataDisk* m_pNext = nullptr;  // next block of the owning list

    void HeaderImage(uint8_t out[kHeaderSize]) const;

    // A number no other state of any block has had in this program: a block
    // gets a new one when it is made and with every change of its header or
    // payload (all of which go through the methods above). Two equal stamps
    // are the same bytes, so a cache can tell an unchanged block without
    // reading its payload.
    uint64_t Stamp() const { return m_stamp; }
    // A number of the same series for state kept beside the blocks.
    static uint64_t NewStamp();

private:
    template <typename T>
    bool getElement(T& value, int n, uint16_t kind) const;
    template <typename T>
    bool setElement(T value, int n, uint16_t kind);
    void changed();
    bool kindIs(uint16_t kind) const { return (m_kind & 0x7FFF) == kind; }
    // The payload's bytes: the block's own or the adopted ones.
    const uint8_t* payload() const { return m_adopted ? m_adopted.get() : m_payload.data(); }
    // Adopted bytes copied into the block's own, before a change that keeps some of them.
    void ownPayload();

    uint32_t m_length = 0;
    int16_t m_tag = 0;
    int16_t m_index = 0;
    uint32_t m_reserved = 0;
    uint16_t m_sizeHigh = 0;
    uint16_t m_kind = 0;
    uint16_t m_sizeLow = 0;
    bool m_refused = false;
    std::vector<uint8_t> m_payload;
    // Adopted bytes (m_length of them), read only; m_payload is then empty.
    std::shared_ptr<const uint8_t> m_adopted;
    IBlockOwner* m_owner = nullptr;
    uint64_t m_stamp = NewStamp();
};
