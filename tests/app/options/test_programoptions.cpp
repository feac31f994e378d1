// The program options sheet: the pages a user gets, what OK writes (names,
// values, order), that Cancel leaves the settings file as it was, and that
// a new start shows what was written.
#include "tests/app/options/optionstest.h"

#include "app/options/programoptions.h"
#include "settings/mailsettings.h"
#include "ui/common/colourlistbox.h"
#include "ui/common/colourspage.h"
#include "ui/common/flagcombobox.h"
#include "ui/controls/picturebutton.h"
#include "ui/controls/editcontrols.h"
#include "ui/controls/ownerbuttons.h"
#include "ui/controls/unitedit.h"
#include "ui/controls/uitexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QMenu>
#include <QToolButton>

using namespace optionstest;

namespace {

// The names come from Qt's meta objects in the order of ShownPages(), so comparing two lists
// checks both which pages are there and their order. className() gives the name of the most
// derived class that carries Q_OBJECT.
std::vector<std::string> PageNames(const CProgramOptions& sheet)
{
    std::vector<std::string> names;
    for (CPropertyPage* page : sheet.ShownPages())
        names.push_back(page->metaObject()->className());
    return names;
}

// The base context the tests start from: no feature is refused and the units and levels are fixed.
// ChangeEveryControl picks other values than these (temperature 1 instead of 0, distance 3 instead
// of 2, security 1 instead of 2), so a value that was not taken over shows up. documentType and
// mailAvailable stay at their own defaults.
CProgramOptionsContext Context(int level = 2)
{
    CProgramOptionsContext context;
    context.programFolder = QRV_BIN_DIR;
    context.languageId = 1033;
    context.hasFeature = [](int) { return true; };
    context.userLevel = level;
    context.temperatureUnit = 0;
    context.distanceUnit = 2;
    context.scriptSecurity = 2;
    context.basicTemplateName = "Default";
    return context;
}

class ProgramOptions : public OptionsFixture {
protected:
    // A member of the fixture, so it is made anew for each test before SetUp runs, and the sheets
    // in the test bodies are built while it exists.
    Language english{1033};
};

// Every control of every page changed from what a fresh installation shows.
void ChangeEveryControl(CProgramOptions& sheet)
{
    // The index chosen in these boxes is also the value handed on: level 1, temperature 1 and
    // distance 3 come back as "values 1 1 3" when the sheet is applied.
    CProgramOptionsSystemConfiguration& sys = *sheet.m_pSystem;
    sys.UserLevelBox()->setCurrentIndex(1);
    sys.TemperatureBox()->setCurrentIndex(1);
    sys.DistanceBox()->setCurrentIndex(3);
    // The list is sorted by name and filled from the libraries found, so the entry is looked up by
    // the id inside its text instead of by a fixed index.
    for (int i = 0; i < sys.LanguageBox()->count(); ++i)
        if (CProgramOptionsSystemConfiguration::LanguageIdOf(sys.LanguageBox()->itemText(i)) == 1031)
            sys.LanguageBox()->setCurrentIndex(i);

    CProgramOptionsViewPage& view = *sheet.m_pView;
    // First all off, then only 0 and 1 on. That gives a mix of ones and zeros in the Menu section
    // (Images 1, BackDrop 1, Keyboard 0, Disabled 0), so swapped names would be noticed.
    for (QCheckBox* box : view.m_menu)
        box->setChecked(false);
    view.m_menu[0]->setChecked(true);
    view.m_menu[1]->setChecked(true);
    // Index 0 is not stored as 0: the value written for it is -30, which as an unsigned dword
    // reads 4294967266.
    view.m_pIntensity->setCurrentIndex(0);
    view.m_pToolbarKeys->setChecked(false);
    view.m_pFading->setChecked(false);
    view.m_pHotKeyLook->setChecked(false);

    CProgramOptionsOverviewPage& general = *sheet.m_pGeneral;
    general.m_pAnimate->setChecked(true);
    general.m_pSmooth->setChecked(false);
    general.m_pReload->setChecked(false);
    // This box and the preview box below are stored the other way round: unticked, they are
    // expected as HTMLImageDIBS 1 and SavePreview 1, while the unticked zoom box gives SaveZoom 0.
    general.m_pJpeg->setChecked(false);
    general.m_pPreview->setChecked(false);
    general.m_pZoom->setChecked(false);
    general.m_pCompression->SetValue(75);

    sheet.m_pSecurity->SetLevel(1);

    CProgramOptionsDownloadExpress& express = *sheet.m_pExpress;
    // The id in the button group is what gets stored, so button 1 ends up as Overwrite dword:1.
    express.m_pOverwrite->button(1)->setChecked(true);
    express.m_pRelativeDir->setText(QStringLiteral("line 2"));
    express.m_pOperator->setText(QStringLiteral("Anna"));
    express.m_pTemplate->SetText(QStringLiteral("/tmp/t/basic.tem"));

    sheet.m_pEmail->m_pAddress->setText(QStringLiteral("oven@example.org"));
    sheet.m_pEmail->m_pServer->setText(QStringLiteral("smtp.example.org"));
    sheet.m_pEmail->m_pPort->setText(QStringLiteral("587"));

    CProgramOptionsCompanyDetails& company = *sheet.m_pCompany;
    company.m_pCompany->setText(QStringLiteral("Ovens Ltd"));
    company.m_pSite->setText(QStringLiteral("Hall 3"));
    company.m_pLogoPath->SetText(QStringLiteral("/tmp/logo.png"));
    company.m_pStretch->setChecked(true);

    CProgramOptionsCustomFields& fields = *sheet.m_pCustomFields;
    // The custom fields page has to be the current one before it is edited. A page that was never
    // shown writes no fields on OK, and the changes below would be missing from the settings.
    sheet.GetSheet()->setCurrentWidget(&fields);
    fields.m_pList->setCurrentRow(2);
    // click() is used because it emits clicked() as a user's click does; setChecked() would only
    // emit toggled().
    fields.m_pEnabled->click();
    fields.m_pLabel->setText(QStringLiteral("Batch colour"));
    // QLineEdit::setText() emits textChanged() but not textEdited(), which Qt keeps for typing.
    // The signal is therefore sent by hand, so that the page treats the text as a user's edit.
    emit fields.m_pLabel->textEdited(fields.m_pLabel->text());
    fields.m_pReadOnly->click();
    fields.m_pDefault->setText(QStringLiteral("$U on "));
    emit fields.m_pDefault->textEdited(fields.m_pDefault->text());
    // Command 32996 appends "$T0" to the text already there, so "$U on " becomes "$U on $T0".
    fields.OnInsert(32996);

    // The row is also the name of the stored value: row 3 is written as "3" under ColourIds, and
    // row 4, left alone, gets no entry.
    sheet.m_pColours->List()->setCurrentRow(3);
    sheet.m_pColours->List()->SetSelectedColour(qrv::rgb(1, 2, 3));
}

}  // namespace

