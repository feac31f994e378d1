// Draws the profile sheet's pages and the column dialog into PNG files, in
// English and German, to look at: grab_sheet <folder>.
#include "data/srcdoc.h"
#include "lang/languagelibrary.h"
#include "settings/settings.h"
#include "tests/views/sheet/sheettest.h"
#include "ui/controls/headerlistwnd.h"
#include "views/pages/columndlg.h"
#include "views/profile/collectiondetails.h"
#include "views/profile/profiledirectory.h"
#include "views/profile/profilesheet.h"
#include "views/results/viewservices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Reports that no language is stored and drops writes, so the language comes from the
// LoadLanguageLibrary calls in main and nothing about it outlasts the run.
class NoSettings : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    // Settings of this run only: the library folders are the examples'.
    std::string config = (std::filesystem::temp_directory_path() / "grab_sheet.XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so config then holds the real folder
    // name. The variable has to be set before QApplication starts and before the first setting is
    // written, or the paths below would land in the user's own settings.
    if (::mkdtemp(config.data()))
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? argv[1] : "grabs";
    QDir().mkpath(out);
    const std::string examples = std::string(QRV_SOURCE_DIR) + "/examples/";
    // The numbers are the library numbers that links carry between dollar signs: "$3$Polyester
    // powder 180.prd" further down refers to a file under examples/PaintTypes.
    for (const auto& [n, folder] : {std::pair{0, "Ovens"}, {1, "ProbeLayouts"}, {3, "PaintTypes"}, {8, "Profiles"}})
        qrv::WriteSettingString("Path", std::to_string(n), examples + folder + "/");
    qrv::SetFeatureQuery([](int n) {
        return n == 7 || n == 8 || n == 9 || n == 14 || n == 20 || n == 21 || n == 22 || n == 24 || n == 25 || n == 26;
    });
    // Ten default entries are made and two are filled, so the position in the vector serves as the
    // field's number.
    qrv::views::Services().customFields = [] {
        std::vector<qrv::views::CustomFieldInfo> f(10);
        f[2] = {"Line", true, false, {}};
        f[5] = {"Shift", true, true, "Early"};
        return f;
    };
    NoSettings settings;
    // The manager gets the address of settings, which is declared first and so is destroyed after
    // it.
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    const std::string path = (std::filesystem::temp_directory_path() / "grab_sheet.qrv").string();
    {
        // The inner block ends this document once it is saved. Both passes of the language loop
        // then open the same file afresh.
        CProfileDocument profile;
        sheettest::buildProfile(profile, 300);
        // addColumn appends at the count held in option 4 and raises that count, so the order of
        // these calls is the order of the columns. The last one also carries a level of 150 as its
        // encoded temperature parameter.
        sheettest::addColumn(profile, 0);
        sheettest::addColumn(profile, 2);
        sheettest::addColumn(profile, 9);
        sheettest::addColumn(profile, 10, 150.0);
        profile.SetInfoText(ZLM_USER_NOTES, "First run after the burner service.\n\tZone 3 at 230 °C.");
        profile.SetLink(0, "$0$Powder Line 1\\Standard 1.2 m per min.ost");
        profile.SetLink(1, "$3$Polyester powder 180.prd");
        profile.SetLink(2, "$1$Panels 12 probes.ply");
        // The first number is the overlay type and the second the position in that type's list.
        profile.SetOverlayFile(0, 0, "$5$Line 1\\Reference run.qrv");
        profile.SetOverlayFile(0, 1, "$5$Line 1\\Second coat.qrv");
        profile.SetOption(14, 1);
        profile.SaveAs(path);
    }
    // These are the Windows language identifiers of US English and German. Views and dialogs are
    // created inside the loop, after the library is loaded, so that their texts come from it.
    for (uint32_t language : {0x409u, 0x407u}) {
        manager.LoadLanguageLibrary(language);
        qrv::SetCurrentLanguageManager(&manager);
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
        const QString tag = language == 0x409 ? "en" : "de";
        CSrcDoc doc;
        doc.OpenDocumentOfType(path, 6);
        {
            // One event covers a span, 12 to 40, and the other a single point, with start and end
            // both 95. They are in place before the view is handed the profile.
            qrv::CGraphEvents e;
            e.m_Start = 12;
            e.m_End = 40;
            e.m_Code = 3;
            e.m_ColourClass = 1;
            e.m_Text = "Probe 2 above limit";
            qrv::CGraphEvents w = e;
            w.m_End = w.m_Start = 95;
            w.m_Code = 12;
            w.m_ColourClass = 0;
            w.m_Text = "Door open";
            doc.GetProfileDocument()->GetEvents() = {e, w};
        }
        CProfileDataView view(ViewContext{&doc, nullptr, nullptr});
        view.resize(760, 420);
        view.show();
        // Hint 2 hands the profile to the view; it must come before the pages are drawn.
        doc.UpdateAllViews(nullptr, 2);
        CModelessProfileSheet& sheet = *view.GetSheet();
        for (int i = 0; i < sheet.count(); ++i) {
            sheet.setCurrentIndex(i);
            // Pending layout and paint events run first, so the picture shows the page just
            // selected.
            QApplication::processEvents();
            view.grab().save(QString("%1/page%2_%3.png").arg(out).arg(i).arg(tag));
        }
        {
            CDlgCollectionDetails details(&doc);
            details.show();
            for (int i = 0; i < details.GetSheet()->count(); ++i) {
                details.GetSheet()->setCurrentIndex(i);
                QApplication::processEvents();
                details.grab().save(QString("%1/collection%2_%3.png").arg(out).arg(i).arg(tag));
            }
        }
        CDlgColumn dialog;
        dialog.Init(doc.GetProfileDocument(), true, 0, -1);
        dialog.KindList()->setCurrentIndex(10);
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(QString("%1/column_%2.png").arg(out).arg(tag));
        // A second picture at a larger size shows how the controls share out the added space.
        dialog.resize(dialog.width() + 200, dialog.height() + 100);
        QApplication::processEvents();
        dialog.grab().save(QString("%1/column_big_%2.png").arg(out).arg(tag));
        // Last: rooting the browser at the profiles folder leaves the document empty.
        {
            CViewProfileDirectory browser(ViewContext{&doc, nullptr, nullptr});
            browser.resize(300, 420);
            browser.OnInitialUpdate();
            browser.show();
            QApplication::processEvents();
            browser.grab().save(QString("%1/browser_%2.png").arg(out).arg(tag));
        }
    }
    // The manager is a local of main, so the global pointer to it is cleared before it goes.
    qrv::SetCurrentLanguageManager(nullptr);
    std::filesystem::remove(path);
    std::filesystem::remove_all(config);
    std::printf("grabs in %s\n", qPrintable(out));
    return 0;
}
