// Draws the profile sheet's pages and the column dialog into PNG files, in
// English and German, to look at: grab_sheet <folder>.
#include "data/srcdoc.h"
#include "lang/languagelibrary.h"
#include "settings/settings.h"
#include "tests/views/sheet/sheettest.h"
#include "ui/controls/headerlistwnd.h"
#include "views/pages/columndlg.h"
#include "views/profile/profilesheet.h"
#include "views/results/viewservices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>

#include <cstdio>
#include <filesystem>

namespace {

class NoSettings : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? argv[1] : "grabs";
    QDir().mkpath(out);
    qrv::SetFeatureQuery([](int n) { return n == 14 || n == 20 || n == 22 || n == 24 || n == 26; });
    qrv::views::Services().customFields = [] {
        std::vector<qrv::views::CustomFieldInfo> f(10);
        f[2] = {"Line", true, false, {}};
        f[5] = {"Shift", true, true, "Early"};
        return f;
    };
    NoSettings settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    const std::string path = (std::filesystem::temp_directory_path() / "grab_sheet.qrv").string();
    {
        CProfileDocument profile;
        sheettest::buildProfile(profile, 300);
        sheettest::addColumn(profile, 0);
        sheettest::addColumn(profile, 2);
        sheettest::addColumn(profile, 9);
        sheettest::addColumn(profile, 10, 150.0);
        profile.SetInfoText(ZLM_USER_NOTES, "First run after the burner service.\n\tZone 3 at 230 °C.");
        profile.SaveAs(path);
    }
    for (uint32_t language : {0x409u, 0x407u}) {
        manager.LoadLanguageLibrary(language);
        qrv::SetCurrentLanguageManager(&manager);
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
        const QString tag = language == 0x409 ? "en" : "de";
        CSrcDoc doc;
        doc.OpenDocumentOfType(path, 6);
        {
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
        doc.UpdateAllViews(nullptr, 2);
        CModelessProfileSheet& sheet = *view.GetSheet();
        for (int i = 0; i < sheet.count(); ++i) {
            sheet.setCurrentIndex(i);
            QApplication::processEvents();
            view.grab().save(QString("%1/page%2_%3.png").arg(out).arg(i).arg(tag));
        }
        CDlgColumn dialog;
        dialog.Init(doc.GetProfileDocument(), true, 0, -1);
        dialog.KindList()->setCurrentIndex(10);
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(QString("%1/column_%2.png").arg(out).arg(tag));
        dialog.resize(dialog.width() + 200, dialog.height() + 100);
        QApplication::processEvents();
        dialog.grab().save(QString("%1/column_big_%2.png").arg(out).arg(tag));
    }
    qrv::SetCurrentLanguageManager(nullptr);
    std::filesystem::remove(path);
    std::printf("grabs in %s\n", qPrintable(out));
    return 0;
}
