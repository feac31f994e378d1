// Two pages of the template editor that the profile windows share: "Links"
// (the oven set-up, paint type and probe layout a template links to, and how
// the oven start is found) and "Overlay" (the default overlay files of the
// graphs and the graphical-cure overlay). A profile is a template too: the
// profile sheet shows the Overlay page and the Collection Details sheet the
// Links page. Every change is written into the template at once and told to
// every view by an update hint; a page that is loading writes nothing.
#pragma once

#include "library/sheetview.h"

#include <QStringList>

#include <functional>
#include <string>

class CTemplateDocument;
class CEditList;
class CLineStyleComboBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolBar;
class QToolButton;

namespace qrv::ui {
class CPathStatic;
}

// Hints the pages send.
enum : int {
    HINT_LIBRARY_LINKS = 320,
    HINT_OVERLAY_CURE = 325,
    HINT_OVERLAY_CURE_STYLE = 327,
    HINT_OVERLAY_FILES = 328,
};

// The stored form of a chosen library file: "$n$" and the path below
// library folder `folder` (folder setting n) when the path begins with the
// folder, else the full path.
std::string MakeLibraryLinkPath(const std::string& chosen, const std::string& folder, int folderSetting);

// The oven folder and set-up name of an oven set-up link
// ("$0$<oven>\<set-up>.ost", a backslash between them); false for a link of
// another form.
bool SplitOvenSetupLink(const std::string& link, std::string& oven, std::string& setup);

// What a link or overlay file dialog is opened with.
struct LinkFileRequest {
    QString title;
    // Paths in the qrv::ui::PathText form, which keeps a name's bytes.
    QString startPath;  // the current file, or the library folder
    QString folder;     // the library folder
    QString extension;  // without the dot
    QStringList filters;
};
// Asks for one existing file (in the PathText form); empty when cancelled. The program's own runs
// the link file dialog; tests install their own.
using LinkFileChooser = std::function<QString(QWidget* parent, const LinkFileRequest& request)>;
void SetLinkFileChooser(LinkFileChooser chooser);
QString ChooseLinkFile(QWidget* parent, const LinkFileRequest& request);
// The request of a library link: title and file-type name by string id,
// the extension, and library folder setting n.
LinkFileRequest MakeLinkRequest(int titleId, const char* title, int typeNameId, const char* typeName,
                                const char* extension, int folderSetting, const std::string& currentFull);

// Where the pages find the template they edit (the frame's active document
// as a template) and how they tell every view of a change.
struct TemplatePageContext {
    std::function<CTemplateDocument*()> source;
    std::function<void(const UpdateHint&)> notify;
    // Whether a mode command (32828 Ovens, 32830 Probe Layout, 32831
    // Paint-Types) is offered; without it every mode is.
    std::function<bool(int)> modeAvailable;
};

class CTemplatePage : public CDocumentPage<CTemplateDocument> {
    Q_OBJECT

public:
    CTemplatePage(const QString& title, TemplatePageContext context, int helpId, QWidget* parent = nullptr);
    void SetDocument(CSubDocument* document) override;
    int GetHelpId() const { return m_helpId; }
    CTemplateDocument* GetTemplate() const { return GetLoadedDocument(); }

protected:
    // After a load, with the template in place.
    virtual void Loaded() {}
    bool ModeAvailable(int command) const;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<bool(int)> m_modeAvailable;
    int m_helpId;
};

class CTemplateLinksPage : public CTemplatePage {
    Q_OBJECT

public:
    explicit CTemplateLinksPage(TemplatePageContext context, QWidget* parent = nullptr);

    QComboBox* OvenCombo() const { return m_oven; }
    QComboBox* SetupCombo() const { return m_setup; }
    QComboBox* OvenStartCombo() const { return m_ovenStart; }
    qrv::ui::CPathStatic* PaintPath() const { return m_paintPath; }
    qrv::ui::CPathStatic* ProbePath() const { return m_probePath; }
    QPushButton* BrowseButton(int link) const { return link == 1 ? m_paintBrowse : m_probeBrowse; }
    QToolButton* ClearButton(int link) const;
    QGroupBox* Group(int link) const;

    void BrowseLink(int link);
    void ClearLink(int link);

protected:
    void Load(CTemplateDocument* document) override;

private:
    void fillOvens();
    void fillSetups(const QString& oven);
    void ovenChosen();
    void setupChosen();

    QGroupBox* m_ovenGroup;
    QComboBox* m_oven;
    QComboBox* m_setup;
    QComboBox* m_ovenStart;
    QToolButton* m_ovenClear;
    QGroupBox* m_paintGroup;
    qrv::ui::CPathStatic* m_paintPath;
    QPushButton* m_paintBrowse;
    QToolButton* m_paintClear;
    QGroupBox* m_probeGroup;
    qrv::ui::CPathStatic* m_probePath;
    QPushButton* m_probeBrowse;
    QToolButton* m_probeClear;
};

class CTemplateOveralPage : public CTemplatePage {
    Q_OBJECT

public:
    // Commands of the page's tool bar.
    enum : int {
        ID_OVERLAY_NEW = 32813,
        ID_OVERLAY_DELETE = 32812,
        ID_OVERLAY_DELETE_ALL = 32817,
        ID_OVERLAY_UP = 32815,
        ID_OVERLAY_DOWN = 32816,
    };
    // `helpId`: 72400 in the template editor, 62050 in the profile sheet.
    CTemplateOveralPage(TemplatePageContext context, int helpId, QWidget* parent = nullptr);
    ~CTemplateOveralPage() override;

    QComboBox* TypeCombo() const { return m_type; }
    CEditList* FileList() const { return m_list; }
    QCheckBox* CureCheck() const { return m_cure; }
    CLineStyleComboBox* StyleCombo() const { return m_style; }
    QComboBox* ThicknessCombo() const { return m_thickness; }
    QToolBar* ToolBar() const { return m_bar; }

    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;
    // Shows the list of the chosen type.
    void OnTypeChange();
    // Writes the count and every path of the chosen type in list order.
    void StoreList();
    // Asks for a file of the chosen type for the selected entry.
    void BrowseEntry();

protected:
    void Load(CTemplateDocument* document) override;
    void Loaded() override;

private:
    void fillList(CTemplateDocument* document);
    // The list after an edit, a move or a delete: written to the document.
    void listChanged();
    bool commandEnabled(int id) const;
    void runCommand(int id);
    void styleChosen();
    void updateBar();

    QComboBox* m_type;
    CEditList* m_list;
    QToolBar* m_bar;
    QCheckBox* m_cure;
    CLineStyleComboBox* m_style;
    QComboBox* m_thickness;
    bool m_filling = false;
};
