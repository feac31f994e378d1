// The band and curve save-as dialog driven headless: its lists and limits
// for profiles of one and several probes, and what OK hands back.
#include "data/documenttype.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/uiservices.h"
#include "views/dialogs/exportdonedlg.h"
#include "views/dialogs/savecurvedlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A profile of `probes` probes, the first `air` of them air probes.
void buildProfile(CProfileDocument& doc, int probes, int air, int32_t samples, int32_t ovenStart)
{
    // A failed ASSERT here returns from this helper only, so the calling test records the failure
    // and carries on with a half-built profile.
    ASSERT_TRUE(doc.InitNew(kDocProfile, "p.qrv", 0, 0, 0));
    doc.SetProbeCount(probes);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(samples);
    doc.SetOvenStartSample(ovenStart);
    ASSERT_NE(doc.GetProbeDocument(), nullptr);
    for (int p = 0; p < probes; ++p) {
        doc.GetProbeDocument()->SetProbeName(p, "Probe " + std::to_string(p + 1));
        // Air probes take the lowest indices: with 4 probes and 2 air probes, "Probe 1" and "Probe
        // 2" are air and the other two are not.
        doc.GetProbeDocument()->SetAirProbe(p, p < air);
    }
}

// Reads the number stored behind each row, in row order, so that checks do not hang on the
// displayed wording. A row without a number would read as 0, the same as the first probe.
std::vector<int> itemCodes(QComboBox* list)
{
    std::vector<int> codes;
    for (int i = 0; i < list->count(); ++i)
        codes.push_back(list->itemData(i).toInt());
    return codes;
}

// Must outlive its time as the installed services, because SetUiServices is given its address.
struct FahrenheitUi : qrv::UiServices {
    int DefaultTemperatureUnit() override { return 1; }
};

}  // namespace

TEST(SaveAsCurveDialog, BasedOnListByProbeGroups)
{
    struct Case {
        int probes, air;
        std::vector<int> codes;
    };
    // Codes from 0 up are probe indices and come first; the negative codes stand for choices over
    // several probes. With 3 probes and 1 air probe, -4 and -1 drop out, while -5 and -2 stay
    // because two other probes remain. A lone probe gets no negative code.
    const Case cases[] = {
        {1, 0, {0}},
        {3, 0, {0, 1, 2, -6, -3}},             // no air probes: no groups
        {4, 2, {0, 1, 2, 3, -6, -4, -5, -1, -2, -3}},
        {3, 1, {0, 1, 2, -6, -5, -2, -3}},     // a single air probe makes no group
        {2, 2, {0, 1, -6, -3}},                // every probe an air probe
    };
    for (const auto& c : cases) {
        CProfileDocument doc;
        buildProfile(doc, c.probes, c.air, 300, 0);
        CSaveAsCurveDialog dialog(0, &doc);
        // Comparing whole vectors checks the order of the rows as well as their presence.
        EXPECT_EQ(itemCodes(dialog.BasedOnList()), c.codes) << c.probes << " " << c.air;
        EXPECT_EQ(dialog.BasedOnList()->currentIndex(), 0);
        EXPECT_EQ(dialog.BasedOnList()->itemText(0).toStdString(), "Probe 1");
    }
}

TEST(SaveAsCurveDialog, PointsFromTheSamplesAfterTheOvenStart)
{
    CProfileDocument doc;
    // Only samples after the oven start count: 160 - 10 leaves 150. That is below the usual
    // proposal of 200, so all 150 are proposed, and the minimum is a tenth of them, 15.
    buildProfile(doc, 2, 0, 160, 10);
    CSaveAsCurveDialog dialog(1, &doc);
    EXPECT_EQ(dialog.m_nAvailablePoints, 150);
    EXPECT_EQ(dialog.PointsSpin()->value(), 150);
    EXPECT_EQ(dialog.PointsSpin()->minimum(), 15);
    EXPECT_EQ(dialog.PointsSpin()->maximum(), 150);

    CProfileDocument longer;
    buildProfile(longer, 2, 0, 1500, 0);
    CSaveAsCurveDialog more(1, &longer);
    // With 1500 samples the minimum would be 150, so the proposal of 200 stands.
    EXPECT_EQ(more.PointsSpin()->value(), 200);
    // The spin keeps to its range: a tenth of 5000 is more than 200.
    CProfileDocument longest;
    buildProfile(longest, 2, 0, 5000, 0);
    CSaveAsCurveDialog most(1, &longest);
    EXPECT_EQ(most.PointsSpin()->value(), 500);
}

// No samples after the oven start: nothing to save, so OK is off.
TEST(SaveAsCurveDialog, OkIsOffWithoutSamples)
{
    struct Case {
        int32_t samples, ovenStart;
        bool ok;
    };
    // The boundary is one sample: 10 - 10 leaves none and OK is off, 11 - 10 leaves one and OK is
    // on.
    for (const Case& c : {Case{0, 0, false}, Case{10, 10, false}, Case{11, 10, true}}) {
        CProfileDocument doc;
        buildProfile(doc, 2, 0, c.samples, c.ovenStart);
        CSaveAsCurveDialog dialog(1, &doc);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->isEnabled(), c.ok) << c.samples << " " << c.ovenStart;
    }
}

