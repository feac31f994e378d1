// The facts of a run in the modal "Collection Details" sheet, and the links
// of a profile to a paint-type file and a probe-layout file of the libraries.
#pragma once

#include "views/pages/profilepage.h"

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

class CDlgCollectionDetails : public QDialog {
    Q_OBJECT

public:
    CDlgCollectionDetails(CSrcDoc* document, QWidget* parent = nullptr);
    CPropertySheet* GetSheet() const { return m_sheet; }

private:
    CPropertySheet* m_sheet;
};

// Shows the sheet for the document's profile (modal).
void ShowCollectionDetails(CSrcDoc* document, QWidget* parent);

// The form a chosen library file is stored in: "$n$" and the path below
// library folder `folder` (folder setting n) when it lies inside it, else
// the full path.
std::string MakeLibraryLinkPath(const std::string& chosen, const std::string& folder, int folderSetting);

// Asks for a library file and links it to the profile as link `link`;
// every view then gets hint 320. Empty when the dialog was cancelled.
std::string PickLibraryLink(CSrcDoc* document, CProfileDocument& profile, const char* extension, int titleId,
                            const char* title, int filterNameId, const char* filterName, int folderSetting, int link,
                            QWidget* parent);
// Links the profile to a chosen library file: the stored form, the link set,
// hint 320 to every view.
void StoreLibraryLink(CSrcDoc* document, CProfileDocument& profile, const std::string& chosen, int folderSetting,
                      int link);
std::string SelectPaintTypeLink(CSrcDoc* document, CProfileDocument& profile, QWidget* parent);
std::string SelectProbeLayoutLink(CSrcDoc* document, CProfileDocument& profile, QWidget* parent);
