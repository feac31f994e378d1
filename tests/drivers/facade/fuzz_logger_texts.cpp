// Fuzzes the logger's date and time texts and the reading-word decoders with
// whatever a logger might send.
#include "drivers/facade/conversions.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find('\n');
    const std::string_view date = all.substr(0, cut);
    const std::string_view time = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    const double d = qrv::facade::ParseLoggerDateTime(date, time);
    if (d != 0.0) {
        // A parsed moment formats back to texts that parse to the same moment.
        if (qrv::facade::ParseLoggerDateTime(qrv::facade::FormatLoggerDate(d), qrv::facade::FormatLoggerTime(d)) != d)
            __builtin_trap();
    }
    if (size >= 8) {
        double v;
        std::memcpy(&v, data, 8);
        uint32_t w;
        std::memcpy(&w, data, 4);
        qrv::facade::EncodeTemperatureRanged(v);
        qrv::facade::EncodeTemperatureChecked(v);
        qrv::facade::EncodeHumidityChecked(v);
        qrv::facade::EncodeTemperatureTruncated(v);
        qrv::facade::EncodeFirstGenTemperature(v, v);
        qrv::facade::WordToTenthsOfDegree(w);
        qrv::facade::WordToFirstGenRaw(w);
        qrv::facade::DecodeReadingOrError(w);
    }
    return 0;
}
