// Builds block-file bytes field by field, the way the header table lays them
// out, so fixtures do not depend on our own writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace blockbytes {

using Bytes = std::vector<uint8_t>;

inline void u16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void u32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Header: payload length, tag, index, reserved, declared size high, kind, declared size low.
inline Bytes block(uint32_t length, int16_t tag, int16_t index, uint32_t reserved, uint16_t kind,
                   uint32_t declared, const Bytes& payload)
{
    Bytes b;
    u32(b, length);
    u16(b, uint16_t(tag));
    u16(b, uint16_t(index));
    u32(b, reserved);
    u16(b, uint16_t(declared >> 16));
    u16(b, kind);
    u16(b, uint16_t(declared & 0xFFFF));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

inline Bytes stringBlock(int16_t tag, int16_t index, const std::string& text)
{
    Bytes p(text.begin(), text.end());
    p.push_back(0);
    p.push_back(0);
    return block(uint32_t(p.size()), tag, index, 0, 1, 0, p);
}

inline Bytes longBlock(int16_t tag, int16_t index, const std::vector<int32_t>& values, uint16_t kind = 5)
{
    Bytes p;
    for (int32_t v : values)
        u32(p, uint32_t(v));
    return block(uint32_t(p.size()), tag, index, 0, kind, 0, p);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace blockbytes
