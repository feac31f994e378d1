// Run file headers and reading lines of any content.
#include "data/runfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    qrv::CRunFileReader reader;
    reader.LoadFromMemory(text);
    std::string value;
    for (int n = 0; n <= 14; ++n)
        reader.GetValue(n, value);
    for (int i = 0; i < 8; ++i)
        (void)reader.GetChannelName(i);
    (void)reader.GetNumber(qrv::CRunFileReader::kSampleCount);
    (void)reader.GetDateTime(qrv::CRunFileReader::kWhenLoaded);
    (void)reader.GetRecordInterval();
    reader.GetRunName(value);
    std::vector<qrv::ReadingWord> words(8);
    std::string_view line;
    while (reader.ReadLine(line))
        qrv::ParseReadingLine(line, int(words.size()), words.data());
    return 0;
}
