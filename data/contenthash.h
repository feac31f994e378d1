// A fingerprint of bytes for caches that must notice any change of what they
// were made from, whatever road changed it: the content itself rather than a
// change counter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrv {

// Sixteen independent 32-bit lanes, each folding in one word of every 64
// bytes with an exclusive or, a multiplication by an odd constant and a
// rotation (each step a one-to-one map, so a change of any word changes its
// lane, and the order of the words counts); what is left over 64 bytes goes
// eight bytes at a time through a 64-bit lane of the same kind. The lanes run
// side by side in vector registers: one pass at about the speed memory gives
// the bytes.
class ContentHash {
public:
    void Add(const void* data, size_t size);
    void AddNumber(uint64_t value) { Add(&value, sizeof value); }
    uint64_t Value() const;

private:
    uint32_t m_lane[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint64_t m_rest = 17;
    uint64_t m_length = 0;
};

}  // namespace qrv
