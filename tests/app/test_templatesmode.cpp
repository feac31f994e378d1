// The templates mode and the probe layout mode in the running program: a
// template opens into its editor and a layout into the probe image, and only
// looking at them leaves nothing to save.
#include "tests/app/apptest.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "data/probedocument.h"
#include "views/probeimage/probeimage.h"
#include "views/templates/templateview.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>

namespace {

using apptest::AppFixture;

template <class V>
V* findView(CMainFrame* frame)
{
    for (CView* v : frame->LayoutViews())
        if (auto* view = dynamic_cast<V*>(v))
            return view;
    return nullptr;
}

void grab(CMainFrame* frame, const char* name)
{
    QApplication::processEvents();
    if (const char* dir = std::getenv("QRV_GRAB_DIR"))
        frame->grab().save(QString(dir) + "/" + name);
}

TEST_F(AppFixture, TemplatesAndProbeLayoutsOpenInTheirViewsAndLookingChangesNothing)
{
    const std::string tem = (apptest::Examples() / "Templates" / "Powder Line 1.tem").string();
    ASSERT_TRUE(Start({QString::fromStdString(tem)}));
    CMainFrame* frame = Frame();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 6; }));
    frame->resize(1280, 860);
    frame->show();
    auto* editor = findView<CTemplateScrollView>(frame);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitFor([&] { return m_app->GetDocument()->GetTemplateDocument() != nullptr; }));
    for (int page = 3; page >= 0; --page) {
        editor->GetSheet()->SetActivePage(page);
        QApplication::processEvents();
    }
    grab(frame, "mode_templates.png");
    editor->GetSheet()->SetActivePage(2);
    grab(frame, "mode_templates_results.png");
    ASSERT_FALSE(m_app->GetDocument()->IsModified());  // else switching would ask to save

    const std::string ply = (apptest::Examples() / "ProbeLayouts" / "Panels 12 probes.ply").string();
    ASSERT_TRUE(m_app->OpenDocumentFile(ply));
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == 4 && m_app->GetDocument()->GetProbeDocument(); }));
    auto* image = findView<CViewProbeImage>(frame);
    ASSERT_NE(image, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(image->Drawing().IsLoaded());
    EXPECT_EQ(image->Drawing().Markers().size(), 12u);
    EXPECT_FALSE(m_app->GetDocument()->IsModified());

    // The example layout has no area size; with one, the editor's hints
    // bring the markers onto the picture.
    CProbeDocument* layout = m_app->GetDocument()->GetProbeDocument();
    layout->SetLayoutValue(1, 2000);
    m_app->GetDocument()->UpdateAllViews(nullptr, 202);
    layout->SetLayoutValue(2, 800);
    m_app->GetDocument()->UpdateAllViews(nullptr, 203);
    EXPECT_EQ(image->Drawing().Width(), 2000);
    EXPECT_EQ(image->Drawing().Height(), 800);
    QApplication::processEvents();
    const QRect hit(image->Drawing().Markers()[0].hit.left, image->Drawing().Markers()[0].hit.top,
                    image->Drawing().Markers()[0].hit.width(), image->Drawing().Markers()[0].hit.height());
    EXPECT_TRUE(hit.contains(image->Drawing().LengthToPoint(150, 150)));
    grab(frame, "mode_probe_layout.png");
    m_app->GetDocument()->SetModifiedFlag(false);
}

}  // namespace
