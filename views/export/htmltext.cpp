/*
 * Turns a profile's results into HTML for the page, the mail and the clipboard, and keeps the last
 * table so that an unchanged profile is not computed again. BuildResultsHtml asks
 * CurrentResultsTable, which compares a key of stamps, counts, unit and language texts with the
 * one kept beside the table and rebuilds on a difference. One table is kept for the whole program,
 * behind a lock, while the page being built is tracked per thread. A ResultsTablePage must open
 * before the table is taken and close after the last read of the profile. The clipboard functions
 * wrap a finished fragment.
 */
#include "views/export/htmltext.h"

#include "data/contenthash.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "views/results/resultstable.h"

#include "data/productdocument.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "settings/units.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace qrv::views {

namespace {

// `from` must not be empty, since the scan moves on by its length. Only the source is searched,
// not the text put in, so "&" can become "&amp;" without its new ampersand being found again.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (text.find(from) == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t at = 0;
    for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out += to;
    }
    out.append(text, at, std::string::npos);
    text.swap(out);
}

// Six digits with leading zeros: 0x7080 gives "007080". The mask drops a fourth byte, which would
// make the text too long for a page colour.
std::string hex6(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%6.6x", value & 0xFFFFFF);
    return text;
}

const char kHead[] = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML> \n";
// The start marker with its blank and line feed is 22 bytes, a number BuildHtmlFormat counts on:
// change the two together.
const char kBodyStart[] = "<BODY>\n<!--StartFragment--> \n";
const char kTail[] = "<!--EndFragment--> \n</BODY> \n</HTML>\n";

}  // namespace

std::string EscapeHtml(const std::string& source)
{
    std::string text = source;
    // Ampersands go first, or those of the entities made below would be escaped again and "<"
    // would end as "&amp;lt;". Pairs go before single signs, which would otherwise use them up:
    // "<<<" gives "&laquo;&lt;".
    replaceAll(text, "&", "&amp;");
    replaceAll(text, "<<", "&laquo;");
    replaceAll(text, ">>", "&raquo;");
    replaceAll(text, "<", "&lt;");
    replaceAll(text, ">", "&gt;");
    replaceAll(text, "\r\n", "\n");
    // Comes after "<" and ">" are done, so that the tag survives. "\r\n" was folded just before,
    // so such a line end leaves no carriage return behind.
    replaceAll(text, "\n", "<br>");
    replaceAll(text, "\"", "&quot;");
    replaceAll(text, "'", "&#39;");
    replaceAll(text, "(c)", "&copy;");
    replaceAll(text, "(r)", "&reg;");
    return text;
}

