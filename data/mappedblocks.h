// Payloads of a block file left in a read-only mapping of the file instead
// of being copied: while a MappedBlockReads lives on a thread, block reads
// from its file on that thread adopt payloads of at least a given size as
// bytes of the mapping. Nothing of them is read until something reads the
// block; a reader that answers from a few small blocks (a thumbnail, the
// columns of a file manager) never touches a long profile's readings.
//
// The mapping stays as long as a block holds bytes of it. A file made
// shorter by another program while it is mapped would fault on reading
// those bytes: a holder checks StillWhole before reading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qrv {

class File;

class MappedBlockReads {
public:
    // Maps `file` (open for reading) whole; without a mapping (an empty
    // file, no memory) reads copy as before.
    MappedBlockReads(File& file, size_t atLeast);
    ~MappedBlockReads();
    MappedBlockReads(const MappedBlockReads&) = delete;
    MappedBlockReads& operator=(const MappedBlockReads&) = delete;

    // The reads of this thread's innermost live object; null without one.
    static const MappedBlockReads* Current();

    // A payload of `length` bytes that starts where `file` stands, adopted
    // from the mapping: the file is left after it. False (the file where it
    // was) for another file, a payload shorter than the size asked for, or
    // one past the mapping's end.
    bool Take(File& file, uint32_t length, std::shared_ptr<const uint8_t>& bytes) const;

    // The length of the file as mapped.
    uint64_t Length() const { return m_length; }

    // Whether `file` (the file mapped, still open) is still at least as long
    // as when it was mapped, so that reading mapped bytes cannot fault.
    static bool StillWhole(const File& file, uint64_t mappedLength);

private:
    const File& m_file;
    size_t m_atLeast;
    uint64_t m_length = 0;
    std::shared_ptr<const uint8_t> m_base;
    const MappedBlockReads* m_outer;
};

}  // namespace qrv