// Each case builds its own sheet from level, feature 22, document type and mail, and compares the
// whole page list with the expected one. Case {2, false, -1, true} shows that the feature outranks
// the level: level 2 without it gets the four basic pages.
TEST_F(ProgramOptions, PagesFollowTheUserLevelTheFeaturesAndTheDocument)
{
    const std::vector<std::string> all = {
        "CProgramOptionsSystemConfiguration", "CProgramOptionsViewPage", "CProgramOptionsCompanyDetails",
        "CProgramOptionsOverviewPage", "CProgramOptionsFileLocations", "CFileOptionsColour",
        "CProgramOptionsDownloadExpress", "CProgramOptionsCustomFields", "CProgramOptionsSecurityPage",
        "CProgramOptionsEmail"};
    const std::vector<std::string> basic = {"CProgramOptionsSystemConfiguration", "CProgramOptionsCompanyDetails",
                                            "CProgramOptionsDownloadExpress", "CProgramOptionsEmail"};
    std::vector<std::string> noCustom = all;
    std::erase(noCustom, "CProgramOptionsCustomFields");
    struct Case {
        int level;
        bool levels;  // feature 22
        int document;
        bool mail;
        std::vector<std::string> pages;
    };
    std::vector<std::string> basicNoMail = basic;
    // This relies on the mail page being the last entry of the basic list.
    basicNoMail.pop_back();
    const Case cases[] = {
        {0, true, -1, true, basic},
        {1, true, -1, true, all},
        {2, true, 3, true, all},
        {2, true, 6, true, noCustom},  // a profile is open
        {2, false, -1, true, basic},   // without user levels everybody is Basic
        {0, true, -1, false, basicNoMail},
    };
    for (const Case& c : cases) {
        CProgramOptionsContext context = Context(c.level);
        // Only feature 22 varies; any other feature asked for is granted. Capturing c by reference
        // is fine here because it refers to an element of the array, which outlives the sheet.
        context.hasFeature = [&c](int f) { return f != 22 || c.levels; };
        context.documentType = c.document;
        context.mailAvailable = c.mail;
        CProgramOptions sheet(context);
        EXPECT_EQ(PageNames(sheet), c.pages) << c.level << " " << c.levels << " " << c.document;
        // Basic users get no template choice for the express download.
        EXPECT_EQ(sheet.m_pExpress->m_pBrowse->isHidden(), c.level == 0 || !c.levels);
        // isHidden() is asked instead of isVisible(), since the sheet is never shown in this test:
        // a child of a window that is not shown is not visible, whether or not it was hidden
        // explicitly.
        EXPECT_EQ(sheet.m_pSystem->UserLevelBox()->isHidden(), !c.levels);
    }
}

