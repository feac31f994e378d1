// The manual as shipped: every language folder under help/ ("qj" + language
// id) holds the same pages as the English set, every help context the
// program uses has its topic (an element with the id) on its page in every
// language, no link or picture is dead, and the build made the copy beside
// the program and the PDF manual of each language from the same pages.
#include "ui/common/help.h"
#include "ui/common/helptopics.h"

#include <QImageReader>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The pages as written in the source tree; kBuiltHelp below is the copy that the build puts beside
// the program.
const fs::path kHelp = fs::path(QRV_SOURCE_DIR) / "help";
const fs::path kBuiltHelp = fs::path(QRV_BIN_DIR) / "help";

// Binary mode keeps the bytes as they are, which the comparison with the built copy relies on. A
// file that cannot be opened reads as an empty string, not as an error.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The language folders present, found the way the build finds them.
std::vector<std::string> Languages()
{
    std::vector<std::string> languages;
    for (const auto& entry : fs::directory_iterator(kHelp))
        if (entry.is_directory() && entry.path().filename().string().rfind("qj", 0) == 0 &&
            fs::exists(entry.path() / "index.html"))
            languages.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting keeps the order of checks and messages the
    // same on each run.
    std::sort(languages.begin(), languages.end());
    return languages;
}

// Takes only the .html files directly in the folder, so pictures do not count. As sets, two
// folders compare equal whatever order they are read in.
std::set<std::string> Pages(const fs::path& folder)
{
    std::set<std::string> pages;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".html")
            pages.insert(entry.path().filename().string());
    return pages;
}

