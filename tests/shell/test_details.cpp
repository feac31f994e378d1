// The Details window of a profile: its fields, the stored pictures and the
// flat tab bar that picks one.
#include "lang/languagelibrary.h"
#include "shell/client/readerclient.h"
#include "shell/menu/detailswindow.h"
#include "shell/menu/flattabbar.h"
#include "tests/shell/profilefixture.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

using namespace qrv;
using namespace qrv::shell;

namespace {

// A profile with all four pictures, each of its own colour; the 3-D one
// larger than the 2-D one.
fixture::File fourPictures()
{
    // The base profile already holds picture 0, the 2-D one; indexes 1 to 3 add time above, cure
    // and 3-D. The 3-D picture turns from cyan to magenta at x = 120, which lets a test tell
    // cutting from scaling.
    fixture::File f = fixture::normalProfile();
    f.raw(24, 1, fixture::bitmapFile(100, 50, [](int, int) { return 0x00FF00u; }));
    f.raw(24, 2, fixture::bitmapFile(100, 50, [](int, int) { return 0xFFFF00u; }));
    f.raw(24, 3, fixture::bitmapFile(140, 70, [](int x, int) { return x < 120 ? 0x00FFFFu : 0xFF00FFu; }));
    return f;
}

// Takes a built profile through a real file and the reader. The file name is fixed, so a second
// call with the same directory overwrites the first profile. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
ProfileDetails detailsOf(const fixture::File& f, TempDir& dir)
{
    f.write(dir / "p.qrv");
    com::ComPtr<IZLM_DataFile> reader;
    int32_t error = -1;
    EXPECT_EQ(OpenProfile((dir / "p.qrv").string(), reader, error, true), S_OK);
    EXPECT_EQ(error, 0);
    return DetailsOf(*reader);
}

// Colour of one pixel as the viewer paints it. The mask drops the alpha byte, so results compare
// directly with 0xRRGGBB.
QRgb shown(CDetailsWindow& w, int x, int y) { return w.viewer()->grab().toImage().pixel(x, y) & 0xFFFFFF; }

}  // namespace

TEST(DetailsWindow, FieldsAndAllFourPictures)
{
    TempDir dir;
    const ProfileDetails d = detailsOf(fourPictures(), dir);
    ASSERT_EQ(d.pictures.size(), 4u);
    CDetailsWindow w(d, {});
    // The field joins the stored texts "10234" and "17". The next one drops the $3$ prefix and the
    // .prd ending from the stored link.
    EXPECT_EQ(w.field(202)->text(), "10234-17");
    EXPECT_EQ(w.field(207)->text(), "Paints\\Blue");
    // The stored name is code page 1252, where the letter is the single byte F6; it must arrive as
    // the UTF-8 pair C3 B6.
    EXPECT_EQ(w.field(201)->text(), QString::fromUtf8("J\xC3\xB6rg"));
    EXPECT_FALSE(w.field(204)->text().isEmpty());
    EXPECT_TRUE(w.field(204)->isReadOnly());
    EXPECT_EQ(w.notes()->toPlainText(), "Line 3\nsecond shift");

    CFlatTabCtrl* tabs = w.tabs();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->GetItemCount(), 4);
    const char* labels[] = {"2D", "Time", "Cure", "3D"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->GetItemText(i), labels[i]);
    EXPECT_EQ(tabs->GetItemTooltipText(1), "Time above graph");
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(tabs->height(), 15);
    EXPECT_EQ(tabs->width(), w.viewer()->width() + 30);
    EXPECT_EQ(w.viewer()->size(), QSize(100, 50));

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(shown(w, 10, 10), 0xFF0000u);
    // A click on "Cure" shows the cure graph.
    QSignalSpy changed(tabs, &CFlatTabCtrl::selectionChanged);
    // The middle of the tab is used because neighbouring tabs overlap at their edges.
    const int cureX = tabs->ItemX(2) + tabs->ItemWidth(2) / 2;
    EXPECT_EQ(tabs->HitTest(QPoint(cureX, 7)), 2);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(cureX, 7));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_EQ(shown(w, 10, 10), 0xFFFF00u);
    // The larger 3-D picture is cut to the first picture's size.
    tabs->ClickItem(3);
    // At x = 99 a cut picture is still cyan. Scaled from 140 to 100 pixels, this spot would come
    // from about x = 138 and be magenta.
    EXPECT_EQ(shown(w, 99, 49), 0x00FFFFu);
    EXPECT_EQ(w.viewer()->width(), 100);
    if (const char* folder = std::getenv("QRV_GRAB_DIR"))  // for a look at the window
        w.grab().save(QString::fromUtf8(folder) + "/details_window.png");
}

