// The graph view's bar: the cursor readouts are filled with the caption
// colour while a document is open, with or without a value, and the bar reads
// its texts again when the language changes.
#include <QAction>
#include <QDir>
#include <QMouseEvent>
#include <QToolBar>

#include <cstdlib>
#include <map>
#include <set>

#include "graph/host/graphhost.h"
#include "tests/views/graphview/graphviewtest.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/uitexts.h"
#include "views/graphview/graphstatusbar.h"

using namespace graphviewtest;

namespace {

void SaveGrab(const QImage& picture, const QString& name)
{
    const char* folder = std::getenv("QRV_GRAB_DIR");
    if (!folder || !*folder)
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    picture.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

void moveMouse(QWidget& w, QPoint at)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// The colour inside a pane, a few pixels in from its left edge (readouts
// are right-aligned, so no text there).
QRgb insidePane(const QImage& bar, const CGraphStatusBar& statusBar, int id)
{
    const QRect r = statusBar.PaneRect(statusBar.CommandToIndex(id));
    return bar.pixel(r.left() + 4, r.center().y()) & 0xFFFFFF;
}

}  // namespace

TEST(GraphBar, ReadoutPanesShowTheCaptionColourWithAndWithoutAValue)
{
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    CGraphStatusBar& bar = *view->StatusBar();
    std::set<QRgb> highlights;
    for (auto group : {QPalette::Active, QPalette::Inactive})
        highlights.insert(view->palette().color(group, QPalette::Highlight).rgb() & 0xFFFFFF);
    const int readouts[] = {qrv::graph::PaneReadoutX, qrv::graph::PaneReadoutY};

    // The mouse outside the plot (no values) and over it (time and
    // temperature read out): the panes keep the caption colour.
    for (const QPoint at : {QPoint(1, 1), QPoint(view->width() / 2, view->height() / 3)}) {
        moveMouse(*view, at);
        const QImage picture = bar.grab().toImage();
        SaveGrab(view->grab().toImage(), at.x() == 1 ? "graphbar_no_value" : "graphbar_value");
        for (int id : readouts) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(highlights.count(insidePane(picture, bar, id)));
        }
    }
}

// A readout holds a whole time, whatever the width of its indicator text in
// the bar's font (the text is right-aligned, so a narrow pane cut its first
// digits off).
TEST(GraphBar, ReadoutPanesHoldAWholeTime)
{
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    CGraphStatusBar& bar = *view->StatusBar();
    const int time = bar.fontMetrics().horizontalAdvance(QStringLiteral("-00:00:00"));
    for (int id : {qrv::graph::PaneReadoutX, qrv::graph::PaneReadoutY}) {
        SCOPED_TRACE(id);
        // The pane less the 4 pixels each side the painting leaves.
        EXPECT_GE(bar.PaneRect(bar.CommandToIndex(id)).width() - 8, time);
    }
}

TEST(GraphBar, ABarBuiltBeforeALanguageChangeShowsWhatANewOneShows)
{
    auto doc = heatingProfile();
    WithLanguage english(1033);
    ASSERT_TRUE(english.loaded);
    auto view = makeView(doc.get());
    const QString englishKind = view->StatusBar()->PaneAt(1).text;
    WithLanguage german(1031);
    ASSERT_TRUE(german.loaded);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(view.get(), &change);
    auto fresh = makeView(doc.get());

    auto textsOf = [](CViewGraphContainer& v) {
        std::vector<std::string> texts;
        for (const QAction* a : v.ToolBar()->actions())
            for (const QString& t : {a->text(), a->toolTip(), a->statusTip()})
                texts.push_back(t.toStdString());
        for (int i = 0; i < v.StatusBar()->PaneCount(); ++i)
            texts.push_back(v.StatusBar()->PaneAt(i).text.toStdString());
        return texts;
    };
    EXPECT_NE(view->StatusBar()->PaneAt(1).text, englishKind);
    EXPECT_EQ(textsOf(*view), textsOf(*fresh));
    // The tool bar's pane fits the longer words.
    CGraphStatusBar& bar = *view->StatusBar();
    EXPECT_EQ(bar.PaneWidth(bar.CommandToIndex(ID_TOOL_BAR_PANE)), view->ToolBar()->sizeHint().width());
    SaveGrab(view->grab().toImage(), "graphbar_switched_de");
}

// The graph kinds bar is a program tool bar: each kind's button shows its own
// 24 x 24 picture (no text), a greyed copy when disabled, and the tip part of
// its command's string.
TEST(GraphBar, KindButtonsShowTheirPicturesGreyedWhenDisabledAndTheirTips)
{
    auto doc = heatingProfile();
    WithLanguage english(1033);
    ASSERT_TRUE(english.loaded);
    auto view = makeView(doc.get());
    auto* bar = qobject_cast<CQR_ToolBar*>(view->ToolBar());
    ASSERT_NE(bar, nullptr) << "the kinds bar is no program tool bar";
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(bar->iconSize(), QSize(24, 24));
    std::set<QByteArray> pictures;
    int buttons = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        ++buttons;
        const int id = a->data().toInt();
        SCOPED_TRACE(id);
        ASSERT_FALSE(a->icon().isNull());
        const QImage normal = a->icon().pixmap(QSize(24, 24), QIcon::Normal).toImage();
        const QImage disabled = a->icon().pixmap(QSize(24, 24), QIcon::Disabled).toImage();
        EXPECT_EQ(normal.size(), QSize(24, 24));
        EXPECT_NE(normal, disabled);
        // The greyed copy has no colour left.
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x) {
                const QRgb p = disabled.pixel(x, y);
                if (qAlpha(p) == 255)
                    ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
            }
        const QImage bits = normal.convertToFormat(QImage::Format_ARGB32);
        pictures.insert(QByteArray(reinterpret_cast<const char*>(bits.constBits()), bits.sizeInBytes()));
        const QString command = qrv::ui::ResourceText(id, "");
        ASSERT_TRUE(command.contains('\n')) << command.toStdString();
        EXPECT_EQ(a->toolTip(), command.section('\n', 1));
    }
    EXPECT_GE(buttons, 2);
    EXPECT_EQ(int(pictures.size()), buttons) << "two buttons show the same picture";
    bar->actions().front()->setEnabled(false);
    SaveGrab(view->grab().toImage(), "graphbar_kinds");
}