TEST_F(ProgramOptions, OkWritesEveryPageUnderItsNamesAndHandsTheValuesOn)
{
    Reopen(true);
    CProgramOptionsContext context = Context(2);
    std::vector<std::string> calls;
    // The four hooks write into one list, so the comparison after Apply() checks the order of the
    // calls as well as their arguments, and also that none comes twice.
    context.setLanguage = [&](int id) { calls.push_back("language " + std::to_string(id)); };
    context.applyValues = [&](const CProgramOptionsContext& c) {
        calls.push_back("values " + std::to_string(c.userLevel) + " " + std::to_string(c.temperatureUnit) + " " +
                        std::to_string(c.distanceUnit) + " " + std::to_string(c.scriptSecurity));
    };
    context.rebuildMenus = [&] { calls.push_back("menus"); };
    context.buildCommandImages = [&] { calls.push_back("images"); };
    CProgramOptions sheet(context);
    ChangeEveryControl(sheet);
    EXPECT_EQ(RunModal(sheet, [&] { sheet.accept(); }), QDialog::Accepted);
    // Apply() returns true because the level went from 2 in the context to 1 in the box. With an
    // unchanged level it returns false.
    EXPECT_TRUE(sheet.Apply(context));  // the level changed
    EXPECT_EQ(calls, (std::vector<std::string>{"language 1031", "values 1 1 3 1", "menus", "images"}));

    // The third column is the text form that Stored() gives: numbers as "dword:" with a decimal
    // value, strings bare, and an empty text for a value that is not there. The JPEG compression
    // is a number on the page but is stored as the string "75".
    const std::vector<std::tuple<const char*, const char*, std::string>> expected = {
        {"Menu", "Images", "dword:1"},
        {"Menu", "BackDrop", "dword:1"},
        {"Menu", "Keyboard", "dword:0"},
        {"Menu", "Disabled", "dword:0"},
        {"Menu", "Image", "dword:" + std::to_string(uint32_t(-30))},
        {"Toolbar", "Keyboard", "dword:0"},
        {"Toolbar", "Color Fading", "dword:0"},
        {"OverView", "Hot key look", "dword:0"},
        {"OverView", "2D Animate", "dword:1"},
        {"OverView", "SmoothLines", "dword:0"},
        {"Graph Options", "LoadOld", "dword:0"},
        {"Graph Options", "HTMLImageDIBS", "dword:1"},
        {"Graph Options", "SavePreview", "dword:1"},
        {"Graph Options", "SaveZoom", "dword:0"},
        {"Graph Options", "JPEG Compression", "75"},
        {"General", "MacroSecurity", "dword:1"},
        {"ExpressDownload", "Overwrite", "dword:1"},
        {"ExpressDownload", "RelativeDir", "line 2"},
        {"ExpressDownload", "OperatorName", "Anna"},
        {"ExpressDownload", "TemplateToUse", "/tmp/t/basic.tem"},
        {"Custom Field", "2Field Name", "Batch colour"},
        {"Custom Field", "2Enabled", "dword:1"},
        {"Custom Field", "2Read Only", "dword:1"},
        {"Custom Field", "2Default", "$U on $T0"},
        {"Custom Field", "0Enabled", "dword:0"},
        {"ColourIds", "3", std::to_string(qrv::rgb(1, 2, 3))},
        // Colours left as they were are not written.
        {"ColourIds", "4", ""},
    };
    for (const auto& [section, name, value] : expected)
        EXPECT_EQ(Stored(section, name), value) << section << " / " << name;
    qrv::MailSettings mail;
    EXPECT_TRUE(qrv::GetMailSettings(mail));
    EXPECT_EQ(mail.address, "oven@example.org");
    EXPECT_EQ(mail.server, "smtp.example.org");
    EXPECT_EQ(mail.port, "587");
    const std::string file = UserFile();
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Ostavik\\Error Reporting]"), std::string::npos) << file;
    // Searching without the first letter finds the word with a capital or a small p, so no entry
    // of either spelling may have been written.
    EXPECT_EQ(file.find("assword"), std::string::npos);
    // The company details are machine-wide.
    EXPECT_EQ(qrv::ReadKeyString("4.0", "Company"), "Ovens Ltd");
    EXPECT_EQ(qrv::ReadKeyString("4.0", "Site"), "Hall 3");
    EXPECT_EQ(qrv::ReadKeyString("4.0", "Logo"), "/tmp/logo.png");
    EXPECT_EQ(qrv::ReadKeyInt("4.0", "Stretch", 0), 1);
    // The views hear that the colours changed.
    EXPECT_EQ(ui.hints, std::vector<int>{199});
}

