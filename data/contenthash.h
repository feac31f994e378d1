// A fingerprint of bytes for caches that must notice any change of what they
// were made from, whatever road changed it: the content itself rather than a
// change counter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrv {

// Eight independent lanes, each folding in one 64-bit word per step with an
// exclusive or, a multiplication by an odd constant and a rotation (each
// step a one-to-one map, so a change of any word changes its lane, and the
// order of the words counts): one pass over the bytes at close to memory
// speed.
class ContentHash {
public:
    void Add(const void* data, size_t size);
    void AddNumber(uint64_t value) { Add(&value, sizeof value); }
    uint64_t Value() const;

private:
    uint64_t m_lane[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint64_t m_length = 0;
};

}  // namespace qrv
