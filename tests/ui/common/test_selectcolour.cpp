// The Select Color dialog, its custom colours in the settings, the colour
// button and PickButtonColour.
#include "ui/common/selectcolour.h"
#include "ui/common/uihelpers.h"

#include "lang/languagelibrary.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"
#include "ui/controls/colorref.h"

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <functional>
#include <vector>

namespace {

using qrv::Colour;
using qrv::rgb;
using qrv::registry::Registry;

// Drives the real colour dialog and colour button, and checks the chosen colours, the marks and
// the stored custom colours. Modal dialogs block their caller, so each action is queued on a zero
// timer first and runs inside the dialog's own event loop. The fixture points the settings at
// registry files in a temporary directory, which User rewrites and Stored reads back. Language
// switches the global text lookup for as long as it lives, so it has to exist before a dialog
// whose translated texts are checked.
class NoStoredLanguage : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    // Dropped, so a language chosen for a test does not reach the settings.
    void WriteStoredLanguageId(uint32_t) override {}
};

// The language library in force for one test.
class Language {
public:
    explicit Language(uint32_t id) : m_manager(&m_settings, QRV_BIN_DIR)
    {
        // True only if the requested language itself was loaded, so a test can stop before
        // comparing texts in another language.
        m_loaded = m_manager.LoadLanguageLibrary(id).requestedLoaded;
        qrv::SetCurrentLanguageManager(&m_manager);
        // Texts asked for by an int id are routed to the current language manager, which the line
        // above has just set.
        qrv::SetStringLoader([](int text) { return qrv::LoadString(uint32_t(text)); });
    }
    // Clears both globals while m_manager still exists, since members are destroyed after this
    // body. It sets null, not the previous values, so two objects must not overlap.
    ~Language()
    {
        qrv::SetCurrentLanguageManager(nullptr);
        qrv::SetStringLoader(nullptr);
    }
    bool loaded() const { return m_loaded; }

private:
    // Declared before the manager, which receives its address: members are built in this order and
    // destroyed in reverse.
    NoStoredLanguage m_settings;
    qrv::CLanguageManager m_manager;
    bool m_loaded = false;
};

// Ends in a backslash so that a section name such as "Color-1" can be appended directly.
constexpr char kUserKey[] = "HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\";

class SelectColourTest : public ::testing::Test {
protected:
    // Each test starts with empty user and machine settings, whatever an earlier one stored.
    void SetUp() override
    {
        qrv::SetSettingsRoots("ZLM Curaval", "Curaval");
        User("");
    }
    // Runs while the temporary directory still exists, as fixture members are destroyed only after
    // TearDown.
    void TearDown() override { Registry::instance().configure("ZLM Curaval"); }
    // The per-user settings as a file holds them.
    void User(const std::string& text)
    {
        // Replaces all earlier user settings. The temporary stream closes at the end of the
        // statement, so both files are complete when setFiles is given them.
        std::ofstream(dir / "user.reg") << "Windows Registry Editor Version 5.00\n\n" << text;
        std::ofstream(dir / "machine.reg") << "Windows Registry Editor Version 5.00\n\n";
        Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", false);
    }
    // A stored value as text ("dword:n" for a number), "" when missing.
    static std::string Stored(const std::string& section, const std::string& name)
    {
        const auto value = qrv::UserSettingsStore().value(kUserKey + section, name);
        if (!value)
            return "";
        // The number is in decimal, unlike in the file: dword:00000002 comes back as "dword:2".
        // The prefix shows that a number was stored and not a text.
        if (value->type == qrv::registry::Type::Dword)
            return "dword:" + std::to_string(value->dword);
        return value->text;
    }
    // Runs the dialog with `act` done once it is open.
    static int Run(CDlgSelectColour& dialog, const std::function<void(CDlgSelectColour&)>& act)
    {
        // Queued before DoModal because that call blocks; the timer fires in the dialog's loop.
        // `act` has to close the dialog, or DoModal does not return. Capturing by reference works
        // because both objects outlive the call.
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        return dialog.DoModal();
    }
    // Clicks the dialog's Custom Color button and answers the desktop's
    // colour dialog with `colour` (or cancels it).
    static void MakeCustomColour(CDlgSelectColour& dialog, const QColor& colour, bool ok = true)
    {
        // Stays an invalid colour, unequal to white, if the desktop's dialog never appears, so the
        // check below fails then too.
        QColor initial;
        // Queued before the click, which blocks in a second modal loop nested in that of the
        // Select Color dialog.
        QTimer::singleShot(0, [&] {
            auto* desktop = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(desktop, nullptr);
            // Read before the new colour is set, to learn what the dialog was opened with.
            initial = desktop->currentColor();
            desktop->setCurrentColor(colour);
            if (ok)
                desktop->accept();
            else
                desktop->reject();
        });
        dialog.CustomColourButton()->click();
        EXPECT_EQ(initial, QColor(Qt::white));
        EXPECT_TRUE(dialog.isVisible());  // the Select Color dialog stays open
    }
    TempDir dir;
};

