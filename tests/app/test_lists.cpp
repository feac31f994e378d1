// The recent-download list with its dates, the answers to questions when
// nobody can be asked, and the example library the program ships with.
#include "tests/app/apptest.h"

#include "app/appui.h"
#include "app/recentfilelist.h"
#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "platform/file/file.h"
#include "platform/text/oledate.h"

#include <QAbstractButton>

#include <algorithm>

using apptest::AppFixture;

// Adding a path again moves its entry to the front instead of making a second one. After a and b,
// b stands first; the second add of a gives a, b and then nothing.
TEST_F(AppFixture, DownloadListKeepsOneEntryPerPathWithTheNewerDate)
{
    CRecentDownloadList list(ID_DOWNLOAD_MRU_FIRST, "Recent Download List", "File%d", "Date%d", 16);
    const double first = qrv::toOleDate({2026, 3, 12, 8, 15, 0, 0});
    const double later = qrv::toOleDate({2026, 3, 13, 9, 30, 0, 0});
    list.Add("/runs/a.qrv", first);
    list.Add("/runs/b.qrv", first);
    list.Add("/runs/a.qrv", later);
    EXPECT_EQ(list[0], "/runs/a.qrv");
    EXPECT_EQ(list[1], "/runs/b.qrv");
    // An index past the last entry but within the capacity of 16 reads as an empty string.
    EXPECT_EQ(list[2], "");
    EXPECT_DOUBLE_EQ(list.GetDate(0), later);
    // Written and read back through the settings, dates in the user's locale.
    list.WriteList();
    // The second list shares no memory with the first. It finds the entries only because it is
    // given the same section name and the same key formats.
    CRecentDownloadList back(ID_DOWNLOAD_MRU_FIRST, "Recent Download List", "File%d", "Date%d", 16);
    back.ReadList();
    EXPECT_EQ(back[0], "/runs/a.qrv");
    // These dates count days, so 1/86400 is one second. The stored text need not keep anything
    // finer.
    EXPECT_NEAR(back.GetDate(0), later, 1.0 / 86400);
    // The display name carries the date on a second line.
    const std::string shown = back.GetDisplayName(0, "/");
    EXPECT_NE(shown.find('\n'), std::string::npos);
    EXPECT_NE(shown.find("2026"), std::string::npos);
    // A date that cannot be read shows no date line.
    qrv::WriteSettingString("Recent Download List", "Date1", "the day before yesterday");
    back.ReadList();
    // The keys count from one, so Date1 belongs to entry 0. Its unreadable text becomes 0.0, which
    // the display name takes as no date, while the entry itself stays.
    EXPECT_EQ(back.GetDate(0), 0.0);
    EXPECT_EQ(back.GetDisplayName(0, "/").find('\n'), std::string::npos);
}

TEST_F(AppFixture, LibraryFilesShowTheirLibrarysName)
{
    CQRVRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 16);
    // Each add goes to the front, so the three files end up in reverse order: this one at index 2,
    // the long path at 1 and a&b.qrv at 0.
    list.Add((apptest::Examples() / "PaintTypes" / "Polyester powder 180.prd").string());
    list.Add("/somewhere/else/with/a/rather/long/path/run.qrv");
    list.Add("/tmp/a&b.qrv");
    // Without a language library the name of the library is empty.
    qrv::SetStringLoader([](int id) { return id == 1076 ? std::string("<Paint-Types>") : std::string(); });
    // A file of the library is shown with the text of string 1076 in place of its folder.
    EXPECT_EQ(list.GetDisplayName(2, "/"), "<Paint-Types>Polyester powder 180.prd");
    // A path outside the given folder keeps its first folder and its file name, with dots for what
    // lies between.
    EXPECT_EQ(list.GetDisplayName(1, "/x/"), "/somewhere/.../run.qrv");
    // In a menu text a single ampersand marks the shortcut key. The one in the file name is
    // doubled so that it shows as a character and only the 1 is underlined.
    EXPECT_EQ(list.MenuTexts("/x/")[0], "&1 /tmp/a&&b.qrv");
}

