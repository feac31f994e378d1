// bench_readings_pass FILE: opens the profile and formats every reading of
// every probe as the report's data pages print them, then ends; status 0
// when the profile had readings. The floor of a program started to print a
// profile's readings.
#include "data/doctypes.h"
#include "data/profiledocument.h"
#include "data/resultevents.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_readings_pass FILE\n");
        return 1;
    }
    CProfileDocument doc;
    if (!doc.Open(argv[1], kDocProfile) || doc.GetSampleCount() <= 0)
        return 2;
    size_t chars = 0;
    std::string text;
    for (int probe = 0; probe < doc.GetProbeCount(); ++probe) {
        size_t n = 0;
        const qrv::ReadingWord* words = doc.PeekProbeReadings(probe, n);
        for (size_t s = 0; s < n; ++s) {
            qrv::FormatReading(words[s], text, 0);
            chars += text.size();
        }
    }
    return chars > 0 ? 0 : 3;
}