// A slash is encoded too, so this takes a single name and not a path: "a/b" becomes "a%2Fb".
std::string EncodeUrlPath(const std::string& fileName)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(fileName.size());
    for (char c : fileName) {
        // Unsigned, because a byte above 127 can be negative as a char and would then index before
        // the hex digits. UTF-8 goes byte by byte: C3 A4 becomes "%C3%A4".
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

const std::string& GetHtmlStyleSheet()
{
    static const std::string sheet =
        "<style type=\"text/css\">\nBODY {\n\t\tmargin:0;\n\t\tbackground:white;\n\t\tfont-family:verdana;\n"
        "\t\tfont-size:80%; }\n\nTH\n{\n\t\tbackground:#c0c0c0;\n\t\tfont-family:verdana,arial;\n"
        "\t\tfont-weight:heavy;\n\t\tfont-size:100%; }\n}\n\nTD\n{\n\tbackground:white;\n\tfont-family:verdana,arial;\n"
        "\tfont-size:60%; }\n}\nTABLE.res\n{\n\tbackground:#c0c0c0;\n}\n\nTH.res\n{\n\n\tfont-size:60%;\n"
        "\tfont-weight:heavy;\n}\n\nTD.res\n{\n\tbackground:#c0c0c0;\n}\n</style>";
    return sheet;
}

namespace {

// What a results table was built from: the state of the profile and of the
// documents it links (readings, template columns, probe layout, paint type:
// every block as its stamp tells it, zoom ranges), the unit, and the texts
// and separators of the language it was written in. Every change of a block
// gives it a new stamp, whatever road made the change, so an unchanged key
// is an unchanged profile without reading its readings again.
struct ResultsKey {
    const CProfileDocument* profile = nullptr;
    uint64_t content = 0;
    int32_t samples = 0, probes = 0;
    int unit = 0;
    std::string texts;
    bool operator==(const ResultsKey&) const = default;
};

// A missing document adds a zero and so keeps its place in the sequence: a probe document without
// a product document does not feed the hash the same as the reverse.
void AddDocument(qrv::ContentHash& hash, const CSubDocument* document)
{
    if (!document) {
        hash.AddNumber(0);
        return;
    }
    document->AddStateTo(hash);
}

// Both sides of the comparison come from here. Whatever else BuildResultsTable comes to depend on
// must be added to the key, or an outdated table would be returned.
ResultsKey KeyOf(CProfileDocument* profile, int unit)
{
    ResultsKey key;
    key.profile = profile;
    qrv::ContentHash hash;
    AddDocument(hash, profile);
    AddDocument(hash, profile->GetProbeDocument());
    AddDocument(hash, profile->GetOwnProductDocument());
    key.content = hash.Value();
    key.samples = profile->GetSampleCount();
    key.probes = profile->GetProbeCount();
    key.unit = unit;
    // The line feed after each text keeps the borders apart: without it "ab" and "c" would equal
    // "a" and "bc".
    for (int n = 1; n <= 3; ++n)
        key.texts += GetUnitText(n) + '\n';
    for (int id : {1042, 1179, 1180, 1304})
        key.texts += LoadResourceString(id) + '\n';
    return key;
}

// One slot for all profiles, so asking for two of them in turn builds each time. `lock` guards the
// other fields, and `lastKey` describes `last` only while `built` is true.
struct KeptResults {
    std::mutex lock;
    ResultsKey lastKey;
    ResultsTable last;
    bool built = false;
    // The last table was taken while a page was being built.
    bool takenByPage = false;
};

KeptResults& keptResults()
{
    static KeptResults kept;
    return kept;
}

// The outermost page scope of this thread, or null; inner scopes leave it alone.
thread_local ResultsTablePage* t_page = nullptr;

}  // namespace

ResultsTablePage::ResultsTablePage() : m_outer(t_page)
{
    if (!m_outer)
        t_page = this;
}

// Takes the key again without building the table again. With scope B inside scope A, the end of B
// does nothing and the end of A does the work.
ResultsTablePage::~ResultsTablePage()
{
    if (m_outer)
        return;
    t_page = nullptr;
    KeptResults& kept = keptResults();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.built && kept.takenByPage) {
        // The kept pointer is followed here, so the profile must outlive the outermost scope.
        CProfileDocument* profile = const_cast<CProfileDocument*>(kept.lastKey.profile);
        kept.lastKey = KeyOf(profile, kept.lastKey.unit);
    }
    kept.takenByPage = false;
}

// The reference is to the one kept table and the lock ends with the return: finish with it before
// a call for another state rebuilds that table in place. A null profile gets a separate default
// table and leaves the kept one untouched.
const ResultsTable& CurrentResultsTable(CProfileDocument* profile, int temperatureUnit)
{
    static const ResultsTable none;
    if (!profile)
        return none;
    KeptResults& kept = keptResults();
    std::lock_guard<std::mutex> hold(kept.lock);
    ResultsKey key = KeyOf(profile, temperatureUnit);
    if (!kept.built || !(key == kept.lastKey)) {
        // Cleared first, so that a build that throws leaves no half-filled table to be found under
        // the old key.
        kept.built = false;
        BuildResultsTable(profile, kept.last, 0, temperatureUnit);
        kept.built = true;
        // Building may make a missing block (a get creates it): the key is
        // taken again, after the build.
        kept.lastKey = KeyOf(profile, temperatureUnit);
    }
    // Only a table of this page's own is kept again at its end.
    kept.takenByPage = t_page != nullptr;
    return kept.last;
}

