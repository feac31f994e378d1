// Class and interface identifiers: 128-bit ids written in the usual registry
// form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
//
// Ids can be spelt as constants: `constexpr Guid kId = Guid::parse("{...}")`
// fails to compile when the text is malformed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::com {

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
    friend constexpr auto operator<=>(const Guid&, const Guid&) = default;

    constexpr bool isNull() const { return *this == Guid{}; }

    // Parses the braced form (braces optional, hex digits in either case).
    // Returns nothing for any other text.
    static constexpr std::optional<Guid> tryParse(std::string_view text);

    // The braced, upper-case form; constant expressions only accept valid text.
    static consteval Guid parse(std::string_view text)
    {
        auto g = tryParse(text);
        if (!g)
            throw "malformed GUID text";  // a compile-time error in a constant expression
        return *g;
    }

    // "{41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFF8}"
    std::string toString() const;
};

using IID = Guid;
using CLSID = Guid;

constexpr std::optional<Guid> Guid::tryParse(std::string_view text)
{
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36)
        return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    uint8_t bytes[16]{};
    int n = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hex(text[i]);
        const int lo = hex(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[n++] = uint8_t(hi * 16 + lo);
        i += 2;
    }
    Guid g;
    g.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.data4[i] = bytes[8 + i];
    return g;
}

}  // namespace qrv::com
