// The profile as a web page: the graph view's HTML writer. The page comes
// from a template whose "$" placeholders are filled in, or from the built-in
// page when the template folder has no such template. Pictures are written
// beside the page; every text taken from the profile or the settings is
// escaped, every file name in an attribute percent-encoded. UTF-8 throughout.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class CViewGraphContainer;

namespace qrv::views {

// Buffered writing of a page; Close() reports whether every byte arrived.
class CHtmlWriter {
public:
    CHtmlWriter() = default;
    ~CHtmlWriter();
    CHtmlWriter(const CHtmlWriter&) = delete;
    CHtmlWriter& operator=(const CHtmlWriter&) = delete;

    // Creates or truncates the file.
    bool Open(const std::string& path);
    void Write(std::string_view text);
    bool Close();

private:
    std::FILE* m_file = nullptr;
    std::string m_buffer;
    bool m_ok = true;
    void flush();
};

// What a page left beside itself.
struct HtmlReportFiles {
    std::string image;                     // the main graph picture
    std::string logo;                      // the copy of the company logo
    std::string third;                     // stays empty
    std::vector<std::string> extraImages;  // pictures made for graph placeholders
};

// Writes the page of the view's profile to `htmlPath` from the template
// `templateName` of the HTML folder (empty: the built-in page). False, with
// a reason, when the page could not be written; the files made so far are
// listed in `files` either way.
bool WriteHtmlReport(CViewGraphContainer& view, const std::string& templateName, const std::string& htmlPath,
                     HtmlReportFiles& files, std::string& error);

// One template line with its placeholders replaced by `lookup` (which gives
// false for a key it does not know): the text between placeholders kept, a
// key unknown or a lone "$" left as written.
template <class Lookup>
std::string ExpandTemplateLine(const std::string& line, Lookup&& lookup);

}  // namespace qrv::views

#include <cctype>

template <class Lookup>
std::string qrv::views::ExpandTemplateLine(const std::string& line, Lookup&& lookup)
{
    std::string out;
    size_t written = 0;
    size_t scan = 0;
    while (scan < line.size()) {
        const size_t first = line.find('$', scan);
        if (first == std::string::npos)
            break;
        const size_t second = line.find('$', first + 1);
        if (second == std::string::npos)
            break;
        std::string key = line.substr(first + 1, second - first);
        for (char& c : key)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        std::string replacement;
        if (lookup(key, replacement)) {
            out.append(line, written, first - written);
            out += replacement;
            written = second + 1;
        }
        scan = second + 1;
    }
    out.append(line, written, std::string::npos);
    return out;
}
