#include "app/placeholderview.h"

#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"

#include <QPainter>

namespace {

bool IsLeftPaneClass(const std::string& name)
{
    for (const char* left : {"CViewOvenTree", "CViewOvenSetupTree", "CViewProbesDir", "CViewProductsDirectory",
                             "CViewTemplateDirectory", "CViewProfileDirectory", "CViewToleranceBandsDir",
                             "CViewTarvelCurvesDir"})
        if (name == left)
            return true;
    return false;
}

}  // namespace

CPlaceholderView::CPlaceholderView(std::string className, CSrcDoc* document, bool leftPane, QWidget* parent)
    : QWidget(parent), m_strClass(std::move(className)), m_pDocument(document), m_bLeft(leftPane)
{
    setObjectName(QString::fromStdString(m_strClass));
    setMinimumSize(60, 40);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void CPlaceholderView::OnUpdate(ISrcDocView*, int, void*)
{
    ++m_nUpdates;
    update();
}

void CPlaceholderView::OnInitialUpdate()
{
    ++m_nUpdates;
    if (!m_bLeft || !m_pDocument)
        return;
    const std::string path = m_pDocument->GetPathName();
    if (path.empty())
        return;
    CSubDocument* sub = m_pDocument->GetSubDocument();
    if (sub && m_pDocument->HasDocumentType() && sub->GetPath() == path)
        return;  // already open
    const int type = DocumentTypeFromFileKind(GetDocumentIndexFromExtension(path));
    if (type != kDocNone)
        m_pDocument->OpenDocumentOfType(path, type);
    update();
}

void CPlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::PlaceholderText));
    QString text = QString::fromStdString(m_strClass);
    if (m_pDocument && m_pDocument->HasDocumentType()) {
        if (CProfileDocument* profile = m_pDocument->GetProfileDocument())
            text += QStringLiteral("\n%1\n%2 × %3")
                        .arg(QString::fromStdString(profile->GetName()))
                        .arg(profile->GetProbeCount())
                        .arg(profile->GetSampleCount());
        else
            text += QStringLiteral("\n") + QString::fromStdString(m_pDocument->GetTitle());
    }
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
}

CFrameView* MakePlaceholderView(const std::string& className, CSrcDoc* document, QWidget* parent)
{
    return new CPlaceholderView(className, document, IsLeftPaneClass(className), parent);
}