TEST(DetailsWindow, TabsGeometryAndCancel)
{
    CFlatTabCtrl tabs;
    tabs.resize(200, 15);
    // An index may be at most the current item count: 1 is refused while the bar is empty, and
    // accepted once item 0 exists.
    EXPECT_EQ(tabs.InsertItem(1, "late"), -1) << "beyond the item count";
    EXPECT_EQ(tabs.InsertItem(0, "2D"), 0);
    EXPECT_EQ(tabs.InsertItem(1, "Time"), 1);
    EXPECT_EQ(tabs.ItemX(0), 1);
    // Neighbours overlap: the next starts width - H/2 - 2 further on.
    EXPECT_EQ(tabs.ItemX(1), 1 + tabs.ItemWidth(0) - 15 / 2 - 2);
    // The width is the height 15, half of it rounded down to 7, and the text's advance. The font
    // must match the bar's own, as the advance depends on it.
    EXPECT_EQ(tabs.ItemWidth(0), 15 + 7 + QFontMetrics([] {
                                     QFont f;
                                     f.setPixelSize(9);
                                     f.setWeight(QFont::ExtraBold);
                                     return f;
                                 }()).horizontalAdvance("2D"));
    // The slot runs directly inside the emit, so the bar can read the flag as soon as the signal
    // returns.
    QObject::connect(&tabs, &CFlatTabCtrl::selectionChanging, [](int, bool* cancel) { *cancel = true; });
    tabs.ClickItem(1);
    EXPECT_EQ(tabs.GetCurSel(), 0) << "a cancelled change keeps the selection";
}

TEST(DetailsWindow, MissingPicturesEndTheRow)
{
    TempDir dir;
    fixture::File f = fixture::normalProfile();
    f.raw(24, 2, fixture::bitmapFile(10, 10, [](int, int) { return 0u; }));  // cure, but no time-above
    const ProfileDetails d = detailsOf(f, dir);
    // The row ends at the first gap: index 1 is missing, so the cure picture at index 2 is left
    // out and one remains.
    ASSERT_EQ(d.pictures.size(), 1u);
    fixture::File none;
    none.text(21, 2, "1");
    const ProfileDetails empty = detailsOf(none, dir);
    CDetailsWindow w(empty, {});
    // With no pictures, neither the tab bar nor the viewer is created, so callers must expect
    // null. The text fields still exist and are empty.
    EXPECT_EQ(w.tabs(), nullptr);
    EXPECT_EQ(w.viewer(), nullptr);
    EXPECT_EQ(w.field(207)->text(), "");
}

TEST(DetailsWindow, TextsComeFromTheLanguageLibrary)
{
    const auto german = qrv::CLanguageModule::Open(std::string(QRV_BIN_DIR) + "/" + qrv::LanguageLibraryFileName(0x407));
    ASSERT_TRUE(german);
    TempDir dir;
    // The lookup holds german by reference, so the library is declared before the window and
    // outlives it. An id it does not know gives a null QString.
    CDetailsWindow w(detailsOf(fourPictures(), dir), [&](int id) {
        const char* t = german->Find("strings", uint32_t(id));
        return t ? QString::fromUtf8(t) : QString();
    });
    const auto labels = w.findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* l : labels)
        texts << l->text();
    // text() returns the label as it was set, so the doubled ampersand is part of the comparison.
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Seriennummer && Charge:"))) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Zeitpunkt des Laufs:")));
    EXPECT_EQ(w.tabs()->GetItemTooltipText(1), QString::fromUtf8("Zeit-über-Grafik"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    if (const char* folder = std::getenv("QRV_GRAB_DIR"))
        w.grab().save(QString::fromUtf8(folder) + "/details_window_de.png");
}
