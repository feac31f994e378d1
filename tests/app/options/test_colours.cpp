// The colour list and the Colors page: the swatches, Modify through the
// Select Color dialog, the defaults, and writing on OK only.
#include "tests/app/options/optionstest.h"

#include "ui/common/colourlistbox.h"
#include "ui/common/colourspage.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/colorref.h"

#include <QImage>
#include <QPushButton>
#include <QToolButton>

using namespace optionstest;
using qrv::rgb;

namespace {
// Checks the colour list on its own, then the page that holds it, then where the Select Color
// dialog opens. The page tests start from a known settings file, load the page, change colours in
// its list and compare what Stored reads back after SavePage. Up to that call a changed colour
// lives in the list alone, so the file must match the copy taken beforehand. A modal dialog blocks
// its caller, so its answer is queued with WhenModal before OnModify is called.
class Colours : public OptionsFixture {
protected:
    Language english{1033};
};
}  // namespace

TEST(ColourListBox, OnlyTheSelectedRowsSwatchChanges)
{
    COwnerDrawListBox list;
    list.resize(300, 400);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(list.AddItem(QStringLiteral("colour %1").arg(i), rgb(i * 10, 0, 0)), i);
    int index = -1;
    qrv::Colour colour = 0;
    // With no current row both calls return false, so a colour can't land in a row nobody chose.
    EXPECT_FALSE(list.GetSelectedColour(index, colour));
    EXPECT_FALSE(list.SetSelectedColour(rgb(0, 0, 255)));
    list.SetSwatchColumn();
    list.setCurrentRow(2);
    EXPECT_TRUE(list.SetSelectedColour(rgb(0, 0, 255)));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(list.GetColour(i), i == 2 ? rgb(0, 0, 255) : rgb(i * 10, 0, 0));
    list.show();
    // The pixels are read from a grabbed picture: row 5 was added as rgb(5 * 10, 0, 0), hence red
    // 50, and row 2 must show its new blue even though it is the selected row.
    const QImage image = list.viewport()->grab().toImage();
    const QRect row = list.visualItemRect(list.item(5));
    EXPECT_EQ(image.pixelColor(list.SwatchLeft() + 12, row.center().y()), QColor(50, 0, 0));
    const QRect selected = list.visualItemRect(list.item(2));
    EXPECT_EQ(image.pixelColor(list.SwatchLeft() + 12, selected.center().y()), QColor(0, 0, 255));
    // The silver field round the colour.
    EXPECT_EQ(image.pixelColor(list.SwatchLeft() + 1, row.center().y()), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(list.GetName(99), QString());
    list.ResetItems();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(Colours, ModifyTakesTheDialogsColourAndOnlyOkWritesIt)
{
    const std::string before = UserFile();
    CFileOptionsColour page;
    page.LoadPage();
    ASSERT_EQ(page.List()->GetCount(), 73);
    EXPECT_EQ(page.List()->GetName(0), "Start fade color");
    EXPECT_EQ(page.List()->GetName(72), "Distance Axis gridline");
    EXPECT_EQ(page.List()->GetColour(0), qrv::DefaultColour(0));

    // A well of the grid, then Automatic (the default of the colour).
    page.List()->setCurrentRow(4);
    WhenModal([](QWidget* w) { static_cast<CDlgSelectColour*>(w)->StandardWell(0, 0)->click(); });
    page.OnModify();
    EXPECT_EQ(page.List()->GetColour(4), rgb(0, 0, 0));
    page.List()->setCurrentRow(9);
    // Row 9 is moved off its default first; otherwise the check below would also pass if Automatic
    // did nothing.
    page.List()->SetSelectedColour(rgb(9, 9, 9));
    WhenModal([](QWidget* w) { static_cast<CDlgSelectColour*>(w)->AutomaticButton()->click(); });
    page.OnModify();
    EXPECT_EQ(page.List()->GetColour(9), qrv::DefaultColour(9));
    // A cancelled dialog keeps the colour.
    page.List()->setCurrentRow(5);
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    page.OnModify();
    EXPECT_EQ(page.List()->GetColour(5), qrv::DefaultColour(5));
    // Nothing is written before OK, and the dialog wrote nothing either.
    EXPECT_EQ(UserFile(), before);

    page.SavePage();
    // The row number is the value's name, and black is stored as the text 0; for a number Stored
    // would give dword:0.
    EXPECT_EQ(Stored("ColourIds", "4"), "0");
    EXPECT_EQ(Stored("ColourIds", "9"), "");  // back at its default: left as it was
    EXPECT_EQ(Stored("ColourIds", "5"), "");
    EXPECT_EQ(ui.hints, std::vector<int>{199});
}

TEST_F(Colours, DefaultsReplaceStoredColoursOnlyWhenSaved)
{
    User(std::string("[") + kUserKey + "ColourIds]\n\"0\"=\"255\"\n\"38\"=\"123\"\n");
    const std::string before = UserFile();
    {
        CFileOptionsColour page;
        page.LoadPage();
        EXPECT_EQ(page.List()->GetColour(0), 255u);
        page.OnSetDefaults();
        EXPECT_EQ(page.List()->GetColour(0), qrv::DefaultColour(0));
    }
    EXPECT_EQ(UserFile(), before);  // cancelled: nothing written
    CFileOptionsColour page;
    page.LoadPage();
    page.OnSetDefaults();
    page.SavePage();
    // Entries that were in the file are overwritten with the default rather than removed; colour 1
    // had no entry and gets none.
    EXPECT_EQ(Stored("ColourIds", "0"), std::to_string(qrv::DefaultColour(0)));
    EXPECT_EQ(Stored("ColourIds", "38"), std::to_string(qrv::DefaultColour(38)));
    EXPECT_EQ(Stored("ColourIds", "1"), "");
}

TEST(SelectColourAnchor, OpensBelowTheControlInsideTheWorkArea)
{
    const QRect bounds(0, 0, 1000, 700);
    const QSize size(200, 250);
    struct Case {
        std::optional<QRect> anchor;
        QPoint expected;
    };
    // The place is the anchor's left edge and its top plus height, moved back inside the bounds:
    // 100 + 20 gives 120; 900 + 200 passes 1000, so x becomes 1000 - 200 = 800; 620 + 250 passes
    // 700, so y becomes 700 - 250 = 450.
    const Case cases[] = {
        {QRect(100, 100, 50, 20), {100, 120}},
        {QRect(900, 100, 50, 20), {800, 120}},   // near the right edge
        {QRect(100, 600, 50, 20), {100, 450}},   // near the bottom
        {QRect(-40, 100, 50, 20), {0, 120}},
        {std::nullopt, {0, 450}},                 // hidden: the work area's bottom left
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDlgSelectColour::AnchoredPosition(c.anchor ? &*c.anchor : nullptr, size, bounds), c.expected);
}
