#include "data/resourceformat.h"

#include "settings/settings.h"

#include <cctype>

namespace qrv {

#ifdef QRV_READER_BUILD
// The reader build has no language library: its built-in texts are these
// English ones, whatever the user's language.
std::string LoadResourceString(int id)
{
    switch (id) {
    case 100: return "ZLM_FileStructure";
    case 1009: return "End";
    case 1010: return "Zone #1";
    case 1011: return "#";
    case 1033: return "Probe #%d";
    case 1054: return "Constraint #%d";
    case 1093: return "#%-2d- \"%s\"";
    case 1172: return "Current";
    case 1173: return "Full";
    case 1174: return "Process";
    default: return {};
    }
}
#endif

std::string FormatResourceText(const std::string& format, long number, const std::string& text)
{
    std::string out;
    out.reserve(format.size() + 16);
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool left = false;
        if (format[j] == '-') {
            left = true;
            ++j;
        }
        size_t width = 0;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && width < 1000)
            width = width * 10 + size_t(format[j++] - '0');
        if (j < format.size() && format[j] == 'l')
            ++j;
        if (j >= format.size() || (format[j] != 'd' && format[j] != 'i' && format[j] != 's')) {
            out += c;  // not a field we fill: kept as text
            continue;
        }
        std::string field = format[j] == 's' ? text : std::to_string(number);
        if (field.size() < width) {
            const std::string pad(width - field.size(), ' ');
            field = left ? field + pad : pad + field;
        }
        out += field;
        i = j;
    }
    return out;
}

std::string FormatResourceString(int id, long number, const std::string& text)
{
    return FormatResourceText(LoadResourceString(id), number, text);
}

}  // namespace qrv
