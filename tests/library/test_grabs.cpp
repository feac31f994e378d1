// Pictures of the library panes in English and German, for looking at:
// written only when QRV_GRAB_DIR names a folder.
#include "libtest.h"

#include "data/ovendocument.h"
#include "lang/languagelibrary.h"
#include "library/ovensetupview.h"
#include "library/oventree.h"
#include "library/ovenview.h"
#include "library/probesetup.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"

#include <QComboBox>
#include <QDir>
#include <QPixmap>

#include <cstdlib>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using libtest::GrabTo;

}  // namespace

// Each block below has its own document, which its panes share, so the panes of one block do not
// react to what another opens. The library folders are written once, before the loop over the
// languages.
TEST(LibraryGrabs, PanesInEnglishAndGerman)
{
    const char* target = std::getenv("QRV_GRAB_DIR");
    // Unset and empty are treated alike, and the skip comes before any folder is made.
    if (!target || !*target)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    const QString folder = QString::fromLocal8Bit(target);
    QDir().mkpath(folder);
    TempDir dir;
    libtest::RecordingUi ui;
    const fs::path ovens = dir / "Ovens";
    libtest::WriteOven(ovens / "Powder line" / "oven.ovn", 4, 2, 3000);
    {
        // The written oven is opened again to give it names and a missing control. It has to be
        // saved, because the blocks below read the file and not this document.
        CSrcDoc doc;
        ASSERT_TRUE(doc.OpenDocumentOfType((ovens / "Powder line" / "oven.ovn").string(), 1));
        COvenDocument* oven = doc.GetOvenDocument();
        oven->SetControlName(1, "Burner");
        oven->SetControlName(2, "Circulation fan");
        oven->SetZoneName(1, "Drying");
        oven->SetControlAvailable(0, 1, false);
        ASSERT_TRUE(doc.SaveToFile((ovens / "Powder line" / "oven.ovn").string()));
    }
    libtest::WriteDocument(ovens / "Powder line" / "Summer.ost", 2);
    libtest::SetLibraryFolder(0, ovens);
    libtest::SetLibraryFolder(1, dir / "Probes");
    // 10 is written before 2: sorted as text "Panel 10" comes first, sorted by number "Panel 2"
    // does, so the picture shows which order the browser uses.
    libtest::WriteDocument(dir / "Probes" / "Panel 10.ply", 3);
    libtest::WriteDocument(dir / "Probes" / "Panel 2.ply", 3);
    fs::create_directories(dir / "Probes" / "Archive");

    // The string s ends every file name, which keeps the pictures of the two languages apart. An
    // ASSERT in here leaves the lambda, not the test.
    libtest::InEnglishAndGerman([&](const QString& s) {
        {
            CSrcDoc doc;
            CViewOvenSetupTree tree(ViewContext{&doc});
            tree.OnInitialUpdate();
            COvenView oven(ViewContext{&doc});
            tree.GetTree()->expandAll();
            ASSERT_TRUE(doc.OpenDocumentOfType((ovens / "Powder line" / "oven.ovn").string(), 1));
            GrabTo(tree, folder, "oventree_" + s, {260, 300});
            for (int page = 0; page < oven.GetSheet()->GetPageCount(); ++page) {
                oven.GetSheet()->SetActivePage(page);
                GrabTo(oven, folder, QString("oven%1_").arg(page) + s, {520, 330});
            }
            // The same oven in feet and inches.
            oven.GetSheet()->SetActivePage(0);
            // The unit is chosen on page 0 but shows in the lengths on page 1. This document is
            // not saved, so the next language starts from the file's own unit.
            oven.GetSheet()->GetPage(0)->findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(5);
            oven.GetSheet()->SetActivePage(1);
            GrabTo(oven, folder, "oven1_feet_" + s, {520, 330});
        }
        {
            CSrcDoc doc;
            CViewOvenSetup setup(ViewContext{&doc});
            ASSERT_TRUE(doc.OpenDocumentOfType((ovens / "Powder line" / "Summer.ost").string(), 2));
            for (int page = 0; page < setup.GetSheet()->GetPageCount(); ++page) {
                setup.GetSheet()->SetActivePage(page);
                GrabTo(setup, folder, QString("setup%1_").arg(page) + s, {520, 330});
            }
        }
        {
            CSrcDoc doc;
            CViewProbesDir browser(ViewContext{&doc});
            browser.OnInitialUpdate();
            CViewProbeSetup probes(ViewContext{&doc});
            ASSERT_TRUE(doc.OpenDocumentOfType((dir / "Probes" / "Panel 2.ply").string(), 3));
            // The browser had its initial update while the document was still empty, so it is
            // brought in step with the opened file before the picture.
            browser.SyncToDocument();
            GrabTo(browser, folder, "probedir_" + s, {300, 300});
            for (int page = 0; page < probes.GetSheet()->GetPageCount(); ++page) {
                probes.GetSheet()->SetActivePage(page);
                GrabTo(probes, folder, QString("probe%1_").arg(page) + s, {520, 360});
            }
        }
    });
}
