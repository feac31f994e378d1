// Property sheets with two sample pages: the modeless sheet's document
// hand-over, reload on activation, hints and commands; its scroll area; the
// modal option sheet's load at construction and save on OK.
#include "ui/controls/propertysheet.h"

#include "data/ovendocument.h"
#include "platform/cmd/cmdtarget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

using qrv::cmd::CmdMsg;

namespace {

// A page with a field; it writes down the documents it is handed, the hints
// and loads and saves, and runs command 10 + its number.
class CSamplePage : public CPropertyPage {
public:
    CSamplePage(int number, const QString& title) : CPropertyPage(title), number(number)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(title + ":", this));
        field = new QLineEdit(this);
        field->setMinimumWidth(300);
        layout->addWidget(field);
        layout->addStretch(1);
    }
    void SetDocument(CSubDocument* document) override { documents.push_back(document); }
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override
    {
        hints.push_back(hint.id);
        return HintEffect::ReadOnly;
    }
    void LoadPage() override
    {
        ++loads;
        field->setText(QStringLiteral("loaded %1").arg(number));
    }
    void SavePage() override { saved = field->text(); }
    bool OnCmdMsg(int id, CmdMsg&) override { return id == 10 + number; }

    int number;
    QLineEdit* field;
    std::vector<CSubDocument*> documents;
    std::vector<int> hints;
    int loads = 0;
    QString saved;
};

// With QRV_GRAB_DIR set, the windows drawn are kept there as pictures.
void grabTo(QWidget& widget, const char* name)
{
    if (const char* dir = std::getenv("QRV_GRAB_DIR"))
        widget.grab().save(QString::fromUtf8(dir) + "/" + name);
}

struct ModelessSheetTest : ::testing::Test {
    COvenDocument current, older;
    CSubDocument* active = &current;  // the frame's active document
    CModelessPropertySheet sheet{[this] { return active; }};
    CSamplePage* general = new CSamplePage(1, "General");
    CSamplePage* zones = new CSamplePage(2, "Zones");

    void SetUp() override
    {
        sheet.AddPage(general);
        sheet.AddPage(zones);
        general->documents.clear();  // the first page was activated when added
    }
};

}  // namespace

TEST_F(ModelessSheetTest, DocumentGoesToTheActivePageOnly)
{
    sheet.SetDocument(&older);
    EXPECT_EQ(sheet.GetDocument(), &older);
    EXPECT_EQ(general->documents, std::vector<CSubDocument*>{&older});
    EXPECT_TRUE(zones->documents.empty());
    sheet.SetDocument(nullptr);
    EXPECT_EQ(general->documents, (std::vector<CSubDocument*>{&older, nullptr}));
    EXPECT_TRUE(zones->documents.empty());
}

TEST_F(ModelessSheetTest, APageReloadsTheCurrentDocumentWhenItBecomesActive)
{
    sheet.SetDocument(&older);
    ASSERT_TRUE(sheet.SetActivePage(1));
    // The frame's active document, not the last one handed to the sheet.
    EXPECT_EQ(zones->documents, std::vector<CSubDocument*>{&current});
    active = nullptr;  // the document was closed meanwhile
    sheet.SetActivePage(0);
    EXPECT_EQ(general->documents.back(), nullptr);
    EXPECT_FALSE(sheet.SetActivePage(2));

    // Without a source the remembered document is handed again.
    CModelessPropertySheet plain;
    auto* page = new CSamplePage(1, "General");
    auto* other = new CSamplePage(2, "Zones");
    plain.AddPage(page);
    plain.AddPage(other);
    plain.SetDocument(&older);
    plain.SetActivePage(1);
    EXPECT_EQ(other->documents, std::vector<CSubDocument*>{&older});
}

TEST_F(ModelessSheetTest, HintsAndCommandsGoToTheActivePage)
{
    sheet.OnDocumentUpdate(199);
    sheet.SetActivePage(1);
    sheet.OnDocumentUpdate(UpdateHint(207, 3));
    EXPECT_EQ(general->hints, std::vector<int>{199});
    EXPECT_EQ(zones->hints, std::vector<int>{207});

    CmdMsg run = CmdMsg::Execute();
    EXPECT_TRUE(sheet.OnCmdMsg(12, run));   // the active page's command
    EXPECT_FALSE(sheet.OnCmdMsg(11, run));  // the hidden page is not asked
}

TEST_F(ModelessSheetTest, ScrollAreaKeepsTheNaturalSize)
{
    QWidget view;
    QScrollArea* area = sheet.PlaceInScrollArea(&view);
    const QSize natural = sheet.sizeHint();
    ASSERT_EQ(area->widget(), &sheet);

    area->resize(natural.width() / 2, natural.height() / 2);
    view.show();
    area->show();
    QApplication::processEvents();
    EXPECT_GE(sheet.width(), natural.width());
    EXPECT_GE(sheet.height(), natural.height());
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);

    area->resize(natural.width() * 2, natural.height() * 2);
    QApplication::processEvents();
    EXPECT_EQ(sheet.size(), area->viewport()->size());  // it grows with the view
    grabTo(sheet, "modeless_sheet.png");
    area->takeWidget();  // the sheet belongs to the test, not to the area
}

TEST(OptionSheet, LoadsEveryPageAtOnceAndSavesEveryPageOnOk)
{
    for (bool ok : {true, false}) {
        COptionSheet dialog("Program Options");
        auto* first = new CSamplePage(1, "General");
        auto* second = new CSamplePage(2, "Units");
        dialog.AddPage(first);
        dialog.AddPage(second);
        EXPECT_EQ(first->loads, 1);
        EXPECT_EQ(second->loads, 1);  // never shown, loaded all the same
        first->field->setText("changed");
        if (ok) {
            dialog.accept();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(first->saved, "changed");
            EXPECT_EQ(second->saved, "loaded 2");  // writes back what it loaded
        } else {
            grabTo(dialog, "option_sheet.png");
            dialog.reject();
            EXPECT_TRUE(first->saved.isEmpty());
            EXPECT_TRUE(second->saved.isEmpty());
        }
    }
}