// The custom colours as stored: a count, then one text value per colour.
TEST_F(SelectColourTest, RecentColoursReadTheStoredRow)
{
    struct Case {
        const char* stored;
        std::vector<Colour> colours;
    };
    // Count 0xffffffff is -1 as a signed number and gives no colours. Count 3 with two values
    // stored gives 0 for the missing third. In the last case "8" lies beyond the limit, and the
    // gaps from "1" to "6" become 0.
    const Case cases[] = {
        {"", {}},
        {"\"CustomColors\"=dword:ffffffff\n\"0\"=\"255\"\n", {}},
        {"\"CustomColors\"=dword:00000003\n\"0\"=\"255\"\n\"1\"=\"65280\"\n", {255, 65280, 0}},
        // A damaged count reads at most eight.
        {"\"CustomColors\"=dword:7fffffff\n\"0\"=\"1\"\n\"7\"=\"8\"\n\"8\"=\"9\"\n", {1, 0, 0, 0, 0, 0, 0, 8}},
    };
    for (const Case& c : cases) {
        User(std::string("[") + kUserKey + "Color-1]\n" + c.stored);
        EXPECT_EQ(LoadRecentColours(1), c.colours) << c.stored;
        // Set 1 was filled just above, so a colour found here would mean that both sets share a
        // section.
        EXPECT_TRUE(LoadRecentColours(0).empty()) << "set 0 is a section of its own";
    }

    SaveRecentColours(0, {rgb(1, 2, 3), rgb(255, 0, 0)});
    EXPECT_EQ(Stored("Color-0", "CustomColors"), "dword:2");
    // Red is in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121. Colours are stored as decimal
    // text, only the count as a number.
    EXPECT_EQ(Stored("Color-0", "0"), "197121");
    EXPECT_EQ(Stored("Color-0", "1"), "255");
}

