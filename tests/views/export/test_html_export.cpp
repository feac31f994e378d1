// The web page of a profile: the built-in page, every placeholder of a
// template, escaping of hostile texts, and the pictures beside the page.
#include "tests/views/export/exporttest.h"
#include "views/export/exportcommands.h"
#include "views/export/graphimages.h"
#include "views/export/htmlreport.h"
#include "views/export/mailreport.h"
#include "views/export/htmltext.h"
#include "views/results/resultstable.h"

#include <QImage>

#include <cctype>
#include <functional>
#include <map>
#include <vector>

using namespace exporttest;
using qrv::views::HtmlReportFiles;

namespace {

// The search is exact, so it holds only for pages whose own markup has none of these tags. A
// template that used a plain <b> itself would be reported as if a profile text had slipped
// through.
bool hasUnescapedMarkup(const std::string& page)
{
    // Every hostile text carries these; escaped they cannot appear.
    return page.find("<script") != std::string::npos || page.find("<SCRIPT") != std::string::npos ||
           page.find("<b>") != std::string::npos || page.find("<1>") != std::string::npos ||
           page.find("<Sons>") != std::string::npos || page.find("<Ltd>") != std::string::npos;
}

// Pages refer to their pictures by bare name, while HtmlReportFiles holds full paths; this brings
// the two together.
std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// The ampersand has to be replaced before the entities are put in, or "<" would end as "&amp;lt;".
// Pairs go before single signs, so "<<" becomes one "&laquo;" and not two "&lt;". A text that
// already looks like an entity is shown as typed: "&lt;" gives "&amp;lt;".
TEST(HtmlText, EscapesInTheOrderThatKeepsEntitiesWhole)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a & b", "a &amp; b"},
        {"<<x>>", "&laquo;x&raquo;"},
        {"<script>", "&lt;script&gt;"},
        {"line\nnext", "line<br>next"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&#39;s"},
        {"(c) 2024 (r)", "&copy; 2024 &reg;"},
        {"&lt;", "&amp;lt;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qrv::views::EscapeHtml(c.in), c.out) << c.in;
    // A quote left as it is would close the src attribute early, so it becomes %22 and a space
    // %20, while letters and the dot stay.
    EXPECT_EQ(qrv::views::EncodeUrlPath("my logo\".jpg"), "my%20logo%22.jpg");
    EXPECT_EQ(qrv::views::EncodeUrlPath("a\"><script>.png"), "a%22%3E%3Cscript%3E.png");
}

TEST(HtmlText, ClipboardHtmlOffsetsPointIntoTheDataHoweverLong)
{
    // The fragments come to 26 and 70016 bytes with their tags and line end. The header's numbers
    // need more digits for the second, and its length must not shift the offsets it states.
    for (size_t length : {10u, 70000u}) {
        const std::string fragment = "<TABLE>" + std::string(length, 'x') + "</TABLE>\n";
        const std::string data = qrv::views::BuildHtmlFormat(fragment);
        // The first match is the header's own field, since the header stands before the HTML. The
        // extra 1 skips the colon, and ten digits are read whatever the value.
        auto offset = [&](const std::string& name) {
            const size_t at = data.find(name + ":");
            return std::stol(data.substr(at + name.size() + 1, 10));
        };
        EXPECT_EQ(size_t(offset("EndHTML")), data.size());
        EXPECT_EQ(data.compare(size_t(offset("StartHTML")), 9, "<!DOCTYPE"), 0);
        // Both fragment offsets point at the first character of the marker comments, which are 20
        // and 18 characters long, not at the text behind them.
        EXPECT_EQ(data.compare(size_t(offset("StartFragment")), 20, "<!--StartFragment-->"), 0);
        EXPECT_EQ(data.compare(size_t(offset("EndFragment")), 18, "<!--EndFragment-->"), 0);
        // Counting back from the end marker by the fragment's length must give the fragment
        // unchanged, so nothing may be put between the two.
        EXPECT_EQ(data.substr(size_t(offset("EndFragment")) - fragment.size(), fragment.size()), fragment);
        EXPECT_EQ(offset("StartSelection"), offset("StartFragment"));
        EXPECT_EQ(offset("EndSelection"), offset("EndFragment"));
    }
}

TEST_F(ExportFixture, BuiltInPageEscapesEveryTextAndNamesItsPicturesBesideIt)
{
    // No template in the HTML folder: the built-in page.
    const std::string page = (dir / "out" / "page one.htm").string();
    // The report does not make missing folders, so the folder has to exist before the page is
    // written.
    std::filesystem::create_directories(dir / "out");
    HtmlReportFiles files;
    std::string error;
    ASSERT_TRUE(qrv::views::WriteHtmlReport(*view, "_standard.html", page, files, error)) << error;
    const std::string html = readFile(page);
    // A search from the end limited to position 0 is a test for the beginning: it gives 0 only if
    // the page starts with this text.
    EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC", 0), 0u);
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    // The style sheet stands in the page in full, so the page needs no further file for its looks.
    EXPECT_NE(html.find(qrv::views::GetHtmlStyleSheet()), std::string::npos);
    EXPECT_FALSE(hasUnescapedMarkup(html)) << html;
    // This check reads the page as parsed HTML and also counts event handlers, which the plain
    // text search above cannot notice.
    EXPECT_EQ(parsedScripts(page), "script=0 handlers=0\n");
    EXPECT_NE(html.find("Acme &amp; &lt;Sons&gt;"), std::string::npos);
    EXPECT_NE(html.find("Notes &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot; &#39;a&#39; &lt;b&gt;<br>second line"),
              std::string::npos);
    EXPECT_NE(html.find("&copy; Maker &lt;Ltd&gt;  - Version: 4.0.94"), std::string::npos);

    // The main picture and the logo copy lie beside the page, under names of
    // the page's own, referenced percent-encoded.
    EXPECT_EQ(files.image, (dir / "out" / "page one.jpg").string());
    EXPECT_EQ(files.logo, (dir / "out" / "page one-logo.png").string());
    EXPECT_TRUE(files.third.empty());
    EXPECT_NE(html.find("src=\"page%20one.jpg\""), std::string::npos);
    EXPECT_NE(html.find("src=\"page%20one-logo.png\""), std::string::npos);
    QImage picture(QString::fromStdString(files.image));
    // The picture is read back, so a file that exists but holds no image fails here: its size
    // would not be 800 by 400.
    EXPECT_EQ(picture.size(), QSize(800, 400));
    EXPECT_EQ(QImage(QString::fromStdString(files.logo)).size(), QSize(40, 20));

    // Another page in the same folder keeps its own logo copy.
    HtmlReportFiles other;
    // An empty template name is accepted too. The pictures take their names from the page, so this
    // page must neither reuse nor remove the logo of the first.
    ASSERT_TRUE(qrv::views::WriteHtmlReport(*view, "", (dir / "out" / "my.htm").string(), other, error));
    EXPECT_NE(other.logo, files.logo);
    EXPECT_TRUE(std::filesystem::exists(files.logo));
}

TEST_F(ExportFixture, TemplateFillsEveryKeyAndEscapesWhatItTakesFromTheProfile)
{
    static const char* kKeys[] = {
        "GRAPHIMAGE", "GRAPHIMAGE-2D", "GRAPHIMAGE-TIME_ABOVE", "GRAPHIMAGE-CURE", "GRAPHIMAGE-2D-DEW", "TITLE",
        "RESULTSTABLE", "LOGO", "COMPANYNAME", "SITE", "OVENNAME", "SETUP", "DATE", "TIME", "FILE", "PRODUCT",
        "OPERATOR", "NOTES", "NUMBEROFPROBES", "NUMBEROFPROBESVAL", "SAMPLERATE", "SAMPLERATEVAL", "NUMBERREADINGS",
        "NUMBERREADINGSVAL", "DATALOGGER", "DATALOGGERVAL", "DATALOGGERTYPE", "DATALOGGERTYPEVAL",
        "DATALOGGERFIRMWARE", "DATALOGGERFIRMWAREVAL", "DOWNLOAD", "DOWNLOADVAL", "STARTTIME", "STARTTIMEVAL",
        "BATCHID", "BATCHIDVAL", "CURETYPE", "CURETYPEVAL", "CUSTOM1", "CUSTOMVAL1", "CUSTOM2", "CUSTOMVAL2",
        "COPYRIGHT"};
    {
        // The inner block closes the stream, which puts the template on disk before the report
        // reads it.
        std::ofstream tpl(htmlFolder() + "_standard.html", std::ios::binary);
        tpl << "<html><head><meta charset=iso-8859-1></head><body>\r\n";
        // The name in brackets has no dollar signs and so survives the replacement, which lets
        // each value be matched to its key afterwards.
        for (const char* key : kKeys)
            tpl << "[" << key << "]=$" << key << "$\r\n";
        // Key names may be in lower case, while unknown keys and a single dollar sign stay as
        // written. This line ends in a bare LF and the next has no line end at all, so the CR LF
        // check below covers both.
        tpl << "lower=$title$ unknown=$FOO$ lone=5$ end\n";
        tpl << "<img src=\"$GRAPHIMAGE-2D$\"><img src=\"$GRAPHIMAGE-2D-DEW$\"></body></html>";
    }
    const std::string page = (dir / "report.htm").string();
    HtmlReportFiles files;
    std::string error;
    ASSERT_TRUE(qrv::views::WriteHtmlReport(*view, "_standard.html", page, files, error)) << error;
    const std::string html = readFile(page);
    std::map<std::string, std::string> value;
    std::istringstream lines(html);
    // getline splits at LF and leaves the CR on the line, where it can be checked and then taken
    // off.
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(!line.empty() && line.back() == '\r') << "lines end in CR LF";
        line.pop_back();
        if (line.size() > 2 && line[0] == '[') {
            // For "[TITLE]=run" the bracket is at 6, so the key is the 5 characters from position
            // 1 and the value starts at 8.
            const size_t close = line.find("]=");
            value[line.substr(1, close - 1)] = line.substr(close + 2);
        }
    }
    // The count is checked before any value is looked up by name, because looking up a missing key
    // in the map would add it.
    ASSERT_EQ(value.size(), std::size(kKeys));

    // No download date: its row is absent and its keys stay as written.
    EXPECT_EQ(value["DOWNLOAD"], "$DOWNLOAD$");
    EXPECT_EQ(value["DOWNLOADVAL"], "$DOWNLOADVAL$");
    // Both download keys start with this word and are left out here; a dollar sign in any other
    // value means a key that was not replaced.
    for (const char* key : kKeys)
        if (std::string(key).rfind("DOWNLOAD", 0) != 0)
            EXPECT_EQ(value[key].find('$'), std::string::npos) << key << " left: " << value[key];

    EXPECT_EQ(value["TITLE"], "run &lt;script&gt;.qrv");
    EXPECT_EQ(value["GRAPHIMAGE"], "<IMG ALT=\"run &lt;script&gt;.qrv\" src=\"report.jpg\">");
    // The name is made of the page's stem, the kind of graph and the suffix: "report", "2D",
    // ".jpg". The key gives only this bare name, while GRAPHIMAGE gives a whole IMG tag.
    EXPECT_EQ(value["GRAPHIMAGE-2D"], "report2D.jpg");
    EXPECT_EQ(value["GRAPHIMAGE-TIME_ABOVE"].empty() || value["GRAPHIMAGE-TIME_ABOVE"] == "reportTimeAbove.jpg", true);
    // The dew-point picture has a name of its own, never the 2-D one's.
    EXPECT_NE(value["GRAPHIMAGE-2D-DEW"], value["GRAPHIMAGE-2D"]);
    EXPECT_EQ(value["LOGO"], "report-logo.png");
    EXPECT_EQ(value["COMPANYNAME"], "Acme &amp; &lt;Sons&gt;");
    EXPECT_EQ(value["SITE"], "&quot;Hall&quot; &lt;script&gt;x()&lt;/script&gt;");
    // The profile has no oven, and the keys then give a readable text instead of an empty one.
    EXPECT_EQ(value["OVENNAME"], "No oven");
    EXPECT_EQ(value["SETUP"], "No oven setup");
    EXPECT_EQ(value["FILE"], "File: run &lt;script&gt;.qrv");
    EXPECT_EQ(value["OPERATOR"], "Operator &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot; &#39;a&#39; &lt;b&gt;");
    EXPECT_EQ(value["NOTES"].rfind("Notes &lt;script&gt;", 0), 0u);
    EXPECT_EQ(value["NUMBEROFPROBES"], "Number of probes:");
    EXPECT_EQ(value["NUMBEROFPROBESVAL"], "2");
    EXPECT_EQ(value["NUMBERREADINGSVAL"], "600");
    EXPECT_EQ(value["SAMPLERATEVAL"], qrv::views::EscapeHtml(qrv::views::FormatSampleRate(1000)));
    EXPECT_EQ(value["STARTTIME"], "Start Time:");
    EXPECT_EQ(value["CURETYPE"], "Cure Calculation:");
    EXPECT_EQ(value["CUSTOM1"], "Line &lt;1&gt;:");
    EXPECT_EQ(value["CUSTOMVAL1"], "Detail &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot; &#39;a&#39; &lt;b&gt;");
    // A custom line without content gives empty texts, so the key vanishes from the page; only the
    // missing download date keeps its keys.
    EXPECT_EQ(value["CUSTOM2"], "");
    EXPECT_EQ(value["CUSTOMVAL2"], "");
    EXPECT_EQ(value["COPYRIGHT"].find("&copy; Maker &lt;Ltd&gt;"), value["COPYRIGHT"].find("&copy;"));
    EXPECT_EQ(value["RESULTSTABLE"].rfind("<TABLE class=\"res\"", 0), 0u);

    EXPECT_NE(html.find("lower=run &lt;script&gt;.qrv unknown=$FOO$ lone=5$ end\r\n"), std::string::npos);
    EXPECT_NE(html.find("<meta charset=utf-8>"), std::string::npos);
    // The footer stands only where the template asked for it.
    EXPECT_EQ(html.find("</html>\r\n"), html.size() - 9);
    EXPECT_FALSE(hasUnescapedMarkup(html));
    EXPECT_EQ(parsedScripts(page), "script=0 handlers=0\n");

    // Each picture of a graph placeholder exists once and is listed.
    ASSERT_FALSE(files.extraImages.empty());
    // The template asks for the 2-D graph twice, once in its own line and once in an img tag, yet
    // the picture may be listed only once.
    for (const std::string& image : files.extraImages) {
        EXPECT_TRUE(std::filesystem::exists(image)) << image;
        EXPECT_EQ(std::count(files.extraImages.begin(), files.extraImages.end(), image), 1);
    }
    EXPECT_NE(std::find(files.extraImages.begin(), files.extraImages.end(), (dir / "report2D.jpg").string()),
              files.extraImages.end());
}

TEST_F(ExportFixture, TemplateWithoutCopyrightGetsTheFooterAfterItsLastLine)
{
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // file is opened again to append to it.
    std::ofstream(htmlFolder() + "_email.html") << "<p>$TITLE$</p>";
    // With "HTMLImageDIBS" set the placeholders' pictures are vector files.
    qrv::WriteSettingInt("Graph Options", "HTMLImageDIBS", 1);
    std::ofstream(htmlFolder() + "_email.html", std::ios::app) << "\n<img src=\"$GRAPHIMAGE-2D$\">\n";
    const std::string page = (dir / "mail.htm").string();
    HtmlReportFiles files;
    std::string error;
    ASSERT_TRUE(qrv::views::WriteHtmlReport(*view, "_email.html", page, files, error)) << error;
    const std::string html = readFile(page);
    // Both lines come out with CR LF although the template has bare LF, and the footer's table
    // follows directly after the last one.
    EXPECT_EQ(html.rfind("<p>run &lt;script&gt;.qrv</p>\r\n<img src=\"mail2D.svg\">\r\n<TABLE", 0), 0u) << html;
    EXPECT_NE(html.find("&copy; Maker"), std::string::npos);
    // The main picture is a PNG here while the placeholder's picture is an SVG, so the two formats
    // have to be looked at separately.
    EXPECT_EQ(files.image, (dir / "mail.png").string());
    EXPECT_NE(readFile((dir / "mail2D.svg").string()).find("<svg"), std::string::npos);
}

TEST_F(ExportFixture, PageThatCannotBeCreatedSaysSoAndWritesNothing)
{
    HtmlReportFiles files;
    std::string error;
    EXPECT_FALSE(qrv::views::WriteHtmlReport(*view, "", (dir / "missing" / "p.htm").string(), files, error));
    EXPECT_NE(error.find("cannot be created"), std::string::npos);
    // A page that cannot be opened must stop the work before a picture is listed, so the caller
    // has no files to clear away.
    EXPECT_TRUE(files.image.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(ExportFixture, WebPagePreviewShowsTheGraphFromAPrivateFolder)
{
    std::string opened;
    // The function that would open a browser is replaced by one that only notes the path.
    // Returning true tells the command that the page was opened.
    qrv::views::GetExportShell().openPage = [&](const std::string& page) {
        opened = page;
        return true;
    };
    bool sendAvailable = false;
    qrv::cmd::CmdMsg execute = qrv::cmd::CmdMsg::Execute();
    ASSERT_TRUE(qrv::views::RouteDocumentExportCommand(qrv::views::ID_EXPORT_WEB_PREVIEW, view.get(), nullptr,
                                                       execute, sendAvailable));
    // The shell object is shared with the rest of the program, and the function refers to a local
    // variable of this test, so it must not stay in place once the test is over.
    qrv::views::GetExportShell().openPage = nullptr;
    ASSERT_FALSE(opened.empty());
    const auto folder = std::filesystem::path(opened).parent_path();
    // The mask leaves only the permission bits, which must be exactly read, write and enter for
    // the owner: one bit for group or others fails the test.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << "only the user reaches the preview's folder";
    EXPECT_NE(folder, std::filesystem::temp_directory_path());
    EXPECT_EQ(parsedScripts(opened), "script=0 handlers=0\n");

    const std::string browser = run("command -v chromium-headless-shell chromium 2>/dev/null | head -n 1");
    // The checks above have already run by now; only the look at the rendered page is skipped on a
    // machine without a browser.
    if (browser.empty())
        GTEST_SKIP() << "no headless browser installed";
    const std::string shot = (dir / "shot.png").string();
    // The path found by the shell ends in a line break. The last character is cut off, or the
    // command would break in two before its options.
    run(browser.substr(0, browser.size() - 1) + " --headless --no-sandbox --disable-gpu --hide-scrollbars "
        "--window-size=1200,900 --screenshot='" + shot + "' 'file://" + opened + "' 2>/dev/null");
    QImage screen(QString::fromStdString(shot));
    ASSERT_FALSE(screen.isNull()) << "the browser wrote no screenshot";
    // The limits are those of countNear in the graph tests, applied here to a picture of the whole
    // window and not of the graph alone.
    int reddish = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            reddish += qRed(p) > qGreen(p) + 80 && qRed(p) > qBlue(p) + 80;
        }
    EXPECT_GT(reddish, 100) << "the graph picture with its red curve is shown";
    screen.save(QString::fromStdString((std::filesystem::temp_directory_path() / "curaval-preview-shot.png").string()));
}

namespace {

// The templates shipped for the HTML folder.
std::string shippedTemplate(const std::string& name)
{
    // The templates are read from the source tree, so the test sees the files as they are kept
    // there and not an installed copy.
    return readFile(std::string(QRV_SOURCE_DIR) + "/views/export/templates/" + name);
}

// The "$KEY$" texts a page still holds.
std::vector<std::string> placeholdersLeft(const std::string& page)
{
    std::vector<std::string> left;
    for (size_t at = page.find('$'); at != std::string::npos; at = page.find('$', at + 1)) {
        size_t end = at + 1;
        // The cast matters for UTF-8 pages: bytes above 127 can be negative as char, and isupper
        // and isdigit are undefined for such values.
        while (end < page.size() && (std::isupper(static_cast<unsigned char>(page[end])) ||
                                     std::isdigit(static_cast<unsigned char>(page[end])) || page[end] == '-' ||
                                     page[end] == '_'))
            ++end;
        // At least one character is needed between the signs, so "$$" is no placeholder. Neither
        // is the sign in "5$ end", since a space stops the run before a second dollar.
        if (end < page.size() && page[end] == '$' && end > at + 1) {
            left.push_back(page.substr(at, end - at + 1));
            // The closing sign is used up. In "$A$B$" only "$A$" is found; without this step its
            // last sign would open a second match, "$B$".
            at = end;
        }
    }
    return left;
}

}  // namespace

TEST_F(ExportFixture, ShippedTemplatesGiveAPageWithEveryKeyReplaced)
{
    // A downloaded run: every fact the templates name is known.
    graphtest::profileOf(*doc).SetDateTime(ZLM_DOWNLOAD_DATE_TIME, 45000.75);
    for (const std::string name : {"_standard.html", "_email.html"}) {
        SCOPED_TRACE(name);
        const std::string shipped = shippedTemplate(name);
        ASSERT_FALSE(shipped.empty()) << "the template ships with the program";
        // The template must hold placeholders to begin with, or the empty list expected of the
        // finished page would prove nothing.
        EXPECT_FALSE(placeholdersLeft(shipped).empty());
        std::ofstream(htmlFolder() + name, std::ios::binary) << shipped;

        // The leading underscore and the five characters of ".html" are dropped: "_standard.html"
        // has 14 characters, and the 8 from position 1 give "standard".
        const std::string page = (dir / (name.substr(1, name.size() - 6) + ".htm")).string();
        HtmlReportFiles files;
        std::string error;
        ASSERT_TRUE(qrv::views::WriteHtmlReport(*view, name, page, files, error)) << error;
        const std::string html = readFile(page);
        // Comparing with an empty list, and not just asking for emptiness, makes a failure print
        // the keys that were left.
        EXPECT_EQ(placeholdersLeft(html), std::vector<std::string>{});
        // The template's own page, not the built-in one, with the profile's
        // texts escaped as everywhere else.
        EXPECT_EQ(html.find("DTD HTML 4.0"), std::string::npos);
        EXPECT_NE(html.find("Acme &amp; &lt;Sons&gt;"), std::string::npos);
        EXPECT_NE(html.find("<TABLE class=\"res\""), std::string::npos);
        EXPECT_NE(html.find("src=\"" + fileName(files.image) + "\""), std::string::npos);
        EXPECT_NE(html.find("src=\"" + fileName(files.logo) + "\""), std::string::npos);
        EXPECT_NE(html.find("&copy; Maker"), std::string::npos);
        EXPECT_FALSE(hasUnescapedMarkup(html));
        EXPECT_EQ(parsedScripts(page), "script=0 handlers=0\n");
        EXPECT_TRUE(std::filesystem::exists(files.image));
        EXPECT_TRUE(std::filesystem::exists(files.logo));

        // The page as a browser shows it: the graph with its red curve.
        const std::string browser = run("command -v chromium-headless-shell chromium 2>/dev/null | head -n 1");
        // Going on with the loop, where a skip would end the test, keeps the checks of the second
        // template on machines without a browser.
        if (browser.empty())
            continue;
        const std::string shot = (dir / (name + ".png")).string();
        run(browser.substr(0, browser.size() - 1) + " --headless --no-sandbox --disable-gpu --hide-scrollbars "
            "--window-size=1200,1000 --screenshot='" + shot + "' 'file://" + page + "' 2>/dev/null");
        QImage screen(QString::fromStdString(shot));
        ASSERT_FALSE(screen.isNull()) << "the browser wrote no screenshot";
        int reddish = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QRgb p = screen.pixel(x, y);
                reddish += qRed(p) > qGreen(p) + 80 && qRed(p) > qBlue(p) + 80;
            }
        EXPECT_GT(reddish, 100) << "the graph picture is shown";
        screen.save(QString::fromStdString(
            (std::filesystem::temp_directory_path() / ("curaval-template" + name + ".png")).string()));
    }
}

TEST_F(ExportFixture, ResultsAreTakenAgainOnlyWhileTheProfileIsUnchanged)
{
    CProfileDocument& profile = graphtest::profileOf(*doc);
    // Maximum over the whole run, average over the shown span, and the peak
    // difference between the probes.
    const struct {
        int kind, range;
    } columns[] = {{0, -2}, {4, -1}, {9, -2}};
    // The number of columns is set first, and then each column is filled at its index.
    profile.SetOption(4, int32_t(std::size(columns)));
    for (size_t k = 0; k < std::size(columns); ++k) {
        CResultColumn column;
        column.SetKind(columns[k].kind);
        column.SetZoomRange(columns[k].range);
        column.SetIncludeAir(true);
        column.SetIncludeVirtual(1);
        ASSERT_TRUE(profile.SetResultColumn(0, int(k), column, "$$"));
    }
    // This builds a table directly and does not ask for the kept one, so it gives the values that
    // a kept table has to match.
    auto fresh = [&](int unit) {
        qrv::views::ResultsTable table;
        qrv::views::BuildResultsTable(&profile, table, 0, unit);
        return table.cells;
    };
    const qrv::views::ResultsTable& first = qrv::views::CurrentResultsTable(&profile, 0);
    // The three columns set above come with one more in the finished table.
    ASSERT_EQ(first.columns, 4);
    // The cells are copied because first refers to the kept table, which later calls may fill with
    // new results.
    const std::vector<std::string> before = first.cells;
    EXPECT_EQ(before, fresh(0));
    // Unchanged: the same table, not a new one.
    EXPECT_EQ(&qrv::views::CurrentResultsTable(&profile, 0), &first);
    EXPECT_EQ(qrv::views::CurrentResultsTable(&profile, 0).cells, before);

    // Each change below changes the numbers; the table follows every one.
    const std::function<void()> changes[] = {
        [&] {  // the readings of the first probe, written into their block
            std::vector<qrv::ReadingWord> words(size_t(profile.GetSampleCount()));
            for (size_t s = 0; s < words.size(); ++s)
                words[s] = qrv::EncodeTemperature(40.0 + 250.0 * (1 - std::exp(-double(s) / 90.0)));
            profile.SetStructValue(18, 0, words.data(), int(words.size() * 4));
            profile.ReloadCachedValues();
        },
        [&] {  // the zoom the results of the shown span are taken over
            // Of the three columns only the average uses range -1, the shown span, so the zoom is
            // what moves its value.
            profile.SetZoomRange(-1, 10, 200);
        },
    };
    std::vector<std::string> last = before;
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // The changes build on one another, so the second table is taken from the new readings
        // with the new zoom.
        changes[i]();
        const std::vector<std::string> now = qrv::views::CurrentResultsTable(&profile, 0).cells;
        EXPECT_EQ(now, fresh(0));
        last = now;
    }
    EXPECT_NE(last, before) << "the changes changed the results";
    // Another unit is another table.
    EXPECT_EQ(qrv::views::CurrentResultsTable(&profile, 1).cells, fresh(1));
    // A table kept for one unit must not answer for another, even though the profile is the same.
    EXPECT_NE(qrv::views::CurrentResultsTable(&profile, 1).cells, last);
}