TEST_F(ProgramOptions, CancelLeavesTheSettingsFileByteForByte)
{
    // Taken before the sheet is built, so anything that opening the sheet, editing it or storing a
    // folder at once writes to the file must be undone by Cancel to match at the end.
    const std::string before = UserFile();
    const std::filesystem::path chosen = dir / "new templates";
    std::filesystem::create_directories(chosen);
    // Stands in for the folder dialog: the path it fills in is the choice, and true means one was
    // made. This one has no slash at its end, and the stored value must have gained one.
    CProgramOptionsFileLocations::SetFolderChooser([&](std::string& path, QWidget*) {
        path = chosen.string();
        return true;
    });
    CProgramOptionsContext context = Context(2);
    bool applied = false;
    context.applyValues = [&](const CProgramOptionsContext&) { applied = true; };
    CProgramOptions sheet(context);
    ChangeEveryControl(sheet);
    // A folder stored at once: Templates, then Oven Configuration (with its
    // question answered Yes).
    sheet.m_pFileLocations->List()->setCurrentRow(3);
    sheet.m_pFileLocations->OnModify();
    // The answer has to be queued before OnModify() runs, because changing the ovens folder asks
    // its question during that call.
    ui.answers = {qrv::IDYES};
    const std::filesystem::path ovens = dir / "new ovens";
    std::filesystem::create_directories(ovens);
    CProgramOptionsFileLocations::SetFolderChooser([&](std::string& path, QWidget*) {
        // This path already ends in a slash, and the stored value must still have just one.
        path = ovens.string() + "/";
        return true;
    });
    sheet.m_pFileLocations->List()->setCurrentRow(0);
    sheet.m_pFileLocations->OnModify();
    // The row in the list is not the name of the value: row 3 is stored as "4", while row 0 is
    // stored as "0". Both are in the settings already, before OK or Cancel.
    EXPECT_EQ(Stored("Path", "4"), chosen.string() + "/");
    EXPECT_EQ(Stored("Path", "0"), ovens.string() + "/");
    EXPECT_TRUE(std::filesystem::exists(ovens / "desktop.ini"));
    EXPECT_EQ(RunModal(sheet, [&] { sheet.reject(); }), QDialog::Rejected);
    // The chooser is static and outlives the sheet, while the lambda holds a reference to a local
    // of this test, so it is taken out before the test ends.
    CProgramOptionsFileLocations::SetFolderChooser(nullptr);
    EXPECT_FALSE(applied);
    EXPECT_EQ(UserFile(), before);
    // The desktop.ini the change wrote is gone again.
    EXPECT_FALSE(std::filesystem::exists(ovens / "desktop.ini"));
}

