// The text helper: texts by id from the language library in force (English
// without one), file filters, and the path display.
#include "ui/controls/uitexts.h"

#include "lang/languagelibrary.h"
#include "settings/settings.h"

#include <QFontMetrics>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace qrv::ui;

namespace {

// Settings with no stored language that drop every write, so the language manager has only the id
// the test passes to go on.
class NoSettings : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

}  // namespace

// The same two calls are made before and after a library is in force. Without one the English
// argument comes back unchanged; with the German one (0x407) the id decides and the argument is
// only the fallback.
TEST(UiTexts, FromTheLibraryInForceElseEnglish)
{
    EXPECT_EQ(DialogText(253, 1308, "Target Folder:"), "Target Folder:");
    EXPECT_EQ(ResourceText(1274, "Save changes to %1"), "Save changes to %1");
    // Declared before the manager, which is given its address: locals are destroyed in reverse
    // order, so the settings outlive it.
    NoSettings settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    ASSERT_TRUE(manager.LoadLanguageLibrary(0x407).requestedLoaded);
    qrv::SetCurrentLanguageManager(&manager);
    qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
    EXPECT_EQ(DialogText(253, 1308, "Target Folder:"), "Zielordner:");
    EXPECT_EQ(ResourceText(1274, "Save changes to %1"), QString::fromUtf8("Änderungen an %1 speichern"));
    // An id the library does not hold falls back to the English argument even while German is in
    // force.
    EXPECT_EQ(DialogText(253, 4711, "Not there"), "Not there");
    // Both settings are program-wide and the manager is a local, so they are cleared before it
    // goes; later tests would otherwise meet a dangling pointer.
    qrv::SetCurrentLanguageManager(nullptr);
    qrv::SetStringLoader(nullptr);
}

TEST(UiTexts, FilterListsShowTheirPatternsOnce)
{
    struct Case {
        const char* resource;
        QStringList filters;
    };
    // A resource is a run of description|patterns pairs. The patterns replace a bracketed pattern
    // list in the description, empty entries as in ;; are dropped, and *.* becomes *. Brackets
    // such as (1998) hold no pattern, so they stay and the list is appended. A pair without
    // patterns is left out, and reading goes on with the next one.
    const Case cases[] = {
        {"Templates|*.tem|", {"Templates (*.tem)"}},
        {"Profiles (*.csv,*.bch)|*.csv;*.bch;;*.qrv|All Files (*.*)|*.*||",
         {"Profiles (*.csv *.bch *.qrv)", "All Files (*)"}},
        {"Text (*.csv)|*.csv|", {"Text (*.csv)"}},
        {"Old (1998) runs|*.run|", {"Old (1998) runs (*.run)"}},
        {"(*.x)|*.x|", {"(*.x) (*.x)"}},  // nothing but patterns: kept as written
        {"", {}},
        {"Broken|", {}},
        {"No patterns||Text|*.txt|", {"Text (*.txt)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterListFromResource(c.resource), c.filters) << c.resource;
}

TEST(UiTexts, PathDisplayShortensInTheMiddleAndKeepsThePath)
{
    const QString path = QStringLiteral("/home/operator/Profiles/Line 3/Powder oven/2026/December/run <12>.qrv");
    CPathStatic label;
    label.resize(200, 20);
    label.show();
    label.SetText(path);
    EXPECT_EQ(label.GetText(), path);
    EXPECT_EQ(label.toolTip(), path);
    const QString shown = label.text();
    EXPECT_LT(shown.size(), path.size());
    EXPECT_TRUE(shown.startsWith("/home"));
    EXPECT_TRUE(shown.endsWith(".qrv"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));  // the ellipsis in the middle
    // Measured with the label's own font, since the shortening goes by pixel width and not by a
    // number of characters.
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), 200);

    // Wide enough: the whole path; as a link: escaped inside an anchor.
    label.resize(label.fontMetrics().horizontalAdvance(path) + 40, 20);
    EXPECT_EQ(label.text(), path);
    label.SetLink(true);
    // The path holds <12>, which rich text would take for a tag, so it has to be escaped. The href
    // is a fixed word; the path itself is only in the visible text.
    EXPECT_EQ(label.text(), "<a href=\"file\">" + path.toHtmlEscaped() + "</a>");
    if (const char* dir = std::getenv("QRV_GRAB_DIR")) {
        label.resize(260, 24);
        label.grab().save(QString::fromUtf8(dir) + "/path_link.png");
    }
}