// The page's picture is kept for the next page of the unchanged profile,
// though building the page (its results table, its run information) makes
// blocks the documents lacked; any change of what it is drawn from (here
// the readings) is never answered with the picture from before it.
TEST_F(ExportFixture, NextPageOfTheUnchangedProfileTakesItsPictureAgain)
{
    CProfileDocument& profile = graphtest::profileOf(*doc);
    const qrv::Rect r = view->GetGraphRect();
    const QSize size(r.width(), r.height());
    // The quality is part of the format name, for example "jpeg 70", so a picture kept at one
    // quality is not used for a page that needs another.
    const std::string jpeg = "jpeg " + std::to_string(qrv::views::JpegQuality());
    // Type and size must be those the page uses, or the key would ask for a different picture and
    // find none. It is worked out on each call and so follows the document's current state.
    auto kept = [&] { return view->FindKeptPicture(view->PictureKey(view->GetGraphType(), size, jpeg)) != nullptr; };
    // Every page has its own name and so its own picture file. Equal bytes then mean that the
    // picture was written again, not that one file was read twice.
    auto page = [&](const std::string& name) {
        HtmlReportFiles files;
        std::string error;
        EXPECT_TRUE(qrv::views::WriteHtmlReport(*view, "", htmlFolder() + name + ".htm", files, error)) << error;
        EXPECT_EQ(files.image, htmlFolder() + name + ".jpg");
        return readFile(files.image);
    };

    const std::string first = page("first");
    // Blocks made while the page is built change the documents, so the picture must be found under
    // their state afterwards and not under the one before.
    EXPECT_TRUE(kept()) << "kept under the state the page left";
    EXPECT_EQ(page("second"), first);

    std::vector<qrv::ReadingWord> words(size_t(profile.GetSampleCount()));
    // The first probe's readings become a straight climb from 40 to just under 140 degrees, a
    // clearly different curve.
    for (size_t s = 0; s < words.size(); ++s)
        words[s] = qrv::EncodeTemperature(40.0 + 100.0 * double(s) / double(words.size()));
    profile.SetStructValue(18, 0, words.data(), int(words.size() * 4));
    profile.ReloadCachedValues();
    // The check comes before the next page is written, because that page keeps a new picture and
    // the question would then be answered with yes.
    EXPECT_FALSE(kept()) << "new readings are a new picture";
    const std::string changed = page("changed");
    EXPECT_NE(changed, first);
    EXPECT_TRUE(kept());
    // With the kept picture dropped, the next page has to draw again; equal bytes show that
    // drawing and encoding give the same result for the same state.
    view->InvalidateContent(false);
    EXPECT_EQ(page("drawn"), changed) << "the kept picture is the one a fresh drawing gives";
}
