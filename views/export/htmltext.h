// The HTML pieces shared by the web page, the mail body and the clipboard:
// escaping, the style sheet, the results table, and the clipboard's HTML.
#pragma once

#include <string>

class CProfileDocument;

namespace qrv::views {

struct ResultsTable;

// Text for an HTML page: "&" "&amp;", "<<" "&laquo;", ">>" "&raquo;", "<"
// "&lt;", ">" "&gt;", a line feed "<br>", '"' "&quot;", "'" "&#39;", "(c)"
// "&copy;", "(r)" "&reg;", in that order. Safe in element text and in
// quoted attribute values.
std::string EscapeHtml(const std::string& text);

// A file name for a src or href attribute: every byte but letters, digits
// and "-._~" percent-encoded (a blank becomes "%20").
std::string EncodeUrlPath(const std::string& fileName);

// The pages' style sheet, byte for byte.
const std::string& GetHtmlStyleSheet();

// The results table (table 0) of the profile in `temperatureUnit`, built
// again only when the profile, a document it links, the unit or the
// language changed since the last table: the web page, the mail and the
// clipboard of an unchanged profile share one computation.
const ResultsTable& CurrentResultsTable(CProfileDocument* profile, int temperatureUnit);

// While a page is built: the results table taken for it is kept, when the
// page is done, under the state the page leaves. Building a page only reads
// the documents, but its reads after the table (run information, notes)
// make the blocks they miss, with the values the reads gave; the next page
// of the unchanged profile then finds the table. Scopes may nest: the
// outermost keeps.
class ResultsTablePage {
public:
    ResultsTablePage();
    ~ResultsTablePage();
    ResultsTablePage(const ResultsTablePage&) = delete;
    ResultsTablePage& operator=(const ResultsTablePage&) = delete;

private:
    ResultsTablePage* m_outer;
};

// The results table (table 0) in `temperatureUnit` as an HTML table; with
// `openRows` the rows end without their filler cell and "</TR>".
std::string BuildResultsHtml(CProfileDocument* profile, int temperatureUnit, bool openRows);

// The clipboard's HTML document around a fragment: head, style sheet,
// "<!--StartFragment-->", the fragment, "<!--EndFragment-->", tail.
std::string BuildClipboardHtmlDocument(const std::string& fragment);

// The same document behind the "Version:0.9" description whose offsets
// (StartHTML, EndHTML, StartFragment, EndFragment, StartSelection,
// EndSelection) count bytes of the whole data, however long it is.
std::string BuildHtmlFormat(const std::string& fragment);

}  // namespace qrv::views
