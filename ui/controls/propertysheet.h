// Property sheets: a tab widget of pages.
//
// Modeless sheets (the library editors, the profile sheet) live in a view,
// inside a scroll area at their natural size. The sheet hands the document
// to the active page only; a page that becomes active takes the frame's
// active document again, so it always shows the current one; update hints go
// to the active page. Controls write into the document at once: there is no
// OK or Apply.
//
// Modal option sheets load every page when it is added (at construction) and
// save every page on OK, so a page never shown writes back what it loaded.
#pragma once

#include "data/updatehint.h"
#include "platform/cmd/cmdtarget.h"

#include <QDialog>
#include <QTabWidget>

#include <functional>

class CSubDocument;
class QScrollArea;

class CPropertyPage : public QWidget, public qrv::cmd::CmdTarget {
    Q_OBJECT

public:
    explicit CPropertyPage(const QString& title, QWidget* parent = nullptr);
    const QString& GetTitle() const { return m_title; }

    // Modeless sheets: the document to show (null: none). A page keeps it
    // until the next call and casts it to the type it edits.
    virtual void SetDocument(CSubDocument* document) {}
    // A hint the sheet passes on while the page is active.
    virtual HintEffect OnDocumentUpdate(const UpdateHint& hint) { return HintEffect::ReadOnly; }

    // Modal option sheets: fill the controls from the settings; write them back.
    virtual void LoadPage() {}
    virtual void SavePage() {}

    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override { return false; }

private:
    QString m_title;
};

class CPropertySheet : public QTabWidget, public qrv::cmd::CmdTarget {
    Q_OBJECT

public:
    explicit CPropertySheet(QWidget* parent = nullptr);

    // Adds a page as the last tab (the sheet owns it); its index.
    virtual int AddPage(CPropertyPage* page);
    int GetPageCount() const { return count(); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return currentIndex(); }
    bool SetActivePage(int index);

    // The sheet's own commands first, then the active page's.
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;

protected:
    virtual bool OnSheetCommand(int id, qrv::cmd::CmdMsg& msg) { return false; }
};

class CModelessPropertySheet : public CPropertySheet {
    Q_OBJECT

public:
    // Where a page that becomes active finds the current document: the
    // frame's active document as the type the sheet edits
    // ([&doc] { return doc.GetOvenDocument(); }); without one, the last
    // document handed to the sheet.
    using DocumentSource = std::function<CSubDocument*()>;

    explicit CModelessPropertySheet(DocumentSource source = {}, QWidget* parent = nullptr);

    // Remembers the document and hands it to the active page only.
    void SetDocument(CSubDocument* document);
    CSubDocument* GetDocument() const { return m_document; }

    // Hints for the sheet: to the active page unless a sheet overrides it.
    virtual HintEffect OnDocumentUpdate(const UpdateHint& hint);

    // Puts the sheet, with all its pages added, into a new scroll area of
    // `parent`: it fills the area but never shrinks below its natural size;
    // a smaller area scrolls.
    QScrollArea* PlaceInScrollArea(QWidget* parent);

private:
    void pageActivated(int index);

    DocumentSource m_source;
    CSubDocument* m_document = nullptr;
};

// Takes the scroll area holding a sheet out of its parent's layout and
// deletes it once control is back in the event loop (the sheet may still be
// hearing the event that asked for a new one); the index of the sheet's
// active page, for the sheet that replaces it.
int RetireSheet(QWidget* area, const CPropertySheet* sheet);

class COptionSheet : public QDialog {
    Q_OBJECT

public:
    explicit COptionSheet(const QString& title, QWidget* parent = nullptr);

    // Adds a page and loads it at once.
    int AddPage(CPropertyPage* page);
    CPropertySheet* GetSheet() const { return m_sheet; }

    // OK: every page saves, shown or not, then the dialog closes.
    void accept() override;

private:
    CPropertySheet* m_sheet;
};
