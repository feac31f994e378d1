// The bar above a library tree at the left pane's opening width of 130
// pixels, in English and German: every button shows its whole text inside
// the bar, none on another or on the tree; after a language change the
// buttons and tool bar buttons read the new language.
#include "libtest.h"

#include "lang/languagelibrary.h"
#include "library/oventree.h"
#include "library/probesetup.h"
#include "library/treebar.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/uitexts.h"

#include <QDir>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Reads give no language and writes are dropped, so a test's choice of language neither depends on
// a stored one nor changes it.
class NoLanguageSettings : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

// The language library of a language in force while it lives.
class WithLanguage {
public:
    // Load is a void function of its own because ASSERT_TRUE returns from the function it stands
    // in, which a constructor does not allow. When it fails, the test is marked as failed but
    // still goes on after the constructor.
    explicit WithLanguage(uint32_t language) : m_manager(&m_settings, QRV_BIN_DIR) { Load(language); }
    ~WithLanguage()
    {
        // The current manager and the string loader are global. The destructor body runs before
        // m_manager is destroyed, so the global pointer is cleared while its target still exists.
        qrv::SetCurrentLanguageManager(nullptr);
        qrv::SetStringLoader(nullptr);
    }
    void Load(uint32_t language)
    {
        ASSERT_TRUE(m_manager.LoadLanguageLibrary(language).requestedLoaded);
        qrv::SetCurrentLanguageManager(&m_manager);
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
    }

private:
    // Must stay declared before m_manager, which is constructed with its address and, as the later
    // member, is destroyed first.
    NoLanguageSettings m_settings;
    qrv::CLanguageManager m_manager;
};

// One row for each view under test, so both tests run the same checks on either tree. `bar` and
// `tree` cast without a check and must get a view that the same row's `make` built.
struct Browser {
    const char* name;
    int dialog;  // the bar's texts
    std::function<std::unique_ptr<CView>(CSrcDoc&)> make;
    std::function<CTreeBar*(CView&)> bar;
    std::function<QTreeWidget*(CView&)> tree;
};

const Browser kBrowsers[] = {
    {"probedir", 167, [](CSrcDoc& doc) { return std::make_unique<CViewProbesDir>(ViewContext{&doc}); },
     [](CView& v) { return static_cast<CViewProbesDir&>(v).GetBar(); },
     [](CView& v) -> QTreeWidget* { return static_cast<CViewProbesDir&>(v).GetTree(); }},
    {"oventree", 142, [](CSrcDoc& doc) { return std::make_unique<CViewOvenTree>(ViewContext{&doc}); },
     [](CView& v) { return static_cast<CViewOvenTree&>(v).GetBar(); },
     [](CView& v) -> QTreeWidget* { return static_cast<CViewOvenTree&>(v).GetTree(); }},
};

// Writes a picture only when QRV_GRAB_DIR is set and not empty; other runs leave no files behind.
void SaveGrab(QWidget& w, const QString& name)
{
    const char* folder = std::getenv("QRV_GRAB_DIR");
    if (!folder || !*folder)
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    w.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

}  // namespace