TEST_F(AppFixture, OpeningADeletedRecentDownloadRemovesIt)
{
    ASSERT_TRUE(Start());
    // This comes before the open that fails, as a modal message box would otherwise hold up the
    // test. The texts of the boxes end up in m_messages.
    AnswerMessageBoxes();
    const std::string gone = (m_dir.path() / "gone.qrv").string();
    m_app->AddRecentDownload(apptest::ExampleProfile(), 0);
    // Added last, the missing file is entry 0 and the example is entry 1. Once the failed open has
    // removed it, the example moves up, so the same index then opens a file that exists.
    m_app->AddRecentDownload(gone, 0);
    EXPECT_FALSE(m_app->OpenRecentDownload(0));
    ASSERT_EQ(m_messages.size(), 1u) << "the failure is reported";
    EXPECT_NE(m_messages[0].find("gone.qrv"), std::string::npos);
    EXPECT_EQ((*m_app->GetRecentDownloadList())[0], apptest::ExampleProfile());
    EXPECT_TRUE(m_app->OpenRecentDownload(0));
}

TEST(QuietAnswers, NobodyToAskGetsTheAnswerThatChangesNothing)
{
    struct Case {
        unsigned flags;
        int answer;
    };
    // Cancel is the answer wherever the box offers it, No where there is only Yes and No, and OK
    // where it is the only button.
    for (const Case& c : std::vector<Case>{{qrv::MB_OK, qrv::IDOK},
                                           {qrv::MB_OKCANCEL, qrv::IDCANCEL},
                                           {qrv::MB_YESNOCANCEL | qrv::MB_ICONQUESTION, qrv::IDCANCEL},
                                           {qrv::MB_YESNO | qrv::MB_ICONWARNING, qrv::IDNO}}) {
        CAppUiServices services;
        // No window is shown in this test program: nobody to ask.
        EXPECT_EQ(services.MessageBox("Save changes?", "Curaval", c.flags), c.answer) << c.flags;
    }
    CAppMacroQuestion macro;
    EXPECT_FALSE(macro.AskRunMacro("/tmp/template.tem"));
}

TEST_F(AppFixture, EveryExampleFileOpensAsItsKindWithItsLinks)
{
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(apptest::Examples())) {
        if (!entry.is_regular_file())
            continue;
        // A negative index means an unknown extension. The assertion ends the test there, so every
        // file put into the examples folder needs an extension the program knows.
        const int kind = GetDocumentIndexFromExtension(entry.path().string());
        ASSERT_GE(kind, 0) << entry.path();
        CSrcDoc doc;
        EXPECT_TRUE(doc.OpenDocumentOfType(entry.path().string(), DocumentTypeFromFileKind(kind))) << entry.path();
        // Other kinds give null here, so only templates have their links checked: the oven setup,
        // the probe document and, through the setup, an oven with four zones.
        if (CTemplateDocument* tem = doc.GetTemplateDocument()) {
            EXPECT_NE(tem->GetOvenSetupDocument(), nullptr) << entry.path();
            EXPECT_NE(tem->GetProbeDocument(), nullptr) << entry.path();
            ASSERT_NE(tem->GetOvenSetupDocument()->GetOvenDocument(), nullptr) << entry.path();
            EXPECT_EQ(tem->GetOvenSetupDocument()->GetOvenDocument()->GetZoneCount(), 4) << entry.path();
        }
        ++files;
    }
    // Without a minimum, an empty examples folder would pass, since the loop would have nothing to
    // check.
    EXPECT_GE(files, 10);
}

