// A profile with hostile texts in a graph view, with the settings and the
// company details in files of the test's own.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "data/profiledocument.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"
#include "tests/views/graphview/graphviewtest.h"
#include "views/print/reportprinter.h"
#include "views/results/viewservices.h"

namespace exporttest {

// Texts that would be markup if written as they stand.
inline const std::string kHostile = "<script>alert(1)</script> & \"q\" 'a' <b>";

// Binary mode keeps line ends as they were written. A file that cannot be opened gives an empty
// string, the same as an empty file.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command and returns its standard output. The exit status is dropped, and a pipe
// that cannot be opened gives an empty string, so callers have to check the text itself.
inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Tests derive from this to get a ready document and view. The hooks set here are global, so each
// one is cleared again in TearDown.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::SetSettingsRoots("ZLM Curaval", "Curaval");
        std::filesystem::create_directories(dir / "html");
        // A logo whose name has a blank: the copy must not be cut at it.
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        logo.save(QString::fromStdString((dir / "my logo.png").string()));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the registry is pointed at it. The doubled escapes leave \" in the file, which makes the
        // site value start with a quoted "Hall".
        std::ofstream(dir / "machine.reg") << "Windows Registry Editor Version 5.00\n\n"
                                           << "[HKEY_LOCAL_MACHINE\\software\\Ostavik\\Curaval\\4.0]\n"
                                           << "\"Company\"=\"Acme & <Sons>\"\n"
                                           << "\"Site\"=\"\\\"Hall\\\" <script>x()</script>\"\n"
                                           << "\"Logo\"=\"" << (dir / "my logo.png").string() << "\"\n";
        qrv::registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", false);
        // Written after setFiles so that the setting lands in the test's own files.
        qrv::WriteSettingString("Path", "10", (dir / "html").string() + "/");
        qrv::print::Shell().copyrightText = [] { return "(c) Maker <Ltd>"; };
        qrv::print::Shell().versionText = [] { return "4.0.94"; };
        qrv::views::Services().customFields = [] {
            return std::vector<qrv::views::CustomFieldInfo>{{"Line <1>", true, false, {}}};
        };

        graphtest::ProfileSpec spec;
        spec.startDate = 45000.5;
        // A heating curve that starts at 20 and nears 200: at sample 120 it has covered about 63
        // percent of the rise, roughly 134. The second probe is quicker but levels off towards
        // 170.
        spec.probes.push_back(graphtest::curve(600, [](int s) { return 20 + 180 * (1 - std::exp(-s / 120.0)); }));
        spec.probes.push_back(graphtest::curve(600, [](int s) { return 20 + 150 * (1 - std::exp(-s / 100.0)); }));
        spec.colours = {qrv::rgb(255, 0, 0), qrv::rgb(0, 160, 0)};
        doc = graphtest::profileDoc(spec);
        CProfileDocument& profile = graphtest::profileOf(*doc);
        profile.SetInfoText(0, "Notes " + kHostile + "\nsecond line");
        profile.SetInfoText(1, "Operator " + kHostile);
        profile.SetDetailText(0, "Detail " + kHostile);
        doc->SetTitle("run <script>.qrv");
        // The view gets a plain pointer while the fixture keeps ownership, so the document must
        // outlive the view. The texts and title are set beforehand.
        view = graphviewtest::makeView(doc.get(), {800, 436});
    }
    void TearDown() override
    {
        // The view goes before the document it points to, and both go while the hooks are still
        // set.
        view.reset();
        doc.reset();
        qrv::views::Services().customFields = nullptr;
        qrv::print::Shell().copyrightText = nullptr;
        qrv::print::Shell().versionText = nullptr;
        qrv::registry::Registry::instance().configure("ZLM Curaval");
    }
    std::string htmlFolder() const { return (dir / "html").string() + "/"; }

    TempDir dir;
    std::unique_ptr<CSrcDoc> doc;
    std::unique_ptr<CViewGraphContainer> view;
};

// Script elements and event-handler attributes an HTML parser finds in a
// file: "script=N handlers=M".
inline std::string parsedScripts(const std::string& path)
{
    // The script uses single quotes only, because the shell command wraps it in double quotes.
    // HTMLParser lowers tag and attribute names, so SCRIPT counts too, while escaped text such as
    // &lt;script&gt; does not.
    const std::string script =
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    scripts = 0\n"
        "    handlers = 0\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if tag == 'script': P.scripts += 1\n"
        "        P.handlers += sum(1 for k, v in attrs if k.startswith('on'))\n"
        "p = P()\n"
        "p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "print('script=%d handlers=%d' % (P.scripts, P.handlers))\n";
    // A page with one script element and one onload attribute gives "script=1 handlers=1" and a
    // line end. The path may hold blanks but no single quote.
    return run("python3 -c \"" + script + "\" '" + path + "'");
}

}  // namespace exporttest
