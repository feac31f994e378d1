// The editor panes of the library modes: a view that hosts one modeless
// property sheet in a scroll area (at its natural size, scrolling when the
// pane is smaller). Hints 1 and 2 hand the sheet the document of the type it
// edits and enable it while the document has a type; hint 3 takes the
// document away and disables it; other hints go to the sheet. Pages write
// every change into the document at once and tell the other views by hints.
#pragma once

#include "data/srcdoc.h"
#include "data/subdocument.h"
#include "ui/controls/propertysheet.h"
#include "ui/controls/view.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class CSheetView : public CView {
    Q_OBJECT

public:
    explicit CSheetView(const ViewContext& context, QWidget* parent = nullptr);

    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    CModelessPropertySheet* GetSheet() const { return m_sheet; }
    // Tells every other view of the document of a change.
    void Notify(const UpdateHint& hint);

protected:
    // Builds the sheet (its pages added) with `make` and places it in the
    // view. A new language builds it again, so that every page shows its
    // texts in that language, on the page that was active.
    void SetSheet(std::function<CModelessPropertySheet*()> make);
    void changeEvent(QEvent* event) override;
    // The document the sheet edits, from the main document.
    virtual CSubDocument* SheetDocument() const = 0;
    qrv::cmd::CmdTarget* GetCommandChild() const override { return m_sheet; }
    void EnableSheet();

private:
    void placeSheet();

    std::function<CModelessPropertySheet*()> m_makeSheet;
    CModelessPropertySheet* m_sheet = nullptr;
    QWidget* m_area = nullptr;  // the scroll area holding the sheet
};

// A page of a modeless sheet that edits one document type. While it loads a
// document it holds none, so the change handlers that loading sets off write
// nothing; a handler writes only while the page's document is still the one
// the main document holds.
template <class Doc>
class CDocumentPage : public CPropertyPage {
public:
    using Source = std::function<Doc*()>;
    using Notifier = std::function<void(const UpdateHint&)>;

    CDocumentPage(const QString& title, Source source, Notifier notify, QWidget* parent = nullptr)
        : CPropertyPage(title, parent), m_source(std::move(source)), m_notify(std::move(notify))
    {
    }

    void SetDocument(CSubDocument* document) override
    {
        m_pDoc = nullptr;
        Doc* typed = dynamic_cast<Doc*>(document);
        if (typed) {
            CSubDocument::PreserveModified keep(*typed);  // showing changes nothing
            Load(typed);
        } else {
            Load(nullptr);
        }
        m_pDoc = typed;
    }
    // The document last loaded (null: none), whether or not it is still current.
    Doc* GetLoadedDocument() const { return m_pDoc; }

protected:
    virtual void Load(Doc* document) = 0;
    Doc* Current() const { return m_pDoc && m_source && m_source() == m_pDoc ? m_pDoc : nullptr; }
    void Notify(const UpdateHint& hint) const
    {
        if (m_notify)
            m_notify(hint);
    }

private:
    Source m_source;
    Notifier m_notify;
    Doc* m_pDoc = nullptr;
};

// A page that is one text: the document's description, stored at every change.
template <class Doc>
class CDescriptionPage : public CDocumentPage<Doc> {
public:
    CDescriptionPage(const QString& title, typename CDocumentPage<Doc>::Source source)
        : CDocumentPage<Doc>(title, std::move(source), {})
    {
        auto* layout = new QVBoxLayout(this);
        m_edit = new QPlainTextEdit(this);
        layout->addWidget(m_edit);
        QObject::connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
            if (Doc* doc = this->Current())
                doc->SetDescription(m_edit->toPlainText().toStdString());
        });
    }

protected:
    void Load(Doc* doc) override
    {
        std::string text;
        if (doc)
            doc->GetDescription(text);
        m_edit->setPlainText(QString::fromStdString(text));
        m_edit->setEnabled(doc != nullptr);
    }

private:
    QPlainTextEdit* m_edit;
};

// Gives the sheet's pages, in order, their help contexts (F1 on a page).
void SetPageHelpContexts(CPropertySheet* sheet, std::initializer_list<uint32_t> contexts);

// A label whose shortcut moves the focus to `buddy`.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);

// Enables a widget and its children two levels down.
void EnableTwoLevels(QWidget* widget, bool enable);