TEST(ExampleLibrary, ProfilesAreRealisticRuns)
{
    struct Case {
        const char* file;
        int probes;
        double peakMin, peakMax;  // hottest product probe, degrees Celsius
        // Index of the probe that records humidity; -1 matches no probe, so all are then read as
        // temperatures.
        int humidityChannel;
    };
    const std::vector<Case> cases = {
        {"10234-17__Powder panels.qrv", 12, 175, 216, -1},
        {"10234-18__Car body 32 probes.qrv", 32, 175, 216, -1},
        {"Batch oven dwell.qrv", 16, 190, 201, -1},
        {"Humidity run.qrv", 12, 175, 216, 11},
    };
    for (const Case& c : cases) {
        CProfileDocument profile;
        qrv::File file(apptest::Examples() / "Profiles" / c.file, qrv::File::Read);
        ASSERT_TRUE(profile.Read(file, kDocProfile)) << c.file;
        ASSERT_EQ(profile.GetProbeCount(), c.probes) << c.file;
        // Below absolute zero, so the first temperature compared always replaces it.
        double peak = -300;
        for (int p = 0; p < c.probes; ++p) {
            size_t n = 0;
            const qrv::ReadingWord* words = profile.PeekProbeReadings(p, n);
            ASSERT_EQ(n, size_t(profile.GetSampleCount())) << c.file << " probe " << p;
            // Every run starts near room temperature and ends cooler than its peak.
            if (p == c.humidityChannel) {
                // The humidity channel must fall between the start and the middle of the run. It
                // is then skipped, which keeps its words out of the temperature checks and the
                // peak.
                EXPECT_EQ(qrv::ReadingKind(words[0]), 3u);
                EXPECT_GT(qrv::DecodeHumidity(words[0]), qrv::DecodeHumidity(words[n / 2]));
                continue;
            }
            const double start = qrv::DecodeTemperature(words[0]);
            EXPECT_NEAR(start, 23, 3) << c.file << " probe " << p;
            double top = -300;
            for (size_t i = 0; i < n; ++i)
                top = std::max(top, qrv::DecodeTemperature(words[i]));
            // The last reading must lie more than 20 degrees under the probe's own top: with a top
            // of 200, it must be below 180.
            EXPECT_LT(qrv::DecodeTemperature(words[n - 1]), top - 20) << c.file << " probe " << p << " cools";
            // The limits apply to the hottest probe of the run, so a single probe may stay under
            // peakMin.
            peak = std::max(peak, top);
        }
        EXPECT_GE(peak, c.peakMin) << c.file;
        EXPECT_LE(peak, c.peakMax) << c.file;
    }
}

// With the main window up, a question of the data model is a message box
// parented to the window; the button the user presses is the answer.
TEST_F(AppFixture, QuestionsAreMessageBoxesAnsweredByTheUser)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    // The window has to be visible first; with none shown, the question would get the quiet answer
    // and no box would appear.
    ASSERT_TRUE(WaitFor([&] { return Frame()->isVisible(); }));
    struct Case {
        QMessageBox::StandardButton press;
        unsigned flags;
        int answer;
    };
    // The last two cases have the same flags and differ only in the button, which shows that the
    // answer comes from the press and not from a default.
    for (const Case& c : {Case{QMessageBox::Yes, qrv::MB_YESNO | qrv::MB_ICONQUESTION, qrv::IDYES},
                          Case{QMessageBox::No, qrv::MB_YESNOCANCEL | qrv::MB_ICONQUESTION, qrv::IDNO},
                          Case{QMessageBox::Cancel, qrv::MB_YESNOCANCEL | qrv::MB_ICONQUESTION, qrv::IDCANCEL}}) {
        QWidget* parent = nullptr;
        QString text;
        // Set before the question is asked, because MessageBox returns only after an answer. The
        // timer fires in the box's own event loop, while the captured locals are still alive.
        QTimer::singleShot(50, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Parent and text are read before the click, since the click closes the box.
                parent = box->parentWidget();
                text = box->text();
                QTest::mouseClick(static_cast<QWidget*>(box->button(c.press)), Qt::LeftButton);
            }
        });
        EXPECT_EQ(qrv::Ui().MessageBox("Replace the file?", "", c.flags), c.answer) << c.press;
        EXPECT_EQ(text, "Replace the file?");
        EXPECT_EQ(parent, Frame());
    }
}
