// The templates mode: the browser of the template library and the template
// editor, a sheet of the pages Links, Overlay, Results and Notes over the
// template document. As in the other library editors every change is
// written into the template at once.
#pragma once

#include "data/resultcolumn.h"
#include "library/dirtree.h"
#include "library/sheetview.h"
#include "ui/common/editlist.h"
#include "views/pages/templatepages.h"

#include <functional>
#include <string>

class CDlgColumn;
class QComboBox;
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

// The column list of the "Results" page: one entry per column, a check
// square and the name of its kind; the kind is chosen in a drop-down list
// laid over the entry. Each entry carries its own copy of the column record
// and title, which stays with the entry when it moves. Every change of the
// list and every click on a check square goes to the page.
class CResultColumnList : public CComboEditList {
    Q_OBJECT

public:
    struct Entry {
        CResultColumn record;
        std::string title;  // "$$": the kind's default title
    };
    explicit CResultColumnList(QWidget* parent = nullptr);

    // The kind names (entry k the name of kind k), the page's kind list.
    void SetKindNames(QComboBox* names) { m_pKindNames = names; }
    void SetHandlers(std::function<void()> changed, std::function<void(int row)> boxClicked);
    // A fresh column: kind 0, checked, over "Current Zoom", air and virtual
    // probes included, the default title.
    static Entry NewColumn();
    // Appends a column as stored.
    void AppendColumn(const Entry& entry);
    Entry* EntryAt(int row);
    // The entry's text again after its kind changed outside the list.
    void RefreshText(int row);

    // The list operations, on entries (an entry's text is its kind's name).
    int AddString(const QString& text) override;
    // A copy of the entry now at `index`, of the kind named `text`: another
    // kind resets the title.
    void InsertString(int index, const QString& text) override;
    bool IsReadOnly(int itemHeight) override;
    void OnItemBoxClick(int index) override;
    void OnListChanged() override;
    void DrawItemBox(QPainter& painter, const QRect& box, int index) override;

private:
    int kindOf(const QString& name) const;
    QString kindName(int kind) const;
    void insertEntry(int index, const Entry& entry);

    QComboBox* m_pKindNames = nullptr;
    std::function<void()> m_changed;
    std::function<void(int)> m_boxClicked;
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

    CResultColumnList* ColumnList() const;
    CDlgColumn* Fields() const { return m_fields; }
    QToolBar* ToolBar() const { return m_bar; }
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;
    // Stores column `index`, or every column and the count with -1.
    void StoreColumn(int index);
    void OnColumnSelect();
    // Runs a tool bar command (false when it is disabled).
    bool RunCommand(int id);
    bool IsCommandEnabled(int id) const;
    // The check flag of a column record (the byte after the label-markups flag).
    static bool GetCheckFlag(const CResultColumn& record);
    static void SetCheckFlag(CResultColumn& record, bool on);

protected:
    void Load(CTemplateDocument* document) override;

private:
    void fieldsEdited();
    // After a change of the list itself: every column stored, the selection loaded.
    void listChanged();
    void boxClicked(int row);
    void updateBar();

    QListWidget* m_list;
    QToolBar* m_bar;
    CDlgColumn* m_fields;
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
