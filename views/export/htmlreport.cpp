/*
 * Writes the view's profile as one HTML page, with its pictures and the company logo as files
 * beside it. WriteHtmlReport() makes the main picture and the logo copy first because the markup
 * names them, then lets PageWriter either expand a template line by line or write the built-in
 * layout. Both layouts take their texts from one PageFacts, so they show the same values.
 * CHtmlWriter buffers the output and remembers a failed write until Close() reports it, so the
 * writing code has no checks of its own.
 */
#include "views/export/htmlreport.h"

#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "graph/base/graph.h"
#include "platform/registry/registry.h"
#include "platform/text/cp1252.h"
#include "settings/settings.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/uitexts.h"
#include "views/export/graphimages.h"
#include "views/export/htmltext.h"
#include "views/graphview/graphkinds.h"
#include "views/graphview/graphview.h"
#include "views/print/reportprinter.h"
#include "views/results/resultstable.h"
#include "views/results/viewservices.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <map>
#include <optional>

namespace qrv::views {

// --------------------------------------------------------------- the writer

CHtmlWriter::~CHtmlWriter() { Close(); }

bool CHtmlWriter::Open(const std::string& path)
{
    Close();
    // Reset after the Close() above, so a failure of an earlier file does not count against the
    // new one.
    m_ok = true;
    m_file = std::fopen(path.c_str(), "wb");
    m_buffer.reserve(1 << 16);
    return m_file != nullptr;
}

void CHtmlWriter::flush()
{
    // A short write is remembered rather than returned. The buffer is emptied either way, so a
    // later flush does not repeat bytes that were partly written.
    if (m_file && !m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
        m_ok = false;
    m_buffer.clear();
}

// Without an open file the text is dropped and m_ok stays as it is; the caller learns of a failed
// open from Open() itself.
void CHtmlWriter::Write(std::string_view text)
{
    if (!m_file)
        return;
    // Flushing before the large-text branch below keeps the output in order. With 60000 bytes
    // waiting, a text of 10000 would pass the limit of 65536, so the 60000 go out first and the
    // 10000 are buffered.
    if (m_buffer.size() + text.size() > (1 << 16))
        flush();
    // A text as large as the buffer goes straight to the file; anything buffered before it has
    // been flushed by then.
    if (text.size() >= (1 << 16)) {
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            m_ok = false;
        return;
    }
    m_buffer.append(text);
}

bool CHtmlWriter::Close()
{
    // A repeated call returns the stored result, so the destructor can close again after an
    // explicit Close().
    if (!m_file)
        return m_ok;
    flush();
    // The C library buffers too, so a write error may first appear here and has to count as a
    // failure of the page.
    if (std::fclose(m_file) != 0)
        m_ok = false;
    m_file = nullptr;
    return m_ok;
}

// --------------------------------------------------------------- the page

namespace {

std::string txt(int id, const char* english) { return qrv::ui::ResourceText(id, english).toStdString(); }

// Replaces the first "%s" only, so a pattern with two of them is filled by two calls in order. A
// pattern without one comes back unchanged.
std::string fill(std::string pattern, const std::string& value)
{
    const size_t at = pattern.find("%s");
    if (at != std::string::npos)
        pattern.replace(at, 2, value);
    return pattern;
}

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // The slash stays on the folder and a bare name gives an empty string, so folder + name is
    // right in both cases: "/out/" + "page.jpg" or just "page.jpg".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withoutExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot in a folder name is no extension: "/a.b/page" stays whole, while "/out/page.html"
    // becomes "/out/page".
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

bool validUtf8(const std::string& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

// A template's declared single-byte character set becomes UTF-8, which is
// what the page is written in.
std::string declareUtf8(std::string line)
{
    for (const char* charset : {"charset=iso-8859-1", "charset=windows-1252"}) {
        const std::string needle = charset;
        // The search runs on a lower-case copy, so "charset=ISO-8859-1" is found too, while the
        // rest of the line keeps its case. Each replacement shortens the text from 18 to 13
        // characters, so it is made in both strings; otherwise later positions would not match.
        std::string lower = line;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, at + 1)) {
            line.replace(at, needle.size(), "charset=utf-8");
            lower.replace(at, needle.size(), "charset=utf-8");
        }
    }
    return line;
}

// What the page shows, gathered once.
class PageFacts {
public:
    PageFacts(CViewGraphContainer& view) : m_view(view), m_doc(view.GetSrcDoc())
    {
        m_profile = m_doc ? m_doc->GetProfileDocument() : nullptr;
        // Taken before the first read below and held as long as this object, because the accessors
        // keep reading the profile while the page is written.
        if (m_profile)
            m_keep.emplace(*m_profile);
        LoadCompanyDetails(m_company);
        // The clock is read once, so the date and the time on the page belong to the same moment,
        // even around midnight.
        const QDateTime now = QDateTime::currentDateTime();
        m_date = QLocale().toString(now.date(), QLocale::ShortFormat).toStdString();
        m_time = QLocale().toString(now.time(), QLocale::LongFormat).toStdString();
        GetRunInformation(m_profile, m_labels, m_values);
        // The shown graph's unit wins, so the results table agrees with the picture beside it.
        m_unit = view.GetGraph() ? view.GetGraph()->GetTemperatureUnit() : view.DefaultTemperatureUnit();
    }

    std::string Title() const { return m_doc ? m_doc->GetTitle() : std::string(); }
    const CCompanyDetails& Company() const { return m_company; }
    std::string Oven() const
    {
        COvenDocument* oven = m_doc ? m_doc->GetOvenDocument() : nullptr;
        return oven ? fill(txt(1198, "Oven: %s"), oven->GetName()) : txt(1191, "No oven");
    }
    std::string Setup() const
    {
        COvenSetupDocument* setup = m_doc ? m_doc->GetOvenSetupDocument() : nullptr;
        return setup ? fill(txt(1199, "Setup: %s"), setup->GetName()) : txt(1192, "No oven setup");
    }
    std::string Date() const { return fill(txt(1195, "Date: %s"), m_date); }
    std::string Time() const { return fill(txt(1196, "Time: %s"), m_time); }
    std::string File() const { return fill(txt(1194, "File: %s"), Title()); }
    std::string Product() const
    {
        std::string link;
        // No profile, no link and an empty link all give an empty text, without the "Paint-Type:"
        // label.
        if (!m_profile || !m_profile->GetLinkPath(1, link) || link.empty())
            return {};
        qrv::StripResourceToken(link);
        // Both separators are accepted, as the stored path may use either: "x\y\blue.abc" and
        // "x/y/blue.abc" both give "blue.abc".
        const size_t sep = link.find_last_of("/\\");
        if (sep != std::string::npos)
            link = link.substr(sep + 1);
        return fill(txt(1197, "Paint-Type: %s"), link);
    }
    std::string Operator() const
    {
        std::string who;
        // The profile's own text is used when there is a profile, even if it is empty; the
        // computer's user name stands in when there is none.
        if (m_profile)
            m_profile->GetInfoText(1, who);
        else
            GetComputerUserName(who);
        return who;
    }
    std::string Notes() const
    {
        return GetProfileNotes(m_profile);
    }
    std::string DetailText(int n) const
    {
        std::string text;
        if (m_profile)
            m_profile->GetDetailText(n, text);
        return text;
    }
    bool HasProfile() const { return m_profile != nullptr; }
    std::string ResultsTable() const { return BuildResultsHtml(m_profile, m_unit, false); }
    // The run-information row of an English label, in the user's language.
    bool RunRow(int id, const char* english, std::string& label, std::string& value) const
    {
        // Rows have no id, so they are found by their label. The English label is put through the
        // same language table first; the comparison is exact and the first match wins.
        const std::string shown = txt(id, english);
        for (size_t i = 0; i < m_labels.size(); ++i)
            if (m_labels[i] == shown) {
                label = m_labels[i];
                value = m_values[i];
                return true;
            }
        return false;
    }
    const std::vector<std::string>& Labels() const { return m_labels; }
    const std::vector<std::string>& Values() const { return m_values; }

private:
    CViewGraphContainer& m_view;
    CSrcDoc* m_doc;
    CProfileDocument* m_profile = nullptr;
    std::optional<CSubDocument::PreserveModified> m_keep;
    CCompanyDetails m_company;
    std::string m_date, m_time;
    std::vector<std::string> m_labels, m_values;
    int m_unit = 0;
};

std::string footerHtml()
{
    const auto& shell = qrv::print::Shell();
    std::string line = txt(1189, "%s  - Version: %s");
    line = fill(line, shell.copyrightText ? shell.copyrightText() : std::string());
    line = fill(line, shell.versionText ? shell.versionText() : std::string());
    return "<TABLE border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\"><TR><TD align=\"left\">" +
           EscapeHtml(line) + "</TD></TR></TABLE>";
}

// The picture size of the page's graphs: the view's graph rectangle.
QSize pictureSize(CViewGraphContainer& view)
{
    const Rect r = view.GetGraphRect();
    // A view that is hidden or squeezed would give a useless picture: 600 by 10 becomes 800 by
    // 450. Both sides must reach 16 for the view's own size to be used.
    return r.width() >= 16 && r.height() >= 16 ? QSize(r.width(), r.height()) : QSize(800, 450);
}

// Any nonzero setting turns JPEG off. The main picture is then a PNG, and the graphs of template
// placeholders are SVG.
bool imagesAsVectors() { return qrv::ReadSettingInt("Graph Options", "HTMLImageDIBS", 0) != 0; }

// The main picture beside the page: JPEG, or PNG when "HTMLImageDIBS" asks
// for lossless pictures or JPEG fails.
std::string writeMainImage(CViewGraphContainer& view, const std::string& htmlPath)
{
    const std::string base = withoutExtension(htmlPath);
    const QSize size = pictureSize(view);
    std::string error;
    if (!imagesAsVectors() && SaveGraphImage(view, view.GetGraphType(), ImageFormat::Jpeg, size, base + ".jpg", error))
        return base + ".jpg";
    if (SaveGraphImage(view, view.GetGraphType(), ImageFormat::Png, size, base + ".png", error))
        return base + ".png";
    // Both formats failed. The reason is not passed on and the page is still written, with an
    // empty picture name.
    return {};
}

// The company logo copied beside the page under a name of the page's own.
std::string copyLogo(const CCompanyDetails& company, const std::string& htmlPath)
{
    if (company.m_strLogo.empty() || !QFileInfo(QString::fromStdString(company.m_strLogo)).isFile())
        return {};
    const QString ext = QFileInfo(QString::fromStdString(company.m_strLogo)).suffix();
    // Derived from the page's name, so pages in one folder keep separate logos: "page.html" with
    // "firm.bmp" gives "page-logo.bmp".
    const std::string target = withoutExtension(htmlPath) + "-logo" + (ext.isEmpty() ? "" : "." + ext.toStdString());
    const QString to = QString::fromStdString(target);
    // QFile::copy() refuses to overwrite, so the logo of an earlier export has to go first.
    QFile::remove(to);
    if (!QFile::copy(QString::fromStdString(company.m_strLogo), to))
        return {};
    return target;
}

// Holds references to the view, the writer and the file list, so these must outlive it. The image
// and logo names must be in `files` before a layout is written; graphImage() adds further pictures
// to that list along the way.
class PageWriter {
public:
    PageWriter(CViewGraphContainer& view, CHtmlWriter& out, HtmlReportFiles& files, const std::string& htmlPath)
        : m_view(view), m_out(out), m_files(files), m_facts(view), m_htmlPath(htmlPath)
    {
    }

    void BuiltIn()
    {
        m_out.Write("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<HTML><HEAD>\n<TITLE>");
        m_out.Write(EscapeHtml(m_facts.Title()));
        m_out.Write("</TITLE>\n<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
                    "<META content=\"Curaval V4.0.94\" name=GENERATOR></HEAD>\n");
        m_out.Write(GetHtmlStyleSheet());
        m_out.Write("<BODY>\n");
        const std::string footer = footerHtml();
        m_out.Write("<TABLE border=\"1\" cellpadding=\"0\" cellspacing=\"0\" ><TR><TD rowspan=\"3\"><IMG height=50 "
                    "BORDER=\"0\" ALT=\"Company Logo\" src=\"");
        m_out.Write(EncodeUrlPath(fileNameOf(m_files.logo)));
        m_out.Write("\"></TD>");
        // The logo cell spans three rows. headerCells() completes the row opened above and adds
        // the two others, three cells each, which makes four columns; the colspans of 2 + 2 and 4
        // below rely on that.
        headerCells();
        m_out.Write("<TR><TD align=\"center\" colspan=\"2\"><IMG ALT=\"");
        m_out.Write(EscapeHtml(m_facts.Title()));
        m_out.Write("\" src=\"");
        m_out.Write(EncodeUrlPath(fileNameOf(m_files.image)));
        m_out.Write("\"></TD><TD valign=\"top\" colspan=\"2\">");
        infoNotes();
        m_out.Write("</TD></TR><TR><TD colspan=\"4\">");
        m_out.Write(m_facts.ResultsTable());
        m_out.Write("</TD></TR></TABLE>");
        m_out.Write(footer);
        m_out.Write("</BODY></HTML>");
    }

    // False when the template could not be read.
    bool Template(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        std::string bytes = file.readAll().toStdString();
        // Text that is valid UTF-8, plain ASCII included, is used as it is. A lone accented byte
        // such as 0xE9 before a letter is not valid UTF-8, so the whole template is then converted
        // from the single-byte set.
        if (!validUtf8(bytes))
            bytes = qrv::cp1252ToUtf8(bytes);
        bool copyright = false;
        auto lookup = [&](const std::string& key, std::string& text) {
            // Remembers that the template placed the notice itself; without that key the footer is
            // added after the last line.
            if (key == "COPYRIGHT$")
                copyright = true;
            return Key(key, text);
        };
        size_t at = 0;
        while (at < bytes.size()) {
            // Lines may end in LF or CRLF and the last may have no end at all; each is written
            // with CRLF. "a\r\nb" gives the lines "a" and "b", and a final line end adds no empty
            // line.
            size_t end = bytes.find('\n', at);
            const size_t next = end == std::string::npos ? bytes.size() : end + 1;
            if (end == std::string::npos)
                end = bytes.size();
            if (end > at && bytes[end - 1] == '\r')
                --end;
            // The character set is changed before the placeholders are expanded, so the same words
            // inside a title or a note are left alone.
            m_out.Write(ExpandTemplateLine(declareUtf8(bytes.substr(at, end - at)), lookup));
            m_out.Write("\r\n");
            at = next;
        }
        if (!copyright)
            m_out.Write(footerHtml());
        return true;
    }

    // Gives the text of a placeholder ready for the page: plain values are escaped here, while
    // finished HTML such as the results table and the footer goes in as it is. Keys arrive with
    // their closing "$". False means that the key is unknown or has no row in the run information.
    bool Key(const std::string& key, std::string& text)
    {
        static const std::map<std::string, std::pair<int, const char*>> runRows = {
            {"NUMBEROFPROBES", {1209, "Number of probes:"}}, {"SAMPLERATE", {1212, "Sample rate:"}},
            {"NUMBERREADINGS", {1210, "Number of readings:"}}, {"DATALOGGER", {1211, "Data logger Id:"}},
            {"DATALOGGERTYPE", {1222, "Logger Type:"}},       {"DATALOGGERFIRMWARE", {1223, "Logger f/w:"}},
            {"DOWNLOAD", {1230, "Download:"}},                {"STARTTIME", {1231, "Start Time:"}},
            {"BATCHID", {1292, "Batch Id:"}},                 {"CURETYPE", {1306, "Cure Calculation:"}},
        };
        static const std::map<std::string, std::pair<int, const char*>> graphKeys = {
            {"GRAPHIMAGE-2D$", {GraphType2D, "2D"}},
            {"GRAPHIMAGE-TIME_ABOVE$", {GraphTypeTimeAbove, "TimeAbove"}},
            {"GRAPHIMAGE-CURE$", {GraphTypeCure, "Cure"}},
            {"GRAPHIMAGE-2D-DEW$", {GraphTypeDewPoint, "2DDew"}},
        };
        if (key == "GRAPHIMAGE$") {
            text = "<IMG ALT=\"" + EscapeHtml(m_facts.Title()) + "\" src=\"" +
                   EncodeUrlPath(fileNameOf(m_files.image)) + "\">";
        } else if (auto g = graphKeys.find(key); g != graphKeys.end()) {
            // Gives just the file name for a src attribute, unlike GRAPHIMAGE$, which gives a
            // whole IMG tag. The picture is drawn now, when a template asks for it.
            text = EncodeUrlPath(fileNameOf(graphImage(g->second.first, g->second.second)));
        } else if (key == "COPYRIGHT$") {
            text = footerHtml();
        } else if (key == "TITLE$") {
            text = EscapeHtml(m_facts.Title());
        } else if (key == "RESULTSTABLE$") {
            text = m_facts.ResultsTable();
        } else if (key == "LOGO$") {
            text = EncodeUrlPath(fileNameOf(m_files.logo));
        } else if (key == "COMPANYNAME$") {
            text = EscapeHtml(m_facts.Company().m_strCompany);
        } else if (key == "SITE$") {
            text = EscapeHtml(m_facts.Company().m_strSite);
        } else if (key == "OVENNAME$") {
            text = EscapeHtml(m_facts.Oven());
        } else if (key == "SETUP$") {
            text = EscapeHtml(m_facts.Setup());
        } else if (key == "DATE$") {
            text = EscapeHtml(m_facts.Date());
        } else if (key == "TIME$") {
            text = EscapeHtml(m_facts.Time());
        } else if (key == "FILE$") {
            text = EscapeHtml(m_facts.File());
        } else if (key == "PRODUCT$") {
            text = EscapeHtml(m_facts.Product());
        } else if (key == "OPERATOR$") {
            text = EscapeHtml(m_facts.Operator());
        } else if (key == "NOTES$") {
            text = EscapeHtml(m_facts.Notes());
        } else if (key.compare(0, 6, "CUSTOM") == 0) {
            // "CUSTOM3$" asks for the name of field 3 and "CUSTOMVAL3$" for its value, so the
            // number starts at position 6 or 9. atoi() stops at the "$" and gives 0 where no
            // number follows.
            const bool value = key.compare(6, 3, "VAL") == 0;
            const int n = std::atoi(key.c_str() + (value ? 9 : 6));
            const std::vector<CustomFieldInfo> fields = GetCustomFields();
            // A number outside the list, or a value without a profile, gives an empty text and
            // still counts as a known key.
            text.clear();
            if (n >= 1 && n <= int(fields.size())) {
                // Templates count the fields from 1, the list and DetailText() from 0.
                if (!value)
                    text = EscapeHtml(fields[size_t(n - 1)].name + ":");
                else if (m_facts.HasProfile())
                    text = EscapeHtml(m_facts.DetailText(n - 1));
            }
        } else {
            // One table serves labels and values: "STARTTIME$" loses one character and gives the
            // label, "STARTTIMEVAL$" loses four and gives the value, both through the name
            // "STARTTIME".
            const bool value = key.size() > 4 && key.compare(key.size() - 4, 4, "VAL$") == 0;
            const std::string name = key.substr(0, key.size() - (value ? 4 : 1));
            const auto row = runRows.find(name);
            std::string label, shown;
            if (row == runRows.end() || !m_facts.RunRow(row->second.first, row->second.second, label, shown))
                return false;
            text = EscapeHtml(value ? shown : label);
        }
        return true;
    }

private:
    void headerCells()
    {
        m_out.Write("<TD width=\"100%\">");
        m_out.Write(EscapeHtml(m_facts.Company().m_strCompany));
        m_out.Write("</TD><TD NOWRAP>");
        m_out.Write(EscapeHtml(m_facts.Oven()));
        m_out.Write("</TD><TD NOWRAP>");
        m_out.Write(EscapeHtml(m_facts.Date()));
        m_out.Write("</TD></TR><TR><TD NOWRAP>");
        m_out.Write(EscapeHtml(m_facts.Company().m_strSite));
        m_out.Write("</TD><TD NOWRAP>");
        m_out.Write(EscapeHtml(m_facts.Setup()));
        m_out.Write("</TD><TD>");
        m_out.Write(EscapeHtml(m_facts.Time()));
        m_out.Write("</TD></TR><TR><TD NOWRAP>");
        m_out.Write(EscapeHtml(m_facts.File()));
        m_out.Write("</TD><TD NOWRAP>");
        m_out.Write(EscapeHtml(m_facts.Product()));
        m_out.Write("</TD><TD NOWRAP>");
        m_out.Write(EscapeHtml(m_facts.Operator()));
        m_out.Write("</TD></TR>");
    }

    void infoNotes()
    {
        m_out.Write("<TABLE border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" ><TR><TH "
                    "colspan=\"2\">Information</TH></TR>");
        // Labels and values are separate lists, so the loop stops at the end of the shorter one.
        for (size_t i = 0; i < m_facts.Labels().size() && i < m_facts.Values().size(); ++i) {
            m_out.Write("<TR><TD NOWRAP>");
            m_out.Write(EscapeHtml(m_facts.Labels()[i]));
            m_out.Write("&nbsp;</TD><TD NOWRAP>");
            m_out.Write(EscapeHtml(m_facts.Values()[i]));
            m_out.Write("</TD></TR>");
        }
        m_out.Write("<TR><TH colspan=\"2\">Notes</TH></TR>");
        // Without a profile the heading stays and the row below it is left out.
        if (m_facts.HasProfile()) {
            m_out.Write("<TR><TD colspan=\"2\">");
            m_out.Write(EscapeHtml(m_facts.Notes()));
            m_out.Write("</TD></TR>");
        }
        m_out.Write("</TABLE>");
    }

    // The picture of a graph placeholder beside the main picture; made once
    // per page and type. Empty when the graph cannot be drawn.
    std::string graphImage(int type, const char* suffix)
    {
        // A failure is remembered as an empty name too, so a placeholder used twice does not try
        // to draw the graph again.
        if (auto made = m_made.find(type); made != m_made.end())
            return made->second;
        // The name builds on the main picture, or on the page if there is none: "/out/page.jpg"
        // and "Cure" give "/out/pageCure.jpg". The suffix keeps it from overwriting the main
        // picture.
        const std::string folder = m_files.image.empty() ? folderOf(m_htmlPath) : folderOf(m_files.image);
        const std::string base =
            folder + fileNameOf(withoutExtension(m_files.image.empty() ? m_htmlPath : m_files.image)) + suffix;
        const bool vectors = imagesAsVectors();
        const std::string path = base + (vectors ? ".svg" : ".jpg");
        std::string error;
        std::string written;
        // JPEG falls back to PNG when it fails. SVG has no fallback, so a graph without a vector
        // form gives an empty name.
        if (SaveGraphImage(m_view, type, vectors ? ImageFormat::Svg : ImageFormat::Jpeg, pictureSize(m_view), path,
                           error)) {
            written = path;
        } else if (!vectors && SaveGraphImage(m_view, type, ImageFormat::Png, pictureSize(m_view), base + ".png",
                                              error)) {
            written = base + ".png";
        }
        // Listed so that the caller knows which files belong to the page besides the main picture
        // and the logo.
        if (!written.empty())
            m_files.extraImages.push_back(written);
        m_made[type] = written;
        return written;
    }

    CViewGraphContainer& m_view;
    CHtmlWriter& m_out;
    HtmlReportFiles& m_files;
    PageFacts m_facts;
    std::string m_htmlPath;
    std::map<int, std::string> m_made;
};

}  // namespace

bool WriteHtmlReport(CViewGraphContainer& view, const std::string& templateName, const std::string& htmlPath,
                     HtmlReportFiles& files, std::string& error)
{
    // One page, one state of the settings.
    const qrv::registry::ReadScope settingsRead;
    // Cleared before anything can fail, so the caller does not see names from an earlier page.
    files = HtmlReportFiles();
    CHtmlWriter out;
    // Opened before the pictures are made, so a page that cannot be created leaves no pictures
    // behind.
    if (!out.Open(htmlPath)) {
        error = "\"" + htmlPath + "\" cannot be created.";
        return false;
    }
    // The pictures drawn for this page are found by the next one while
    // nothing they were drawn from changes.
    const PagePictures pictures(view);
    const ResultsTablePage results;
    files.image = writeMainImage(view, htmlPath);
    CCompanyDetails company;
    LoadCompanyDetails(company);
    files.logo = copyLogo(company, htmlPath);

    // Declared after `pictures` and so destroyed before it: the hold on the profile inside
    // PageFacts has ended when the final picture keys are taken.
    PageWriter page(view, out, files, htmlPath);
    std::string folder;
    qrv::GetFolderSetting(10, folder);
    const std::string templatePath = folder + templateName;
    bool ok = true;
    // An empty name, a name with a slash or a missing file selects the built-in layout. A template
    // that exists but cannot be read is an error instead, so the user is not given another layout
    // unasked.
    if (!templateName.empty() && templateName.find('/') == std::string::npos &&
        QFileInfo(QString::fromStdString(templatePath)).isFile()) {
        if (!page.Template(templatePath)) {
            error = "The template \"" + templatePath + "\" cannot be read.";
            ok = false;
        }
    } else {
        page.BuiltIn();
    }
    // Close() comes first in the condition so that it runs even after a template error; testing
    // `ok` second keeps that earlier message from being replaced.
    if (!out.Close() && ok) {
        error = "\"" + htmlPath + "\" could not be written completely.";
        ok = false;
    }
    return ok;
}

}  // namespace qrv::views
