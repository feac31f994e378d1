// Helpers of the templates-mode and probe image tests: private settings for
// the test program and small libraries on disk (an oven with one set-up, a
// paint type, a probe layout, a template folder).
#pragma once

#include "data/documenttype.h"
#include "data/srcdoc.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"
#include "views/templates/templateview.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace templatetest {

// The settings of the whole test program live in a private folder, set
// before anything reads them.
inline const std::filesystem::path& ProgramFolder()
{
    static const TempDir* dir = [] {
        auto* d = new TempDir;
        ::setenv("XDG_CONFIG_HOME", (d->path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (d->path() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (d->path() / "machine").c_str(), 1);
        std::filesystem::create_directories(d->path() / "config");
        return d;
    }();
    return dir->path();
}

inline void WriteDocument(const std::filesystem::path& path, int type)
{
    std::filesystem::create_directories(path.parent_path());
    CSrcDoc doc;
    ASSERT_TRUE(doc.NewDocumentOfType(path.string(), type));
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.SaveToFile(path.string()));
}

inline void SetLibraryFolder(int n, const std::filesystem::path& folder)
{
    qrv::WriteSettingString("Path", std::to_string(n), folder.string() + "/");
}

class Libraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder();
        root = m_dir.path();
        SetLibraryFolder(0, root / "ovens");
        SetLibraryFolder(1, root / "probes");
        SetLibraryFolder(3, root / "paints");
        SetLibraryFolder(4, root / "templates");
        SetLibraryFolder(5, root / "profiles");
        SetLibraryFolder(7, root / "bands");
        WriteDocument(root / "ovens" / "Line 1" / "oven.ovn", kDocOven);
        WriteDocument(root / "ovens" / "Line 1" / "Fast.ost", kDocOvenSetup);
        WriteDocument(root / "paints" / "Epoxy.prd", kDocProduct);
        WriteDocument(root / "probes" / "Panel.ply", kDocProbe);
        std::filesystem::create_directories(root / "templates");
    }
    std::unique_ptr<CSrcDoc> newProfile()
    {
        auto doc = std::make_unique<CSrcDoc>();
        EXPECT_TRUE(doc->NewDocumentOfType((root / "profiles" / "run.qrv").string(), kDocProfile));
        return doc;
    }
    TempDir m_dir;
    std::filesystem::path root;
};

// A new column through the Results page's tool bar, its kind picked in the
// drop-down list laid over the new entry and taken with Enter.
inline void AddColumnOfKind(CTemplateResultsPage& page, int kind)
{
    ASSERT_TRUE(page.RunCommand(CTemplateResultsPage::ID_COLUMN_NEW));
    CResultColumnList* list = page.ColumnList();
    ASSERT_TRUE(list->IsEditing());
    list->DropList()->setCurrentIndex(kind);
    QTest::keyClick(list->DropList(), Qt::Key_Return);
    ASSERT_FALSE(list->IsEditing());
}

}  // namespace templatetest
