/*
 * Registers one simple view class under many view names and has it draw its class name with a few
 * facts about the document. Instances made for the left pane also open the document path still
 * pending when they get their initial update; the others only display. RegisterPlaceholderViews
 * has to run before the factory is asked for one of these names.
 */
#include "app/placeholderview.h"

#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "ui/controls/viewfactory.h"

#include <QPainter>

namespace {

constexpr const char* kLeftViews[] = {"CViewOvenTree",          "CViewOvenSetupTree",     "CViewProbesDir",
                                      "CViewProductsDirectory", "CViewTemplateDirectory", "CViewProfileDirectory",
                                      "CViewToleranceBandsDir", "CViewTarvelCurvesDir"};
constexpr const char* kOtherViews[] = {"CViewGraphContainer", "COvenView",        "CViewOvenSetup",
                                       "CViewProbeImage",     "CViewProbeSetup",  "CViewProductCharts",
                                       "CViewProductSetup",   "CTemplateScrollView", "CProfileDataView",
                                       "CViewToleranceBandSetup", "CViewTarvelCurveSetup"};

}  // namespace

CPlaceholderView::CPlaceholderView(const ViewContext& context, QWidget* parent, bool leftPane)
    : CView(context, parent), m_bLeft(leftPane)
{
    setMinimumSize(60, 40);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent draws only text, so Qt has to fill the background first.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

HintEffect CPlaceholderView::OnUpdate(ISrcDocView* sender, const UpdateHint& hint)
{
    ++m_nUpdates;
    return CView::OnUpdate(sender, hint);
}

void CPlaceholderView::OnInitialUpdate()
{
    ++m_nUpdates;
    CSrcDoc* doc = GetDocument();
    // Only a left pane opens the document, so the views beside it do not open it a second time.
    if (!m_bLeft || !doc)
        return;
    if (!doc->IsPathPending())
        return;  // nothing to open, or already open
    const std::string path = doc->GetPathName();
    const int type = DocumentTypeFromFileKind(GetDocumentIndexFromExtension(path));
    // With kDocNone nothing is opened here.
    if (type != kDocNone)
        doc->OpenDocumentOfType(path, type);
    update();
}

void CPlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::PlaceholderText));
    QString text = QString::fromStdString(GetClassName());
    CSrcDoc* doc = GetDocument();
    if (doc && doc->HasDocumentType()) {
        // A profile adds its name and its two counts, 6 probes and 1200 samples reading 6 × 1200;
        // other documents add their title.
        if (CProfileDocument* profile = doc->GetProfileDocument())
            text += QStringLiteral("\n%1\n%2 × %3")
                        .arg(QString::fromStdString(profile->GetName()))
                        .arg(profile->GetProbeCount())
                        .arg(profile->GetSampleCount());
        else
            text += QStringLiteral("\n") + QString::fromStdString(doc->GetTitle());
    }
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void RegisterPlaceholderViews()
{
    ViewFactory& factory = ViewFactory::Instance();
    // The two loops differ only in the leftPane argument, which decides whether a view opens the
    // pending document.
    for (const char* name : kLeftViews)
        factory.Register(name, [](const ViewContext& c, QWidget* parent) -> CView* {
            return new CPlaceholderView(c, parent, true);
        });
    for (const char* name : kOtherViews)
        factory.Register(name, [](const ViewContext& c, QWidget* parent) -> CView* {
            return new CPlaceholderView(c, parent, false);
        });
}