TEST(SaveAsCurveDialog, ModesTitlesAndLimits)
{
    CProfileDocument doc;
    buildProfile(doc, 3, 0, 600, 0);
    // The first argument picks the mode: 1 is the tolerance band with its limits, 0 the curve
    // without them.
    CSaveAsCurveDialog band(1, &doc);
    EXPECT_EQ(band.windowTitle().toStdString(), "File Special Save As - Tolerance Band");
    // isHidden tells whether the field itself was hidden. isVisible would be false in both modes,
    // as these dialogs are never shown.
    EXPECT_FALSE(band.UpperEdit()->isHidden());
    EXPECT_DOUBLE_EQ(band.UpperEdit()->value(), 5.0);
    CSaveAsCurveDialog curve(0, &doc);
    EXPECT_EQ(curve.windowTitle().toStdString(), "File Special Save As - Tarvel-Cure");
    EXPECT_TRUE(curve.UpperEdit()->isHidden());
    EXPECT_TRUE(curve.LowerLabel()->isHidden());

    // In Fahrenheit the limits are shown and read as differences.
    FahrenheitUi fahrenheit;
    // The unit has to be in place before the dialog is built, since the limits are already
    // converted when the constructor returns.
    qrv::SetUiServices(&fahrenheit);
    CSaveAsCurveDialog f(1, &doc);
    // A difference scales by 1.8 without the offset of 32: 5 degrees become 9, not 41. On the way
    // back, 18 / 1.8 gives 10.
    EXPECT_DOUBLE_EQ(f.UpperEdit()->value(), 9.0);
    f.LowerEdit()->setValue(18.0);
    f.accept();
    EXPECT_NEAR(f.GetOptions().lowerLimit, 10.0, 1e-9);
    // Cleared before `fahrenheit` goes out of scope, otherwise later tests would call through a
    // dangling pointer.
    qrv::SetUiServices(nullptr);
}

TEST(SaveAsCurveDialog, OkHandsBackTheChoices)
{
    CProfileDocument doc;
    buildProfile(doc, 4, 2, 600, 0);
    CurveSaveOptions options;
    // The timer is armed first because the call below blocks in the dialog's own event loop; the
    // step fires inside that loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* d = static_cast<CSaveAsCurveDialog*>(dialog);
        // The row is looked up by its code, so the test does not depend on the list's order. The
        // profile has two air probes because a single one makes no air group.
        d->BasedOnList()->setCurrentIndex(d->BasedOnList()->findData(int(kCurveEnvelopeAir)));
        d->FilterList()->setCurrentIndex(1);
        // 120 lies above the minimum of 60 (a tenth of 600) and differs from the proposed 200, so
        // an untouched default cannot pass. The two limits differ from each other to expose a
        // swap.
        d->PointsSpin()->setValue(120);
        d->UpperEdit()->setValue(2.5);
        d->LowerEdit()->setValue(7.5);
        d->accept();
    });
    ASSERT_TRUE(RunSaveAsCurveDialog(1, doc, options));
    EXPECT_EQ(options.basedOn, int(kCurveEnvelopeAir));
    EXPECT_EQ(options.filter, 1);
    EXPECT_EQ(options.points, 120);
    EXPECT_DOUBLE_EQ(options.upperLimit, 2.5);
    EXPECT_DOUBLE_EQ(options.lowerLimit, 7.5);

    // Closing a QDialog rejects it, so the run must report false.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(RunSaveAsCurveDialog(0, doc, options));
}

TEST(ExportDoneDialog, ShowsTheWrittenPathAsALink)
{
    // The angle brackets test the escaping: the link text is markup, and a raw "<3>" would be
    // taken for a tag.
    CExportDoneDialog dialog(QStringLiteral("/tmp/exports/line <3>.csv"));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Profile Export");
    EXPECT_NE(dialog.Link()->text().indexOf(QStringLiteral("line &lt;3&gt;.csv")), -1);
    // A file that is not there cannot be opened: a beep, no launch.
    EXPECT_FALSE(dialog.OpenLink());
}

TEST(ProfileCommandDialogs, TheDocumentRunsTheSaveAsDialog)
{
    CProfileDocument doc;
    buildProfile(doc, 2, 0, 600, 0);
    CProfileCommandDialogs ui;
    CurveSaveOptions options;
    // Goes through the command interface instead of the free function, and must reach the same
    // dialog and fill the same options.
    QTimer::singleShot(0, [] {
        auto* d = static_cast<CSaveAsCurveDialog*>(QApplication::activeModalWidget());
        d->PointsSpin()->setValue(100);
        d->accept();
    });
    ASSERT_TRUE(ui.RunSaveAsCurveDialog(0, doc, options));
    EXPECT_EQ(options.points, 100);
    // The list was left alone, so its first row, the probe with index 0, is handed back.
    EXPECT_EQ(options.basedOn, 0);
}

// With QRV_GRAB_DIR set, the band dialog is kept there as a picture at its
// opening size, with samples and without.
TEST(SaveAsCurveDialog, GrabsWhenAsked)
{
    const char* grabs = std::getenv("QRV_GRAB_DIR");
    if (!grabs)
        GTEST_SKIP() << "QRV_GRAB_DIR not set";
    // Zero samples shows the dialog with OK off, 600 with OK on; the count goes into the file
    // name, which keeps the two pictures apart.
    for (int samples : {0, 600}) {
        CProfileDocument doc;
        buildProfile(doc, 4, 1, samples, 0);
        CSaveAsCurveDialog dialog(1, &doc);
        dialog.show();
        // Lets the pending show and layout events run, so the picture has the final layout.
        QApplication::processEvents();
        dialog.grab().save(QString("%1/save-band-%2.png").arg(grabs).arg(samples));
    }
}
