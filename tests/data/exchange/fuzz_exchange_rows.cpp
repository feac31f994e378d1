// A data row read by CTextDataFile::ParseRow against a plain walk over its
// characters, one at a time, with the library's number routines: the first
// byte picks the row layout, the second the number of channels, the rest is
// the row. Any difference in a reading stops the run.
#include "data/exchange.h"
#include "data/exchangenumbers.h"
#include "data/resultevents.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace qrv;

namespace {

// The readings of a row of temperature channels, a character at a time.
void plainRow(std::string_view line, const std::string& sep, const std::string& dec, int layout,
              std::vector<ReadingWord>& readings)
{
    const int channels = int(readings.size());
    for (auto& r : readings)
        r = kReadingNoValue;
    const std::string quoted = "\"" + sep + "\"";
    size_t pos = line.find(quoted);
    if (pos != std::string_view::npos) {
        pos += quoted.size();
    } else {
        pos = line.find(sep);
        if (pos == std::string_view::npos)
            return;
        pos += sep.size();
    }
    auto isDecimalAt = [&](size_t p) { return line.substr(p, dec.size()) == dec; };
    auto isNumberChar = [&](size_t p) {
        const char c = line[p];
        return (c >= '0' && c <= '9') || c == '-' || c == '*' || isDecimalAt(p);
    };
    auto skipToNumber = [&] {
        while (pos < line.size() && !isNumberChar(pos))
            ++pos;
    };
    auto skipField = [&] {
        const size_t next = line.find(sep, pos);
        pos = next == std::string_view::npos ? line.size() : next + sep.size();
    };
    skipToNumber();
    if (layout == 2) {
        if (pos < line.size() && line[pos] == '*') {
            skipField();
        } else {
            size_t p = pos + (pos < line.size() && line[pos] == '-');
            const size_t wholeBegin = p;
            while (p < line.size() && line[p] >= '0' && line[p] <= '9')
                ++p;
            size_t digits = p - wholeBegin;
            if (p < line.size() && isDecimalAt(p)) {
                const size_t fractionBegin = p += dec.size();
                while (p < line.size() && line[p] >= '0' && line[p] <= '9')
                    ++p;
                digits += p - fractionBegin;
            }
            if (digits == 0)
                return;
            pos = p;
        }
        skipToNumber();
    }
    for (int c = 0; c < channels && pos < line.size(); ++c) {
        if (line[pos] == '*') {
            skipField();
            skipToNumber();
            continue;
        }
        double v = 0;
        if (!exchange::ParseDecimal(line, pos, dec, v))
            break;
        readings[size_t(c)] = v > -271.0 ? EncodeTemperature(v) : kReadingNoValue;
        while (pos < line.size()) {
            const char ch = line[pos];
            if ((ch >= '0' && ch <= '9') || ch == '-')
                ++pos;
            else if (isDecimalAt(pos))
                pos += dec.size();
            else
                break;
        }
        skipToNumber();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int layout = (data[0] & 1) ? 2 : 0;
    const int channels = 1 + data[1] % 48;
    // The row in a buffer of its own size: a read past its end is caught.
    const std::vector<char> row(data + 2, data + size);
    const std::string_view line(row.data(), row.size());

    static CTextDataFile file;
    file.SetRowLayout(layout);
    std::vector<ReadingWord> fast(size_t(channels), 0), plain(size_t(channels), 0);
    file.ParseRow(line, fast.data(), channels);
    plainRow(line, file.GetSeparator(), file.GetDecimal(), layout, plain);
    if (fast != plain)
        std::abort();
    return 0;
}