TEST(TreeBar, ButtonsFitTheLeftPaneAtItsOpeningWidth)
{
    // The compact bar's buttons show the program's 16 x 16 pictures, here
    // plain squares of that size.
    struct Pictures {
        Pictures()
        {
            // The picture source is static and outlasts any one bar, so the destructor resets it
            // even when an ASSERT leaves the test early. darker(150) divides the brightness by
            // 1.5: a face of 240 gives a square of 160, which stands out in the grabs.
            CQR_ToolBar::SetPictureSource([](int, const QColor& face) {
                QImage picture(16, 16, QImage::Format_RGB32);
                picture.fill(face.darker(150));
                return picture;
            });
        }
        ~Pictures() { CQR_ToolBar::SetPictureSource({}); }
    } pictures;
    TempDir dir;
    libtest::SetLibraryFolder(0, dir / "Ovens");
    libtest::SetLibraryFolder(1, dir / "Probes");
    libtest::WriteDocument(dir / "Probes" / "Panel 2.ply", 3);
    for (const auto& [language, suffix] : {std::pair{0x409u, "en"}, std::pair{0x407u, "de"}}) {
        // Declared before the view in each pass, so the language stays in force until the view is
        // destroyed.
        WithLanguage texts(language);
        for (const Browser& b : kBrowsers) {
            SCOPED_TRACE(std::string(b.name) + " " + suffix);
            CSrcDoc doc;
            std::unique_ptr<CView> view = b.make(doc);
            view->OnInitialUpdate();
            view->resize(130, 300);
            view->show();
            // Pending layout and show events are handled here; the geometry read below would
            // otherwise not be settled.
            QApplication::processEvents();
            SaveGrab(*view, QString("treebar_%1_%2").arg(b.name, suffix));
            // The bar asks for no more than the pane's width.
            EXPECT_LE(view->minimumSizeHint().width(), 130);
            // A layout can force a window wider than the size asked for, so the width is read back
            // after showing.
            EXPECT_EQ(view->width(), 130);
            CTreeBar* bar = b.bar(*view);
            ASSERT_FALSE(bar->IsCompact());
            // QRect::bottom() is top + height - 1: a bar at 0 with a height of 40 ends at 39, and
            // a tree that starts at 40 passes.
            EXPECT_LE(bar->geometry().bottom(), b.tree(*view)->geometry().top());
            const QList<QPushButton*> buttons = bar->findChildren<QPushButton*>();
            // With an empty list the loop below would pass without checking a single button.
            ASSERT_FALSE(buttons.empty());
            for (QPushButton* button : buttons) {
                SCOPED_TRACE(button->text().toStdString());
                ASSERT_TRUE(button->isVisible());
                // The whole text, in the language's words, inside the bar.
                EXPECT_EQ(button->text(),
                          qrv::ui::DialogText(b.dialog, button->property("commandId").toInt(), "(missing)"));
                EXPECT_TRUE(bar->rect().contains(button->geometry()));
                // TextShowMnemonic leaves the "&" out of the measured width, as it is not drawn.
                // The 8 pixels are room beside the text: one of 50 pixels needs a button of at
                // least 58.
                EXPECT_GE(button->width(), button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + 8);
                for (QPushButton* other : buttons) {
                    if (other != button) {
                        EXPECT_FALSE(button->geometry().intersects(other->geometry()));
                    }
                }
            }
            // The compact bar: every tool bar button in view, no overflow.
            bar->SetCompact(true);
            // The switch to the compact bar changes the layout, so events run again before the
            // tool bar is measured.
            QApplication::processEvents();
            SaveGrab(*view, QString("treebar_%1_compact_%2").arg(b.name, suffix));
            QToolBar* tools = bar->findChild<QToolBar*>();
            EXPECT_TRUE(bar->rect().contains(tools->geometry()));
            // A tool bar narrower than its size hint moves buttons into its overflow menu, so the
            // full hint must fit.
            EXPECT_GE(tools->width(), tools->sizeHint().width());
            EXPECT_LE(bar->geometry().bottom(), b.tree(*view)->geometry().top());
            bar->SetCompact(false);
        }
    }
}

TEST(TreeBar, ReadsItsTextsAgainWhenTheLanguageChanges)
{
    TempDir dir;
    libtest::SetLibraryFolder(0, dir / "Ovens");
    libtest::SetLibraryFolder(1, dir / "Probes");
    WithLanguage texts(0x409);
    for (const Browser& b : kBrowsers) {
        SCOPED_TRACE(b.name);
        CSrcDoc doc;
        std::unique_ptr<CView> view = b.make(doc);
        CTreeBar* bar = b.bar(*view);
        // Buttons and actions are collected once, before the change, and read again after it. The
        // view must therefore give the existing objects new texts; replacing them would leave
        // these pointers dangling.
        const QList<QPushButton*> buttons = bar->findChildren<QPushButton*>();
        const QList<QAction*> actions = bar->findChild<QToolBar*>()->actions();
        ASSERT_EQ(buttons.first()->text(), "&New...");
        ASSERT_EQ(actions.first()->toolTip(), "New");

        texts.Load(0x407);
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the new texts can be checked on the next line.
        QApplication::sendEvent(view.get(), &change);
        for (QPushButton* button : buttons)
            EXPECT_EQ(button->text(), qrv::ui::DialogText(b.dialog, button->property("commandId").toInt(), "(missing)"));
        EXPECT_EQ(buttons.first()->text(), "&Neu...");
        EXPECT_EQ(actions.first()->toolTip(), "Neu");
        EXPECT_EQ(actions.last()->toolTip(), "Löschen");
        EXPECT_EQ(actions.last()->text(), "Löschen");
        // Back to English, because the next row's view is built with the same `texts` and must
        // start with "&New...".
        texts.Load(0x409);
    }
}
