#include "data/contenthash.h"

#include "data/widepass.h"

#include <cstring>

namespace qrv {

namespace {

constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
constexpr uint32_t kOdd32 = 0x9E3779B1u;

// The rotation brings the high bits, which the multiplication never carries
// down, back into the low ones for the next word.
inline uint64_t step(uint64_t lane, uint64_t word)
{
    const uint64_t m = (lane ^ word) * kOdd;
    return (m << 31) | (m >> 33);
}

typedef uint32_t Lanes8 __attribute__((vector_size(32)));

QRV_WIDE void foldBlocks(uint32_t* lanes, const uint8_t* p, size_t blocks)
{
    Lanes8 a, b;
    std::memcpy(&a, lanes, sizeof a);
    std::memcpy(&b, lanes + 8, sizeof b);
    for (size_t i = 0; i < blocks; ++i, p += 64) {
        Lanes8 x, y;
        std::memcpy(&x, p, sizeof x);
        std::memcpy(&y, p + 32, sizeof y);
        a = (a ^ x) * kOdd32;
        a = (a << 15) | (a >> 17);
        b = (b ^ y) * kOdd32;
        b = (b << 15) | (b >> 17);
    }
    std::memcpy(lanes, &a, sizeof a);
    std::memcpy(lanes + 8, &b, sizeof b);
}

}  // namespace

void ContentHash::Add(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    const size_t blocks = size / 64;
    if (blocks > 0)
        foldBlocks(m_lane, p, blocks);
    size_t i = blocks * 64;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        m_rest = step(m_rest, word);
    }
    uint64_t tail = size;
    for (; i < size; ++i)
        tail = (tail << 8) ^ p[i];
    m_rest = step(m_rest, tail);
    m_length += size;
}

uint64_t ContentHash::Value() const
{
    uint64_t h = m_length;
    for (uint64_t lane : m_lane) {
        h = (h ^ lane ^ (lane << 29)) * kOdd;
        h ^= h >> 32;
    }
    h = (h ^ m_rest ^ (m_rest >> 29)) * kOdd;
    return h ^ (h >> 32);
}

}  // namespace qrv
