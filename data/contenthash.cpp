#include "data/contenthash.h"

#include <cstring>

namespace qrv {

namespace {

constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;

// The rotation brings the high bits, which the multiplication never carries
// down, back into the low ones for the next word.
inline uint64_t step(uint64_t lane, uint64_t word)
{
    const uint64_t m = (lane ^ word) * kOdd;
    return (m << 31) | (m >> 33);
}

}  // namespace

void ContentHash::Add(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        uint64_t w[8];
        std::memcpy(w, p + i, 64);
        for (int k = 0; k < 8; ++k)
            m_lane[k] = step(m_lane[k], w[k]);
    }
    uint64_t tail = size;
    for (; i < size; ++i)
        tail = (tail << 8 | tail >> 56) ^ p[i];
    m_lane[0] = step(m_lane[0], tail);
    m_length += size;
}

uint64_t ContentHash::Value() const
{
    uint64_t h = m_length;
    for (uint64_t lane : m_lane) {
        h = (h ^ lane ^ (lane >> 29)) * kOdd;
        h ^= h >> 32;
    }
    return h;
}

}  // namespace qrv
