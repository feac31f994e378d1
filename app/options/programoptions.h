// The program options (Tools > Options): a modal sheet of up to ten pages
// with the program-wide preferences. Every page is filled from the settings
// when the sheet is built; on OK the values are written in a fixed order and
// handed to the application; on Cancel nothing is written, and what the File
// Locations page stored at once is put back.
#pragma once

#include "app/options/settingsundo.h"
#include "settings/mailsettings.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/customfield.h"
#include "ui/controls/propertysheet.h"

#include <QListWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class CFileOptionsColour;
class CFlagComboBox;
class CPictureButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

class QPushButton;

namespace qrv::ui {
class CDropArrowButton;
class CEditDefault;
class CPathStatic;
class CSpinEdit;
}

// What the sheet needs of the application, and what it hands back on OK.
struct CProgramOptionsContext {
    std::string programFolder;           // where the language libraries are
    int languageId = 0x409;              // the language in force
    std::function<bool(int)> hasFeature;  // product features (22: user levels)
    int documentType = -1;               // the current document's type; -1 none
    bool mailAvailable = true;           // the outgoing mail page is offered
    // The application's values, in and (after OK) out.
    int userLevel = 0;
    int temperatureUnit = 0;
    int distanceUnit = 2;
    int scriptSecurity = 2;
    std::string basicTemplateName;

    // What OK sets in motion; each may be empty.
    std::function<void(int languageId)> setLanguage;
    std::function<void(const CProgramOptionsContext&)> applyValues;  // level, units, template, security
    std::function<void()> reloadCustomFields;
    std::function<void()> rebuildMenus;       // after a change of the user level
    std::function<void()> buildCommandImages;  // the command pictures and menu options, always
};

// --- System Configuration ---------------------------------------------------------------------

class CProgramOptionsSystemConfiguration : public CPropertyPage {
    Q_OBJECT
public:
    CProgramOptionsSystemConfiguration(const CProgramOptionsContext& context, QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;
    // The language of the chosen entry, when it is not 0 and not the current one.
    void ApplyLanguage(int currentLanguage, const std::function<void(int)>& setLanguage) const;
    // The language id of an entry text: the number after its first blank.
    static int LanguageIdOf(const QString& entry);

    QComboBox* UserLevelBox() const { return m_pLevel; }
    CFlagComboBox* LanguageBox() const { return m_pLanguage; }
    QComboBox* TemperatureBox() const { return m_pTemperature; }
    QComboBox* DistanceBox() const { return m_pDistance; }
    const std::vector<QString>& Entries() const { return m_Entries; }

    std::string m_strBasicTemplateName;
    int m_nUserLevel = -1;
    int m_nTemperatureUnit = 0;
    int m_nDistanceUnit = 2;
    QString m_strLanguage;

private:
    QLabel* m_pLevelLabel = nullptr;
    QComboBox* m_pLevel = nullptr;
    CFlagComboBox* m_pLanguage = nullptr;
    QComboBox* m_pTemperature = nullptr;
    QComboBox* m_pDistance = nullptr;
    std::vector<QString> m_Entries;
};

// --- View -------------------------------------------------------------------------------------

class CProgramOptionsViewPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProgramOptionsViewPage(QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;
    void UpdateEnabling();
    // The combo index of a backdrop intensity (a value that is none of the
    // four shows "Light (normal)").
    static int IntensityIndex(int value);

    std::array<QCheckBox*, 4> m_menu{};  // images, backdrop, shortcut keys, disabled in colour
    QComboBox* m_pIntensity = nullptr;
    QCheckBox* m_pToolbarKeys = nullptr;
    QCheckBox* m_pFading = nullptr;
    QCheckBox* m_pHotKeyLook = nullptr;
};

// --- General ----------------------------------------------------------------------------------

class CProgramOptionsOverviewPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProgramOptionsOverviewPage(QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;

    qrv::ui::CSpinEdit* m_pCompression = nullptr;
    QCheckBox* m_pAnimate = nullptr;
    QCheckBox* m_pSmooth = nullptr;
    QCheckBox* m_pReload = nullptr;
    QCheckBox* m_pJpeg = nullptr;
    QCheckBox* m_pPreview = nullptr;
    QCheckBox* m_pZoom = nullptr;
};

// --- Macro Security ---------------------------------------------------------------------------

class CProgramOptionsSecurityPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProgramOptionsSecurityPage(QWidget* parent = nullptr);
    // 0 medium, 1 low, 2 high.
    void SetLevel(int level);
    int GetLevel() const;
    QButtonGroup* Group() const { return m_pGroup; }

private:
    QButtonGroup* m_pGroup = nullptr;
};

// --- Download Express -------------------------------------------------------------------------

class CProgramOptionsDownloadExpress : public CPropertyPage {
    Q_OBJECT
public:
    CProgramOptionsDownloadExpress(int userLevel, QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;
    void OnBrowseTemplate();

    QButtonGroup* m_pOverwrite = nullptr;  // 0 yes, 1 no
    QLineEdit* m_pRelativeDir = nullptr;
    QLineEdit* m_pOperator = nullptr;
    qrv::ui::CPathStatic* m_pTemplate = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLabel* m_pTemplateLabel = nullptr;
};

// --- Outgoing Mail Configuration --------------------------------------------------------------

class CProgramOptionsEmail : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProgramOptionsEmail(QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;

    QLineEdit* m_pAddress = nullptr;
    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pPort = nullptr;
    QLineEdit* m_pUser = nullptr;
};

// --- Company Details --------------------------------------------------------------------------

class CProgramOptionsCompanyDetails : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProgramOptionsCompanyDetails(QWidget* parent = nullptr);
    void LoadPage() override;
    void SavePage() override;
    void OnBrowseLogo();

