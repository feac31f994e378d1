// The English column of the language table (lang/resources/strings.tsv),
// with its escapes undone: the texts tests expect where the code takes a
// text by id.
#pragma once

#include <fstream>
#include <map>
#include <string>

namespace testsupport {

// Column 1 (English) of the string table, with its escapes undone.
inline const std::map<int, std::string>& EnglishStrings()
{
    static const std::map<int, std::string> table = [] {
        std::map<int, std::string> t;
        std::ifstream in(std::string(QRV_SOURCE_DIR) + "/lang/resources/strings.tsv");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            const size_t tab1 = line.find('\t');
            if (tab1 == std::string::npos)
                continue;
            const size_t tab2 = line.find('\t', tab1 + 1);
            const std::string raw = line.substr(tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1);
            std::string text;
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size()) {
                    const char c = raw[++i];
                    text += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
                } else {
                    text += raw[i];
                }
            }
            const std::string id = line.substr(0, tab1);
            if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos)
                t[std::stoi(id)] = text;
        }
        return t;
    }();
    return table;
}

}  // namespace testsupport

