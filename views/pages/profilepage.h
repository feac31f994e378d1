// A page of the profile sheet: it takes the profile from the frame's active
// document each time it becomes active, writes every change into it at once
// and tells the views with an update hint.
#pragma once

#include "ui/controls/propertysheet.h"

class CSrcDoc;
class CProfileDocument;

class CProfilePage : public CPropertyPage {
    Q_OBJECT

public:
    CProfilePage(const QString& title, int helpContext, QWidget* parent = nullptr);

    // The document the page reports to and reloads from.
    void SetSourceDocument(CSrcDoc* document) { m_pSource = document; }
    CSrcDoc* GetSourceDocument() const { return m_pSource; }
    // The frame's active profile (null: none).
    CProfileDocument* GetActiveProfile() const;
    CProfileDocument* GetProfile() const { return m_pProfile; }
    int GetHelpContext() const { return m_nHelpContext; }

    // Activation: the page reloads the profile handed (the sheet hands the
    // frame's active one).
    void SetDocument(CSubDocument* document) override;
    // The sheet handing a profile over to the active page.
    virtual void HandOver(CProfileDocument* profile) { SetProfile(profile); }
    virtual void SetProfile(CProfileDocument* profile) { m_pProfile = profile; }
    // Leaving the page.
    virtual void OnKillActive() {}

protected:
    // Every view of the document gets the hint.
    void Notify(const UpdateHint& hint);
    void keyPressEvent(QKeyEvent* event) override;

    CProfileDocument* m_pProfile = nullptr;

private:
    CSrcDoc* m_pSource = nullptr;
    int m_nHelpContext;
};