std::set<std::string> Ids(const std::string& html)
{
    // The blank before id keeps attributes such as data-id from matching. The literal needs its
    // own delimiter because the pattern contains )" itself.
    static const std::regex id(R"re(\sid="([^"]*)")re");
    std::set<std::string> ids;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
        ids.insert((*it)[1]);
    return ids;
}

TEST(Manual, EnglishAndGermanAreThereAndEveryLanguageIsAnIdTheProgramUses)
{
    const std::vector<std::string> languages = Languages();
    EXPECT_NE(std::find(languages.begin(), languages.end(), "qj409"), languages.end());
    EXPECT_NE(std::find(languages.begin(), languages.end(), "qj407"), languages.end());
    for (const std::string& language : languages) {
        // Drops "qj" and reads the rest as hexadecimal: "qj409" gives 0x409, which is 1033.
        const unsigned long id = std::stoul(language.substr(2), nullptr, 16);
        // Turning the number back into a name must give the same folder. A name in another
        // spelling, such as "qj40C" or "qj0409", has a valid number but fails here.
        EXPECT_EQ(qrv::CHelp::HelpFolderName(uint16_t(id)), language) << "a folder the program never asks for";
    }
}

TEST(Manual, EveryLanguageHasTheEnglishPages)
{
    const std::set<std::string> english = Pages(kHelp / "qj409");
    EXPECT_TRUE(english.count("index.html") && english.count("keywords.html"));
    // The English set is checked against the program's topics first; the loop below then holds the
    // other languages to that set, so a page too many fails as well as one too few.
    for (const qrv::HelpTopic& topic : qrv::HelpTopics())
        EXPECT_TRUE(english.count(topic.page)) << topic.page;
    for (const std::string& language : Languages())
        EXPECT_EQ(Pages(kHelp / language), english) << language;
}

TEST(Manual, EveryHelpContextHasItsTopicInEveryLanguage)
{
    for (const std::string& language : Languages()) {
        // Keeps the ids of each page already read, since several topics can share a page. It is
        // made anew per language because the page names repeat.
        std::map<std::string, std::set<std::string>> ids;
        for (const qrv::HelpTopic& topic : qrv::HelpTopics()) {
            const fs::path page = kHelp / language / topic.page;
            if (!ids.count(topic.page))
                ids[topic.page] = Ids(Read(page));
            // The id is the context in decimal: context 72160 needs an element with id="72160".
            EXPECT_TRUE(ids[topic.page].count(std::to_string(topic.context)))
                << language << "/" << topic.page << " lacks the topic " << topic.context << " (" << topic.what << ")";
        }
        // Context 0: the contents page.
        EXPECT_TRUE(Ids(Read(kHelp / language / "index.html")).count("0")) << language;
    }
}

// Every href and src of every page leads to a file of the manual, and a
// fragment to an element of that page; no page repeats an id.
TEST(Manual, NoDeadLinksOrPicturesInAnyLanguage)
{
    static const std::regex ref(R"re(\s(href|src)="([^"]*)")re");
    static const std::regex id(R"re(\sid="([^"]*)")re");
    // Resolved like the link targets below, so that the two can be compared as plain text
    // prefixes.
    const fs::path root = fs::weakly_canonical(kHelp);
    int links = 0;
    for (const std::string& language : Languages()) {
        for (const auto& entry : fs::recursive_directory_iterator(kHelp / language)) {
            if (entry.path().extension() != ".html")
                continue;
            const std::string html = Read(entry.path());
            const std::string where = language + "/" + entry.path().filename().string();
            // A multiset keeps repeated ids, which a set would hide. The loop below runs over the
            // distinct ids, so each repeated one is reported once.
            std::multiset<std::string> seen;
            for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
                seen.insert((*it)[1]);
            for (const std::string& one : std::set<std::string>(seen.begin(), seen.end()))
                EXPECT_EQ(seen.count(one), 1u) << where << " repeats the id " << one;
            for (auto it = std::sregex_iterator(html.begin(), html.end(), ref); it != std::sregex_iterator(); ++it) {
                const std::string target = (*it)[2];
                ++links;
                ASSERT_FALSE(target.empty()) << where;
                if (target.rfind("https://", 0) == 0 || target.rfind("mailto:", 0) == 0)
                    continue;
                EXPECT_EQ(target.find("://"), std::string::npos) << where << ": " << target;
                // "ovens.html#72160" splits into the file "ovens.html" and the fragment "72160".
                // "#72160" alone leaves the file empty, which means the page itself.
                const size_t hash = target.find('#');
                const std::string file = target.substr(0, hash);
                const std::string fragment = hash == std::string::npos ? std::string() : target.substr(hash + 1);
                // weakly_canonical resolves ".." and accepts a path that does not exist, so a dead
                // link becomes a failed check below and not an exception.
                const fs::path path = file.empty() ? entry.path() : fs::weakly_canonical(entry.path().parent_path() / file);
                EXPECT_TRUE(fs::is_regular_file(path)) << where << ": dead link " << target;
                // The root is the whole help folder, so a page may link to another language's set
                // but not to a file elsewhere.
                EXPECT_EQ(path.string().rfind(root.string(), 0), 0u) << where << ": leads out of the manual: " << target;
                if (!fragment.empty() && fs::is_regular_file(path))
                    EXPECT_TRUE(Ids(Read(path)).count(fragment)) << where << ": no element " << fragment << " in " << target;
                // These checks are for pictures only: a PNG that Qt can decode, smaller than 200
                // KiB (204800 bytes).
                if ((*it)[1] == "src" && fs::is_regular_file(path)) {
                    EXPECT_EQ(path.extension(), ".png") << where << ": " << target;
                    EXPECT_TRUE(QImageReader(QString::fromStdString(path.string())).canRead()) << target;
                    EXPECT_LT(fs::file_size(path), 200u * 1024) << target << " is too large for the manual";
                }
            }
        }
    }
    // Guards against an empty pass: if the folders or the pattern matched nothing, the loops above
    // would check nothing and still succeed.
    EXPECT_GT(links, 100);
}

// Returns what the command writes to standard output. The exit status is dropped, so a command
// that fails without output looks the same as one that could not be started: an empty string.
std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // A read may fill only part of the buffer, so exactly n bytes are appended; zero means the
        // end of the output.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// Text without blanks and hyphens: the PDF's text breaks lines, and joins a
// word broken at its hyphen.
std::string Squeeze(const std::string& text)
{
    std::string out;
    // isspace is undefined for negative values, and the bytes of UTF-8 letters are negative where
    // char is signed, hence the cast.
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '-')
            out += c;
    return out;
}

// The build copied every language beside the program and made its PDF manual
// from the same pages: the headings of the pages are in the PDF's text.
TEST(Manual, TheBuildShipsEveryLanguageWithItsPdfManual)
{
    // The shell prints where the tool is found and nothing when it is not, so empty output means
    // it is missing.
    if (RunCommand("command -v pdftotext").empty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The heading has to be plain text: a tag inside the h1 would stop the match, and the page
    // would count as having no heading.
    static const std::regex h1(R"re(<h1[^>]*>([^<]*)</h1>)re");
    for (const std::string& language : Languages()) {
        // The pages must match byte for byte, so a copy left from before an edit fails.
        for (const std::string& page : Pages(kHelp / language))
            EXPECT_EQ(Read(kBuiltHelp / language / page), Read(kHelp / language / page)) << language << "/" << page;
        const fs::path pdf = kBuiltHelp / (language + ".pdf");
        ASSERT_TRUE(fs::is_regular_file(pdf)) << pdf;
        // The quotes keep a path with blanks together as one argument for the shell.
        const std::string info = RunCommand("pdfinfo '" + pdf.string() + "'");
        std::smatch pages;
        // A line such as "Pages:   42" gives "42" as group 1. The match points into `info`, which
        // therefore has to outlive it.
        ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) << info;
        EXPECT_GE(std::stoi(pages[1]), int(Pages(kHelp / language).size())) << "a sheet per page at least";
        // The final "-" sends the text to standard output. It is extracted and squeezed once per
        // language, then searched for the heading of each page.
        const std::string text = Squeeze(RunCommand("pdftotext -enc UTF-8 '" + pdf.string() + "' -"));
        for (const std::string& page : Pages(kHelp / language)) {
            const std::string html = Read(kHelp / language / page);
            std::smatch heading;
            ASSERT_TRUE(std::regex_search(html, heading, h1)) << language << "/" << page << " has no heading";
            // Both sides are squeezed alike, so "Profile sheet" is looked for as "Profilesheet"
            // and is found even where the PDF breaks the line between the words.
            EXPECT_NE(text.find(Squeeze(heading[1])), std::string::npos)
                << language << "/" << page << ": \"" << heading[1] << "\" is not in the PDF";
        }
    }
}

// With QRV_GRAB_DIR set, a few pages as a simple HTML viewer shows them.
TEST(Manual, PagesRenderedForALook)
{
    // The variable names the folder for the pictures. The test has no expectations: it only
    // produces something to look at.
    const char* grabs = std::getenv("QRV_GRAB_DIR");
    if (!grabs)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    for (const std::string& language : Languages())
        for (const char* page : {"index.html", "downloading.html", "profile-sheet.html"}) {
            QTextBrowser browser;
            browser.resize(900, 1200);
            browser.setSource(QUrl::fromLocalFile(QString::fromStdString((kHelp / language / page).string())));
            browser.show();
            // Passing the three values in one arg() call fills the places together, so a percent
            // sign in the folder's name is not taken for a place. A result is
            // "manual-qj409-index.html.png".
            browser.grab().save(QStringLiteral("%1/manual-%2-%3.png")
                                    .arg(grabs, QString::fromStdString(language), QString::fromLatin1(page)));
        }
}

}  // namespace