// Row 0 is the heading, rows 1 to k are the probes, and row k + 1 is the peak row if there is one.
// Column 0 becomes two cells, a swatch and the text, which is why its heading spans two.
std::string BuildResultsHtml(CProfileDocument* profile, int temperatureUnit, bool openRows)
{
    const qrv::registry::ReadScope settingsRead;
    static const ResultsTable none;
    const ResultsTable& table = profile ? CurrentResultsTable(profile, temperatureUnit) : none;
    std::string out = "<TABLE class=\"res\" border=\"1\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#c0c0c0\">";
    const int k = table.probeRows;
    // With three probe rows and a peak row, at most 1 + 3 + 1 = 5 rows are written, whatever more
    // the table holds; without columns, none.
    const int rows = table.columns > 0 ? std::min(table.rows, 1 + k + (table.hasPeakRow ? 1 : 0)) : 0;
    CProbeDocument* layout = profile ? profile->GetProbeDocument() : nullptr;
    const int probeCount = layout ? profile->GetProbeCount() : 0;
    // The probe of each results row (the layout's result probes in order),
    // found in one pass rather than a pass over the probes for every row.
    std::vector<int> rowProbes;
    if (layout) {
        CSubDocument::PreserveModified keep(*layout);
        for (int p = 0; p < probeCount; ++p)
            if (layout->IsResultProbe(p))
                rowProbes.push_back(p);
    }
    for (int row = 0; row < rows; ++row) {
        out += "<TR>";
        for (int column = 0; column < table.columns; ++column) {
            std::string shown;
            uint32_t colour = 0;
            const bool marked = SplitColourMarker(table.At(row, column), shown, colour);
            // The marker holds red in the low byte: the page wants it high.
            const uint32_t cellColour =
                marked ? ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF) : 0x007080;
            // Escaped after the marker is split off. "&nbsp;" bypasses the escaping, which would
            // turn its ampersand into visible text.
            const std::string text = shown.empty() ? std::string("&nbsp;") : EscapeHtml(shown);
            if (row == 0) {
                out += column == 0 ? "<TH class=\"res\" colspan=\"2\" NOWRAP style=\"text-align:left\">&nbsp;&nbsp;"
                                   : "<TH class=\"res\" NOWRAP style=\"text-align:right\">&nbsp;&nbsp;";
                out += text + "</TH>";
                continue;
            }
            if (column == 0) {
                const bool peakRow = table.hasPeakRow && row == k + 1;
                out += "<TD class=\"res\"";
                if (peakRow) {
                    out += " ";
                } else {
                    const int probe = row - 1 < int(rowProbes.size()) ? rowProbes[size_t(row - 1)] : 0;
                    if (layout && probe >= 0 && probe < probeCount && layout->IsProbeEnabled(probe)) {
                        int flag = 0;
                        const uint32_t c = layout->GetProbeColour(probe, flag);
                        char swatch[16];
                        // Low byte first, since this colour too has red there: 0x0000FF gives
                        // "ff0000".
                        std::snprintf(swatch, sizeof swatch, "%2.2x%2.2x%2.2x", c & 0xFF, (c >> 8) & 0xFF,
                                      (c >> 16) & 0xFF);
                        out += " style=\"background:#";
                        out += swatch;
                        out += ";";
                    }
                }
                out += "\">&nbsp;&nbsp;</TD><TD class=\"res\" align=\"left\" NOWRAP>&nbsp;";
                out += text + "</TD>";
                continue;
            }
            out += "<TD class=\"res\"  align=\"right\" NOWRAP style=\"{ color=#" + hex6(cellColour) + "}\">";
            out += text + "</TD>";
        }
        if (!openRows)
            out += "<TD class=\"res\" align=\"left\" width=\"100%\"></TD></TR>";
    }
    out += "</TABLE>";
    return out;
}

// `fragment` goes in as it is, so it must already be HTML with its texts escaped.
std::string BuildClipboardHtmlDocument(const std::string& fragment)
{
    return std::string(kHead) + GetHtmlStyleSheet() + kBodyStart + fragment + kTail;
}

std::string BuildHtmlFormat(const std::string& fragment)
{
    const std::string head = std::string(kHead) + GetHtmlStyleSheet() + kBodyStart;
    const std::string tail = kTail;
    // Each offset is ten digits wide, so the description's length is fixed.
    const char* pattern =
        "Version:0.9\nStartHTML:%10.10ld\nEndHTML:%10.10ld\nStartFragment:%10.10ld\nEndFragment:%10.10ld\n"
        "StartSelection:%10.10ld\nEndSelection:%10.10ld\n";
    // Measures without writing: six zeros give 150 bytes, and the real offsets take the same room.
    const long descriptionLength = long(std::snprintf(nullptr, 0, pattern, 0L, 0L, 0L, 0L, 0L, 0L));
    const long startHtml = descriptionLength;
    // Points at the start marker itself, 22 bytes before the end of `head`. With a fragment of 100
    // bytes the end offset lies 122 further on, where the end marker begins.
    const long startFragment = startHtml + long(head.size()) - 22;
    const long endFragment = startFragment + 22 + long(fragment.size());
    const long endHtml = endFragment + long(tail.size());
    // One byte more for the terminator snprintf writes; it is cut off again below, as it would
    // shift everything behind it.
    std::string description(size_t(descriptionLength) + 1, '\0');
    std::snprintf(description.data(), description.size(), pattern, startHtml, endHtml, startFragment, endFragment,
                  startFragment, endFragment);
    description.resize(size_t(descriptionLength));
    return description + head + fragment + tail;
}

}  // namespace qrv::views