// The result is true when the oldest colour was dropped, meaning that every remaining colour moved
// down one place and earlier indexes no longer fit.
TEST(AddRecentColour, TheFirstEightAppendTheNinthDropsTheOldest)
{
    std::vector<Colour> colours;
    for (Colour c = 1; c <= 8; ++c)
        EXPECT_FALSE(AddRecentColour(colours, c));
    EXPECT_EQ(colours, (std::vector<Colour>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(AddRecentColour(colours, 9));
    EXPECT_EQ(colours, (std::vector<Colour>{2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(SelectColourTest, AWellOfTheGridClosesWithItsColour)
{
    struct Case {
        int row, column;
        Colour colour;
    };
    // Samples from all five rows, including the first and the last well, so that swapped rows and
    // columns or a shifted table would show.
    const Case cases[] = {
        {0, 0, rgb(0, 0, 0)},          {0, 1, rgb(0x80, 0x40, 0x40)}, {0, 4, rgb(0x00, 0x32, 0x64)},
        {1, 0, rgb(0x80, 0, 0)},       {2, 1, rgb(0xFF, 0x9B, 0x6A)}, {3, 1, rgb(0xFD, 0xD8, 0x82)},
        {4, 6, rgb(0xC0, 0x7F, 0xFF)}, {4, 7, rgb(0xFF, 0xFF, 0xFF)}, {2, 7, rgb(0x96, 0x96, 0x96)},
    };
    for (const Case& c : cases) {
        // The arguments are the parent, the text id for the title's addition (0 for none), the set
        // of custom colours and the automatic colour.
        CDlgSelectColour dialog(nullptr, 0, 1, rgb(1, 1, 1));
        // Neither this colour nor the automatic one is among the expected colours, so a dialog
        // that left m_Colour alone or returned the automatic one would fail.
        dialog.m_Colour = rgb(9, 9, 9);
        // Set beforehand to show that picking a well clears it.
        dialog.m_Automatic = 1;
        const int result = Run(dialog, [&](CDlgSelectColour& d) { d.StandardWell(c.row, c.column)->click(); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dialog.m_Colour, c.colour) << c.row << "," << c.column;
        EXPECT_EQ(dialog.m_Automatic, 0);
    }
}

TEST_F(SelectColourTest, AutomaticGivesTheCallersColourAndCancelKeepsWhatWasSet)
{
    CDlgSelectColour automatic(nullptr, 0, 1, rgb(10, 20, 30));
    automatic.m_Colour = rgb(255, 0, 0);
    // Automatic closes the dialog with 1, like a well; only m_Automatic tells the two apart.
    EXPECT_EQ(Run(automatic, [](CDlgSelectColour& d) { d.AutomaticButton()->click(); }), 1);
    EXPECT_EQ(automatic.m_Colour, rgb(10, 20, 30));
    EXPECT_EQ(automatic.m_Automatic, 1);
    EXPECT_EQ(automatic.windowTitle(), "Select Color");

    CDlgSelectColour cancelled(nullptr, 0, 1, rgb(10, 20, 30));
    cancelled.m_Colour = rgb(255, 0, 0);
    cancelled.m_Automatic = 0;
    // 2 means cancelled, against 1 for a chosen colour.
    EXPECT_EQ(Run(cancelled, [](CDlgSelectColour& d) { d.reject(); }), 2);
    EXPECT_EQ(cancelled.m_Colour, rgb(255, 0, 0));
    EXPECT_EQ(cancelled.m_Automatic, 0);
}

TEST_F(SelectColourTest, TheCurrentColourIsMarkedInTheGridElseInTheCustomRow)
{
    User(std::string("[") + kUserKey + "Color-1]\n\"CustomColors\"=dword:00000002\n\"0\"=\"123\"\n\"1\"=\"255\"\n");
    struct Case {
        Colour colour;
        int automatic;
        // Expected indexes, -1 for no mark. Wells of the grid count row by row with eight to a
        // row, so row 2, column 0 is 2 * 8 + 0 = 16.
        int standard, recent;
    };
    const Case cases[] = {
        {rgb(0x80, 0x40, 0x40), 0, 1, -1},  // row 0, column 1
        {rgb(255, 0, 0), 0, 16, -1},        // red is in the grid (row 2, column 0) and in the row: the grid wins
        {123, 0, -1, 0},                    // only in the custom row
        {rgb(1, 2, 3), 0, -1, -1},          // nowhere
        {rgb(0x80, 0x40, 0x40), 1, -1, -1}, // automatic: nothing marked
    };
    for (const Case& c : cases) {
        CDlgSelectColour dialog(nullptr, 0, 1, rgb(7, 7, 7));
        dialog.m_Colour = c.colour;
        dialog.m_Automatic = c.automatic;
        // -2 is neither an index nor the "none" value -1, so it remains visible if the lambda did
        // not run.
        int standard = -2, recent = -2;
        bool automaticMarked = false, wellMarked = false;
        Run(dialog, [&](CDlgSelectColour& d) {
            standard = d.SelectedStandardWell();
            recent = d.SelectedRecentWell();
            automaticMarked = d.AutomaticButton()->isChecked();
            // The index must agree with the button's own checked state: 16 leads back to row 16 /
            // 8 = 2, column 16 % 8 = 0. With both at -1 no well is asked for.
            wellMarked = standard >= 0 ? d.StandardWell(standard / 8, standard % 8)->isChecked()
                                       : recent >= 0 && d.RecentWell(recent)->isChecked();
            d.reject();
        });
        EXPECT_EQ(standard, c.standard) << c.colour;
        EXPECT_EQ(recent, c.recent) << c.colour;
        EXPECT_EQ(automaticMarked, c.automatic != 0);
        EXPECT_EQ(wellMarked, c.standard >= 0 || c.recent >= 0);
    }
}

TEST_F(SelectColourTest, ACustomColourJoinsTheRowIsPickedFromThereAndIsKeptEvenOnCancel)
{
    // An empty row: nothing to click.
    CDlgSelectColour empty(nullptr, 0, 1, 0);
    EXPECT_EQ(Run(empty,
                  [](CDlgSelectColour& d) {
                      EXPECT_FALSE(d.RecentWell(0)->isEnabled());
                      // A disabled Qt button ignores click(), so the dialog must still be open
                      // afterwards.
                      d.RecentWell(0)->click();
                      EXPECT_TRUE(d.isVisible());
                      d.reject();
                  }),
              2);

    // Made, then picked from the row.
    CDlgSelectColour picked(nullptr, 0, 1, 0);
    EXPECT_EQ(Run(picked,
                  [](CDlgSelectColour& d) {
                      MakeCustomColour(d, QColor(10, 200, 30));
                      MakeCustomColour(d, QColor(1, 1, 1), false);  // cancelled: nothing added
                      EXPECT_EQ(d.RecentColours(), std::vector<Colour>{rgb(10, 200, 30)});
                      // Index 0 is the colour just made, as the row was empty before; the well
                      // closes the dialog like one of the grid.
                      d.RecentWell(0)->click();
                  }),
              1);
    EXPECT_EQ(picked.m_Colour, rgb(10, 200, 30));
    // Only one colour is stored: the cancelled choice left no entry behind.
    EXPECT_EQ(Stored("Color-1", "CustomColors"), "dword:1");
    EXPECT_EQ(Stored("Color-1", "0"), std::to_string(rgb(10, 200, 30)));

    // Cancelled: the colours made in this run are written all the same; the
    // ninth drops the oldest and clears the row's mark.
    User(std::string("[") + kUserKey +
         "Color-1]\n\"CustomColors\"=dword:00000008\n\"0\"=\"1\"\n\"1\"=\"2\"\n\"2\"=\"3\"\n\"3\"=\"4\"\n"
         "\"4\"=\"5\"\n\"5\"=\"6\"\n\"6\"=\"7\"\n\"7\"=\"8\"\n");
    CDlgSelectColour cancelled(nullptr, 0, 1, 0);
    // Colour 5 is the fifth value in the stored row, hence index 4 below.
    cancelled.m_Colour = 5;
    EXPECT_EQ(Run(cancelled,
                  [](CDlgSelectColour& d) {
                      EXPECT_EQ(d.SelectedRecentWell(), 4);
                      // The row is full, so 1 drops out and 5 moves from index 4 to index 3.
                      MakeCustomColour(d, QColor(0, 0, 255));
                      // The mark is removed and does not follow the colour to its new place.
                      EXPECT_EQ(d.SelectedRecentWell(), -1);
                      EXPECT_FALSE(d.RecentWell(4)->isChecked());
                      d.reject();
                  }),
              2);
    EXPECT_EQ(cancelled.m_Colour, 5u);
    // The new colour was written although the dialog was cancelled, while m_Colour above kept its
    // value.
    EXPECT_EQ(LoadRecentColours(1), (std::vector<Colour>{2, 3, 4, 5, 6, 7, 8, rgb(0, 0, 255)}));
}

// The colour bar of the button: the colour framed white and black while up,
// grey and white while pressed.
TEST(ColouredBitmapButton, ShowsTheFaceColourInARaisedOrSunkenBar)
{
    CColouredBitmapButton button;
    button.resize(60, 26);
    button.SetFaceColour(rgb(200, 40, 10));
    EXPECT_EQ(button.GetColour(), rgb(200, 40, 10));
    const QRect bar = CColouredBitmapButton::ColourBarRect(button.size());
    // Both corner points belong to the bar, which makes it 53 by 21 pixels: in a 60 by 26 button
    // that leaves 3 pixels at the left, 4 at the right, 1 above and 4 below.
    EXPECT_EQ(bar, QRect(QPoint(3, 1), QPoint(55, 21)));
    for (bool pressed : {false, true}) {
        // Changes only the look; setDown emits no click.
        button.setDown(pressed);
        // grab() paints the widget into a pixmap, so the button need not be shown.
        const QImage image = button.grab().toImage();
        const QColor topLeft = pressed ? QColor(127, 127, 127) : QColor(Qt::white);
        const QColor bottomRight = pressed ? QColor(Qt::white) : QColor(Qt::black);
        EXPECT_EQ(image.pixelColor(bar.center()), QColor(200, 40, 10)) << pressed;
        // The frame is sampled at the middle of each side, away from the corners where light and
        // dark strokes meet.
        EXPECT_EQ(image.pixelColor(bar.left(), bar.center().y()), topLeft) << pressed;
        EXPECT_EQ(image.pixelColor(bar.center().x(), bar.top()), topLeft) << pressed;
        EXPECT_EQ(image.pixelColor(bar.right(), bar.center().y()), bottomRight) << pressed;
        EXPECT_EQ(image.pixelColor(bar.center().x(), bar.bottom()), bottomRight) << pressed;
        // Two pixels beyond the bar's corner, at (57, 23), still inside the button: the face
        // colour must not spill out of the bar.
        EXPECT_NE(image.pixelColor(bar.right() + 2, bar.bottom() + 2), QColor(200, 40, 10)) << pressed;
    }
    // Too small for a bar: only the face.
    EXPECT_TRUE(CColouredBitmapButton::ColourBarRect(QSize(7, 20)).isEmpty());
}

TEST_F(SelectColourTest, PickButtonColourOffersTheDefaultOfTheColourIdAsAutomatic)
{
    constexpr int kColourId = 10;
    const Colour automatic = qrv::DefaultColour(kColourId);
    CColouredBitmapButton button;
    // Pick the automatic colour from some other colour.
    button.SetFaceColour(automatic ^ 0xFFFFFF);
    // Starts as the opposite of what is expected, so the check fails if the lambda never ran.
    bool wasAutomatic = true;
    QString title;
    // PickButtonColour creates its dialog itself, so the test can reach it only as the active
    // modal widget once the loop runs.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgSelectColour*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        wasAutomatic = dialog->AutomaticButton()->isChecked();
        title = dialog->windowTitle();
        dialog->AutomaticButton()->click();
    });
    // Returns after the lambda has closed the dialog, with true for a chosen colour, which is by
    // then set on the button.
    EXPECT_TRUE(PickButtonColour(kColourId, 1030, &button));
    EXPECT_FALSE(wasAutomatic);
    EXPECT_EQ(title, "Select Color");
    EXPECT_EQ(button.GetColour(), automatic);

    // Now it shows the automatic colour, so the dialog opens with Automatic
    // marked; a well sets the button, Cancel leaves it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgSelectColour*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Still false from the first run, so a true value can only come from this dialog.
        wasAutomatic = dialog->AutomaticButton()->isChecked();
        dialog->StandardWell(2, 0)->click();
    });
    EXPECT_TRUE(PickButtonColour(kColourId, 1030, &button));
    EXPECT_TRUE(wasAutomatic);
    EXPECT_EQ(button.GetColour(), rgb(255, 0, 0));

    // Closing a QDialog's window rejects it, so this counts as Cancel.
    QTimer::singleShot(0, [&] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(PickButtonColour(kColourId, 1030, &button));
    EXPECT_EQ(button.GetColour(), rgb(255, 0, 0));
    // Without a button no dialog may open: no timer is queued here to close one, and the call
    // would block.
    EXPECT_FALSE(PickButtonColour(kColourId, 1030, nullptr));
}

TEST_F(SelectColourTest, TextsComeFromTheLanguageLibrary)
{
    // Created first, so that the dialogs below take their texts from it and are destroyed before
    // it.
    Language german(0x407);
    ASSERT_TRUE(german.loaded());
    CDlgSelectColour own(nullptr, 0, 1, 0);
    EXPECT_EQ(own.windowTitle(), QString::fromUtf8("Farbe wählen"));
    EXPECT_EQ(own.AutomaticButton()->text(), "&Automatisch");
    EXPECT_EQ(own.CustomColourButton()->text(), "&Benutzerdefinierte Farbe...");
    // A text id other than 0 adds that text to the title after a dash.
    CDlgSelectColour background(nullptr, 1012, 0, 0);
    EXPECT_EQ(background.windowTitle(), QString::fromUtf8("Farbe wählen - Hintergrund"));
}

// With QRV_GRAB_DIR set, the dialog with a few custom colours and a marked
// well, and a row of colour buttons, in English and German.
TEST_F(SelectColourTest, GrabsInEnglishAndGerman)
{
    const char* grabs = std::getenv("QRV_GRAB_DIR");
    if (!grabs)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    // Goes into set 1, the set the dialog below is created with, and only into the temporary
    // settings.
    SaveRecentColours(1, {rgb(10, 200, 30), rgb(250, 120, 0), rgb(90, 0, 160)});
    for (const auto& [language, suffix] : {std::pair{0x409u, "en"}, std::pair{0x407u, "de"}}) {
        // Lives for one round of the loop, so English is taken down before German is installed.
        Language in(language);
        ASSERT_TRUE(in.loaded());
        CDlgSelectColour dialog(nullptr, 1030, 1, rgb(0, 0, 255));
        dialog.m_Colour = rgb(0xFF, 0x80, 0x40);
        Run(dialog, [&](CDlgSelectColour& d) {
            // Lets pending layout and paint events run before the picture is taken.
            QApplication::processEvents();
            d.grab().save(QString("%1/select-colour-%2.png").arg(grabs, suffix));
            d.reject();
        });
    }
    QWidget row;
    row.resize(240, 40);
    int x = 8;
    for (Colour colour : {rgb(255, 0, 0), rgb(0, 128, 0), rgb(255, 255, 255)}) {
        // Owned by row, which deletes its children when it goes out of scope.
        auto* button = new CColouredBitmapButton(&row);
        button->setGeometry(x, 6, button->sizeHint().width(), button->sizeHint().height());
        button->SetFaceColour(colour);
        x += button->width() + 8;
    }
    // Shown only after the buttons exist: children added to a window already visible would stay
    // hidden until shown themselves.
    row.show();
    QApplication::processEvents();
    row.grab().save(QString("%1/colour-buttons.png").arg(grabs));
}

}  // namespace
