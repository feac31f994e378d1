/*
 * Decides which profile a page shows and passes its change hints on. With a source document set,
 * both go through that document; without one, the page shows the profile it is handed and its
 * hints reach nobody.
 */
#include "views/pages/profilepage.h"

#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "ui/common/help.h"
#include "views/results/viewservices.h"

#include <QKeyEvent>

#include <algorithm>

CProfilePage::CProfilePage(const QString& title, int helpContext, QWidget* parent)
    : CPropertyPage(title, parent), m_nHelpContext(helpContext)
{
    // F1 anywhere on the page, whichever control has the keyboard.
    qrv::SetHelpContext(this, uint32_t(std::max(0, helpContext)));
}

CProfileDocument* CProfilePage::GetActiveProfile() const
{
    return m_pSource ? m_pSource->GetProfileDocument() : nullptr;
}

void CProfilePage::SetDocument(CSubDocument* document)
{
    // With a source set, the argument is ignored. Otherwise a document of another type becomes
    // null, which means no profile.
    SetProfile(m_pSource ? GetActiveProfile() : dynamic_cast<CProfileDocument*>(document));
}

void CProfilePage::Notify(const UpdateHint& hint)
{
    if (m_pSource)
        m_pSource->UpdateAllViews(nullptr, hint);
}

void CProfilePage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        qrv::views::ShowHelpTopic(m_nHelpContext);
        return;
    }
    CPropertyPage::keyPressEvent(event);
}
