// A close request on the main window answers at once: a document that was
// only opened and looked at has nothing to save, so nothing is asked.
#include "tests/app/apptest.h"

#include "app/mainframe.h"
#include "data/srcdoc.h"

#include <filesystem>

namespace {

using apptest::AppFixture;

TEST_F(AppFixture, ACloseRequestOnAnOpenedExampleEndsAtOnce)
{
    for (const auto& entry : std::filesystem::directory_iterator(apptest::Examples() / "Profiles")) {
        SCOPED_TRACE(entry.path().filename().string());
        const auto copy = m_dir.path() / entry.path().filename();
        std::filesystem::copy_file(entry.path(), copy, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(Start({QString::fromStdString(copy.string())}));
        Frame()->show();
        AnswerMessageBoxes();
        // Shown and drawn for a while, as a user looks at it.
        QTest::qWait(300);
        Frame()->repaint();
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_app->GetDocument()->IsModified());
        EXPECT_TRUE(Frame()->close());
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();
        m_messages.clear();
        m_boxTimer.reset();
        m_app->ExitInstance();
        m_app.reset();
    }
}

}  // namespace