    QLineEdit* m_pCompany = nullptr;
    QLineEdit* m_pSite = nullptr;
    qrv::ui::CPathStatic* m_pLogoPath = nullptr;
    CPictureButton* m_pLogo = nullptr;
    QCheckBox* m_pStretch = nullptr;
};

// --- File Locations ---------------------------------------------------------------------------

// The folder list: a label and a path per row, the path shortened to the
// width left (its first folder, "...", and as much of its end as fits).
class CPathListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CPathListBox(QWidget* parent = nullptr);
    int AddItem(const QString& label, const QString& path);
    bool GetSelectedPath(int& index, QString& path) const;
    bool SetSelectedPath(const QString& path);
    void SetPathColumn(int x) { m_nPathColumn = x; }
    int PathColumn() const { return m_nPathColumn; }
    void SetPath(int index, const QString& path);
    QString Label(int index) const;
    QString Path(int index) const;
    virtual void ResetItems();
    // `path` as it is drawn in `width` pixels.
    static QString ShortenedPath(const QString& path, const QFontMetrics& metrics, int width);

private:
    friend class CPathItemDelegate;
    std::vector<QString> m_labels, m_paths;
    int m_nPathColumn = 200;
};

class CProgramOptionsFileLocations : public CPropertyPage {
    Q_OBJECT
public:
    struct Kind {
        int label;           // string id
        const char* english;
        int folder;          // folder setting
        bool confirm;        // ask before a change
    };
    static const std::array<Kind, 12>& Kinds();

    explicit CProgramOptionsFileLocations(QWidget* parent = nullptr);
    void LoadPage() override;
    // Modify (button and double-click): pick a folder for the selected kind
    // and store it at once.
    void OnModify();
    // Cancel of the sheet: the folders as they were.
    void Restore() { m_undo.Restore(); }
    void Keep() { m_undo.Forget(); }
    CPathListBox* List() const { return m_pList; }
    QPushButton* ModifyButton() const { return m_pModify; }

    // The folder picker; tests put their own in place.
    static void SetFolderChooser(std::function<bool(std::string& path, QWidget* parent)> chooser);

private:
    QLabel* m_pHeading = nullptr;
    CPathListBox* m_pList = nullptr;
    QPushButton* m_pModify = nullptr;
    qrv::options::CSettingsUndo m_undo;
};

// --- Custom Fields ----------------------------------------------------------------------------

class CProgramOptionsCustomFields : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProgramOptionsCustomFields(QWidget* parent = nullptr);
    void LoadPage() override;
    // The ten fields, once the page has been shown; nothing otherwise.
    void SavePage() override;
    bool WasShown() const { return m_bShown; }
    // The insert commands of the default text's menu.
    void OnInsert(int command);

    std::array<CCustomField, CCustomField::kFieldCount> m_Fields;
    QListWidget* m_pList = nullptr;
    QLabel* m_pSystemName = nullptr;
    QCheckBox* m_pEnabled = nullptr;
    qrv::ui::CEditDefault* m_pLabel = nullptr;
    qrv::ui::CEditDefault* m_pDefault = nullptr;
    qrv::ui::CDropArrowButton* m_pArrow = nullptr;
    QMenu* m_pInsertMenu = nullptr;
    QCheckBox* m_pReadOnly = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showDetails();
    void setItem(int index);
    bool m_bShown = false;
    bool m_bSuppressLabel = false;
};

// --- The sheet --------------------------------------------------------------------------------

class CProgramOptions : public COptionSheet {
    Q_OBJECT
public:
    explicit CProgramOptions(const CProgramOptionsContext& context, QWidget* parent = nullptr);

    // OK: the values are written by Apply, in the program's order.
    void accept() override;
    void reject() override;
    // Writes everything and hands the values to the application; true when
    // the user level changed.
    bool Apply(CProgramOptionsContext& context);

    CProgramOptionsSystemConfiguration* m_pSystem;
    CProgramOptionsCompanyDetails* m_pCompany;
    CProgramOptionsViewPage* m_pView;
    CProgramOptionsOverviewPage* m_pGeneral;
    CProgramOptionsCustomFields* m_pCustomFields;
    CProgramOptionsSecurityPage* m_pSecurity;
    CProgramOptionsDownloadExpress* m_pExpress;
    CProgramOptionsEmail* m_pEmail;
    CProgramOptionsFileLocations* m_pFileLocations;
    CFileOptionsColour* m_pColours;

    // The pages in the sheet, in tab order.
    std::vector<CPropertyPage*> ShownPages() const;

private:
    void add(CPropertyPage* page, bool show);
    int m_nLevel;
};

// `format` with its "%s" filled by `texts` in turn.
QString FillTexts(QString format, const QStringList& texts);
QLineEdit* MakeTextEdit(QWidget* parent);
// A label with the text of a dialog's control, for `buddy` (may be null).
QLabel* DialogLabel(int dialog, int control, const char* english, QWidget* parent, QWidget* buddy = nullptr);

// The Options command: builds the sheet, runs it and, on OK, writes and
// applies. True when the sheet was closed with OK.
bool RunProgramOptions(CProgramOptionsContext& context, QWidget* parent = nullptr);