TEST_F(ProgramOptions, ANewStartShowsWhatOkWrote)
{
    {
        // The first sheet lives in a block of its own, so it is gone before the settings are
        // opened again and the second sheet cannot borrow anything from it.
        CProgramOptionsContext context = Context(2);
        CProgramOptions sheet(context);
        ChangeEveryControl(sheet);
        RunModal(sheet, [&] { sheet.accept(); });
        sheet.Apply(context);
    }
    Reopen();
    CProgramOptionsContext context = Context(1);
    // Units and script security reach the sheet through the context, so they are given here as the
    // values the first sheet handed on: 1, 3 and 1.
    context.temperatureUnit = 1;
    context.distanceUnit = 3;
    context.scriptSecurity = 1;
    CProgramOptions sheet(context);
    EXPECT_EQ(sheet.m_pSystem->UserLevelBox()->currentIndex(), 1);
    EXPECT_EQ(sheet.m_pSystem->TemperatureBox()->currentIndex(), 1);
    EXPECT_EQ(sheet.m_pSystem->DistanceBox()->currentIndex(), 3);
    EXPECT_EQ(sheet.m_pSecurity->GetLevel(), 1);
    EXPECT_FALSE(sheet.m_pView->m_menu[2]->isChecked());
    EXPECT_EQ(sheet.m_pView->m_pIntensity->currentIndex(), 0);
    EXPECT_FALSE(sheet.m_pView->m_pHotKeyLook->isChecked());
    EXPECT_TRUE(sheet.m_pGeneral->m_pAnimate->isChecked());
    // Unticked again although HTMLImageDIBS was stored as 1, so reading turns the value round just
    // as writing does. The same goes for the preview box.
    EXPECT_FALSE(sheet.m_pGeneral->m_pJpeg->isChecked());
    EXPECT_FALSE(sheet.m_pGeneral->m_pPreview->isChecked());
    EXPECT_EQ(sheet.m_pGeneral->m_pCompression->GetValue(), 75);
    EXPECT_EQ(sheet.m_pExpress->m_pOverwrite->checkedId(), 1);
    EXPECT_EQ(sheet.m_pExpress->m_pOperator->text(), "Anna");
    EXPECT_EQ(sheet.m_pExpress->m_pTemplate->GetText(), "/tmp/t/basic.tem");
    EXPECT_EQ(sheet.m_pEmail->m_pServer->text(), "smtp.example.org");
    EXPECT_EQ(sheet.m_pEmail->m_pPort->text(), "587");
    EXPECT_EQ(sheet.m_pCompany->m_pCompany->text(), "Ovens Ltd");
    EXPECT_TRUE(sheet.m_pCompany->m_pStretch->isChecked());
    // Row 2 is the field edited before. Its text is the label and its check mark shows whether the
    // field is enabled.
    QListWidgetItem* field = sheet.m_pCustomFields->m_pList->item(2);
    EXPECT_EQ(field->text(), "Batch colour");
    EXPECT_EQ(field->checkState(), Qt::Checked);
    EXPECT_EQ(sheet.m_pColours->List()->GetColour(3), qrv::rgb(1, 2, 3));
}

