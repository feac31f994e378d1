// The templates mode: the browser of the template library and the template
// editor, a sheet of the pages Links, Overlay, Results and Notes over the
// template document. As in the other library editors every change is
// written into the template at once.
#pragma once

#include "data/resultcolumn.h"
#include "library/dirtree.h"
#include "library/sheetview.h"
#include "views/pages/templatepages.h"

#include <string>
#include <vector>

class CDlgColumn;
class QListWidget;
class QPlainTextEdit;
class QToolBar;

class CViewTemplateDirectory : public CViewDirectoryTree {
    Q_OBJECT

public:
    explicit CViewTemplateDirectory(const ViewContext& context, QWidget* parent = nullptr);

protected:
    void GetLibraryFolder(QString& folder, QString& extension) const override;
};

// The "Notes" page: info text 0 of the template, stored at every change.
class CTemplateNotesPage : public CTemplatePage {
    Q_OBJECT

public:
    explicit CTemplateNotesPage(TemplatePageContext context, QWidget* parent = nullptr);
    QPlainTextEdit* Edit() const { return m_edit; }

protected:
    void Load(CTemplateDocument* document) override;

private:
    QPlainTextEdit* m_edit;
};

// The "Results" page: the columns of results table 0, edited in place: the
// list of columns on the left (check square and kind name), the column's
// fields (those of the column dialog) on the right.
class CTemplateResultsPage : public CTemplatePage {
    Q_OBJECT

public:
    enum : int {
        ID_COLUMN_NEW = 32818,
        ID_COLUMN_DELETE = 32819,
        ID_COLUMN_UP = 32820,
        ID_COLUMN_DOWN = 32821,
        ID_COLUMN_START = 32822,
        ID_COLUMN_END = 32823,
    };
    explicit CTemplateResultsPage(TemplatePageContext context, QWidget* parent = nullptr);

    QListWidget* ColumnList() const { return m_list; }
    CDlgColumn* Fields() const { return m_fields; }
    QToolBar* ToolBar() const { return m_bar; }
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;
    // Stores column `index`, or every column and the count with -1.
    void StoreColumn(int index);
    void OnColumnSelect();
    // Runs a tool bar command (false when it is disabled).
    bool RunCommand(int id);
    bool IsCommandEnabled(int id) const;
    // The in-place kind choice of the list: another kind resets the title.
    bool SetKind(int row, int kind);
    // The check flag of a column record (the byte after the label-markups flag).
    static bool GetCheckFlag(const CResultColumn& record);
    static void SetCheckFlag(CResultColumn& record, bool on);

protected:
    void Load(CTemplateDocument* document) override;

private:
    struct Entry {
        CResultColumn record;
        std::string title;  // "$$": the kind's default title
    };
    void fillList();
    void fieldsEdited();
    void itemChanged();
    void updateBar();
    QString entryText(const Entry& e) const;

    QListWidget* m_list;
    QToolBar* m_bar;
    CDlgColumn* m_fields;
    std::vector<Entry> m_entries;
    int m_nSelected = -1;
    bool m_bFilling = false;
};

class CModelessTemplateSheet : public CModelessPropertySheet {
    Q_OBJECT

public:
    CModelessTemplateSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify, QWidget* parent = nullptr);
    // The template sheet ignores every hint: its pages reload when they become active.
    HintEffect OnDocumentUpdate(const UpdateHint&) override { return HintEffect::ReadOnly; }
};

class CTemplateScrollView : public CSheetView {
    Q_OBJECT

public:
    explicit CTemplateScrollView(const ViewContext& context, QWidget* parent = nullptr);

protected:
    CSubDocument* SheetDocument() const override;
};

namespace qrv::views {
// Registers the views of the templates mode and the probe image.
bool RegisterTemplateViews();
}  // namespace qrv::views
