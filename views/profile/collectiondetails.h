// The facts of a run in the modal "Collection Details" sheet, and the links
// of a profile to a paint-type file and a probe-layout file of the libraries.
#pragma once

#include "views/dialogs/exportdonedlg.h"
#include "views/pages/profilepage.h"
#include "views/pages/templatepages.h"

#include <QDialog>

#include <string>

class CSrcDoc;
class CProfileDocument;
class QLabel;

class CProfileCollectionPage : public CProfilePage {
    Q_OBJECT

public:
    explicit CProfileCollectionPage(QWidget* parent = nullptr);
    void SetProfile(CProfileDocument* profile) override;
    // The shown value of a field by its control id (1176-1187, 1222, 1164).
    QString FieldText(int control) const;

private:
    void fillFields(CProfileDocument* profile);
    std::vector<std::pair<int, QLabel*>> m_fields;
    QLabel* m_paintLabel = nullptr;
};

// The modal "Collection Details" sheet: the details page, and above user
// level Basic the template editor's links page over the profile. It closes
// with OK only.
class CDlgCollectionDetails : public QDialog {
    Q_OBJECT

public:
    CDlgCollectionDetails(CSrcDoc* document, QWidget* parent = nullptr);
    CPropertySheet* GetSheet() const { return m_sheet; }
    CProfileCollectionPage* GetDetailsPage() const { return m_details; }
    // Null at user level Basic.
    CTemplateLinksPage* GetLinksPage() const { return m_links; }

private:
    CPropertySheet* m_sheet;
    CProfileCollectionPage* m_details;
    CTemplateLinksPage* m_links = nullptr;
};

// Shows the sheet for the document's profile (modal).
void ShowCollectionDetails(CSrcDoc* document, QWidget* parent);

// Asks for a library file and links it to the profile as link `link`;
// every view then gets hint 320. Empty when the dialog was cancelled.
std::string PickLibraryLink(CSrcDoc* document, CProfileDocument& profile, const char* extension, int titleId,
                            const char* title, int filterNameId, const char* filterName, int folderSetting, int link,
                            QWidget* parent);
std::string SelectPaintTypeLink(CSrcDoc* document, CProfileDocument& profile, QWidget* parent);
std::string SelectProbeLayoutLink(CSrcDoc* document, CProfileDocument& profile, QWidget* parent);

// The profile commands of the document (Collection Details, the paint-type
// and probe-layout links) and the dialogs of the profile views, as the
// document's user interface (CSrcDoc::SetProfileCommandUi). Without a
// document or parent given: the profile's own document and the active window.
class CProfileCommandUi : public CProfileCommandDialogs {
public:
    explicit CProfileCommandUi(CSrcDoc* document = nullptr, QWidget* parent = nullptr)
        : CProfileCommandDialogs(parent), m_pDocument(document), m_pParent(parent)
    {
    }
    bool ShowCollectionDetails(CProfileDocument& profile) override;
    bool CanChooseProfileTemplate() const override { return true; }
    bool ChooseProfileTemplate(CProfileDocument& profile) override;
    bool SelectPaintTypeLink(CProfileDocument& profile) override;
    bool SelectProbeLayoutLink(CProfileDocument& profile) override;

private:
    CSrcDoc* documentOf(CProfileDocument& profile) const;
    QWidget* parent() const;

    CSrcDoc* m_pDocument;
    QWidget* m_pParent;
};