TEST_F(ProgramOptions, AFreshInstallationShowsTheDefaultsAndOkStoresThem)
{
    // The settings text holds dwords in hexadecimal, so 14 is 20, whereas Stored() below reports
    // decimal. As 20 matches no choice, the box falls back to index 2 and OK then replaces the 20
    // with 15.
    User(std::string("[") + kUserKey + "Menu]\n\"Image\"=dword:00000014\n");  // 20: none of the four
    CProgramOptionsContext context = Context(2);
    CProgramOptions sheet(context);
    EXPECT_EQ(sheet.m_pView->m_pIntensity->currentIndex(), 2);  // "Light (normal)"
    EXPECT_TRUE(sheet.m_pView->m_pHotKeyLook->isChecked());     // shown checked while missing
    EXPECT_TRUE(sheet.m_pGeneral->m_pJpeg->isChecked());
    EXPECT_TRUE(sheet.m_pGeneral->m_pPreview->isChecked());
    EXPECT_EQ(sheet.m_pGeneral->m_pCompression->GetValue(), 30);
    EXPECT_EQ(sheet.m_pEmail->m_pPort->text(), "25");
    // Unticking "toolbar images" disables the backdrop, disabled images and
    // intensity; unticking the backdrop only the intensity.
    EXPECT_TRUE(sheet.m_pView->m_pIntensity->isEnabled());
    sheet.m_pView->m_menu[1]->click();
    EXPECT_FALSE(sheet.m_pView->m_pIntensity->isEnabled());
    EXPECT_TRUE(sheet.m_pView->m_menu[3]->isEnabled());
    sheet.m_pView->m_menu[0]->click();
    EXPECT_FALSE(sheet.m_pView->m_menu[1]->isEnabled());
    EXPECT_FALSE(sheet.m_pView->m_menu[3]->isEnabled());
    // The order matters: box 1 is disabled while box 0 is unticked, and click() does nothing on a
    // disabled button. Box 0 therefore has to be ticked again first.
    sheet.m_pView->m_menu[0]->click();
    sheet.m_pView->m_menu[1]->click();
    sheet.accept();
    EXPECT_FALSE(sheet.Apply(context));  // the level did not change: no restart message
    EXPECT_EQ(Stored("Menu", "Image"), "dword:15");
    // The value was missing and the box merely shown as checked; OK turns that displayed default
    // into a stored 1.
    EXPECT_EQ(Stored("OverView", "Hot key look"), "dword:1");
    // The custom fields page was never shown: no field is written.
    EXPECT_EQ(Stored("Custom Field", "0Field Name"), "");
}

TEST_F(ProgramOptions, TheLanguageListShowsTheLibrariesFoundSortedWithTheCurrentOneChosen)
{
    CProgramOptionsContext context = Context(2);
    context.languageId = 1031;
    CProgramOptions sheet(context);
    CFlagComboBox* box = sheet.m_pSystem->LanguageBox();
    std::vector<std::string> names;
    for (int i = 0; i < box->count(); ++i)
        names.push_back(CFlagComboBox::NameOf(box->itemText(i)).toStdString());
    // Each language under its own name.
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "English", "Español", "Français", "Italiano", "简体中文"}));
    // The item text carries more than the name, so NameOf() and LanguageIdOf() each take their
    // part from it: "Deutsch" and 1031 here.
    EXPECT_EQ(box->currentText(), QStringLiteral("Deutsch  1031 * 1"));
    EXPECT_TRUE(box->isEnabled());

    // The language in force changes nothing; an unknown one selects the first.
    struct Case {
        int current;
        int chosen;  // -1: as the sheet opened
        std::vector<int> switched;
    };
    // Indexes follow the sorted list, Deutsch 0 and English 1. With 1033 in force, picking 1
    // switches nothing and picking 0 switches to 1031. With 2057, which is not in the list, entry
    // 0 is selected on opening, so a plain OK already switches to 1031.
    const Case cases[] = {{1031, -1, {}}, {1033, 1, {}}, {1033, 0, {1031}}, {2057, -1, {1031}}};
    for (const Case& c : cases) {
        CProgramOptionsContext ctx = Context(2);
        ctx.languageId = c.current;
        std::vector<int> switched;
        ctx.setLanguage = [&](int id) { switched.push_back(id); };
        CProgramOptions s(ctx);
        if (c.chosen >= 0)
            s.m_pSystem->LanguageBox()->setCurrentIndex(c.chosen);
        s.accept();
        s.Apply(ctx);
        EXPECT_EQ(switched, c.switched) << c.current << " " << c.chosen;
    }
    EXPECT_EQ(CProgramOptionsSystemConfiguration::LanguageIdOf(QStringLiteral("Deutsch  1031 * 1")), 1031);
    // A text without a number gives 0 as its language id.
    EXPECT_EQ(CProgramOptionsSystemConfiguration::LanguageIdOf(QStringLiteral("Deutsch")), 0);
}

