// Shared helpers of the exchange tests: files written byte by byte, the
// readings of a profile's probe, a user locale switched for one test.
#pragma once

#include "data/profiledocument.h"
#include "tests/support/locales.h"
#include "tests/support/tempdir.h"
#include "settings/units.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace exchangetest {

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint32_t> probeReadings(CProfileDocument& doc, int p)
{
    qrv::ReadingWord* b = nullptr;
    if (!doc.AllocateProbe(p, b))
        return {};
    std::vector<uint32_t> v(b, b + doc.GetSampleCount());
    doc.FreeProbe(p, b, false);
    return v;
}

// Lines joined with a line end; the last line gets one only when `finalNewline`.
inline std::string joinLines(const std::vector<std::string>& lines, const std::string& eol, bool finalNewline = true)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || finalNewline)
            out += eol;
    }
    return out;
}

// Switches the user locale ("" the C locale) for the unit texts and the
// exchange separators.
inline bool useLocale(const std::string& name)
{
    if (name.empty()) {
        testlocales::reset();
        ::unsetenv("LANG");
    } else {
        if (!testlocales::ensure(name))
            return false;
        testlocales::use(name + ".UTF-8");
    }
    qrv::ResetUnitTexts();
    return true;
}

}  // namespace exchangetest