TEST_F(ProgramOptions, CustomFieldsAreCheckedByEnabledOnlyAndKeepTheirPlaceWhenRenamed)
{
    User(std::string("[") + kUserKey + "4.0]\n");
    CProgramOptionsContext context = Context(2);
    CProgramOptions sheet(context);
    CProgramOptionsCustomFields& page = *sheet.m_pCustomFields;
    page.m_pList->setCurrentRow(1);
    QListWidgetItem* item = page.m_pList->item(1);
    EXPECT_FALSE(item->flags() & Qt::ItemIsUserCheckable);  // a click on the mark only selects
    // Rows count from 0 but the system names from 1, so row 1 is "Custom field 2".
    EXPECT_EQ(page.m_pSystemName->text(), "Custom field 2");
    // The double click is sent as a signal to the page, which must enable the field in both
    // places: the mark in the list and the check box beside it.
    emit page.m_pList->itemDoubleClicked(item);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    EXPECT_TRUE(page.m_pEnabled->isChecked());
    page.m_pLabel->setText(QStringLiteral("Line"));
    emit page.m_pLabel->textEdited(QStringLiteral("Line"));
    // The item is fetched again by its row, so the checks hold whether the page alters the item or
    // puts a new one in its place; row, mark and selection must all survive the renaming.
    EXPECT_EQ(page.m_pList->item(1)->text(), "Line");
    EXPECT_EQ(page.m_pList->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(page.m_pList->currentRow(), 1);
    // The inserts append codes; company name and site are the texts themselves.
    qrv::WriteKeyString("4.0", "Company", "Ovens Ltd");
    qrv::WriteKeyString("4.0", "Site", "Hall 3");
    // In this order the commands append $D0, $U, $C, $F(0,0), the company and the site. 32996,
    // which appends $T0, is left out here; the menu has seven entries, as many as the ids from
    // 32995 to 33001.
    for (int command : {32995, 32997, 32998, 32999, 33000, 33001})
        page.OnInsert(command);
    EXPECT_EQ(page.m_pDefault->text(), "$D0$U$C$F(0,0)Ovens LtdHall 3");
    EXPECT_EQ(page.m_pInsertMenu->actions().size(), 7);
}

// Pictures of every page, in English and German, at the sheet's opening size.
TEST_F(ProgramOptions, PicturesOfEveryPage)
{
    for (uint32_t language : {1033u, 1031u}) {
        // Takes the place of the fixture's English for one pass of the loop and is made before the
        // sheet, so the sheet's texts are built in that language.
        Language lang(language);
        CProgramOptionsContext context = Context(2);
        context.languageId = int(language);
        CProgramOptions sheet(context);
        sheet.show();
        QApplication::processEvents();
        // Read only after the events have run, so the layout has settled. Turning to another page
        // must not change the size from here on.
        const QSize opening = sheet.size();
        for (int i = 0; i < sheet.GetSheet()->GetPageCount(); ++i) {
            sheet.GetSheet()->SetActivePage(i);
            QApplication::processEvents();
            EXPECT_EQ(sheet.size(), opening);
            // Nothing is squeezed below the size it asks for.
            CPropertyPage* page = sheet.GetSheet()->GetPage(i);
            EXPECT_GE(page->width(), page->minimumSizeHint().width()) << page->metaObject()->className();
            EXPECT_GE(page->height(), page->minimumSizeHint().height()) << page->metaObject()->className();
            // The index in the name keeps the pictures in page order; the first German one is
            // "options-de-0-CProgramOptionsSystemConfiguration".
            Grab(&sheet, std::string("options-") + (language == 1031 ? "de-" : "en-") + std::to_string(i) + "-" +
                             page->metaObject()->className());
        }
        sheet.reject();
    }
}
