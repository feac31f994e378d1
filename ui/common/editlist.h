// Lists whose items are edited where they stand.
// - CEditList: file paths (a template's overlay files); an item is edited in
//   a text field laid over it, with a "..." button that opens a file dialog.
// - CComboEditList: choices from a fixed set (a template's result columns);
//   an item is changed by picking from a drop-down list laid over it, and
//   each item has a check box area at its left that subclasses draw.
// Both offer the operations an owning page binds to its buttons; while an
// item is being edited they change nothing.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <string>

class CEditList;

// What both lists share: the item operations subclasses override, and how an
// edit that ended puts its text in place.
class CInPlaceListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    virtual int AddString(const QString& text);
    virtual void DeleteString(int index);
    virtual void InsertString(int index, const QString& text);
    virtual QString GetText(int index) const;

protected:
    // The edited item takes `text`; without one (`have` false) it is deleted
    // and the first item selected. Into an empty list a text is added.
    void PutEditedText(bool have, const QString& text);
    void DeleteAllItems();
};

class CInPlaceFileEdit : public QLineEdit {
    Q_OBJECT
public:
    CInPlaceFileEdit(CEditList* list, const QString& text, const QRect& rect);
    ~CInPlaceFileEdit() override;
    // The file dialog for the item; see CEditList's browse texts.
    virtual void Browse();
    QToolButton* BrowseButton() const { return m_pButton; }
    const QString& StartText() const { return m_strStart; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CEditList* m_pList;
    QString m_strStart;
    QPointer<QToolButton> m_pButton;
    bool m_bBrowsing = false;
};

class CEditList : public CInPlaceListBox {
    Q_OBJECT
public:
    explicit CEditList(QWidget* parent = nullptr);
    ~CEditList() override;

    virtual void EndEdit();
    virtual void DeleteAll();
    virtual void OnListChanged() {}
    virtual QString GetBrowseFolder() const { return {}; }
    virtual QString GetBrowseTitle() const { return {}; }
    virtual QString GetBrowseTypeName() const { return {}; }
    virtual QString GetBrowseExtension() const { return {}; }

    // A new empty item, edited at once with its file dialog open.
    void AddItem();
    void StartEdit();
    void MoveSelectionUp();
    void MoveSelectionDown();
    void MoveSelectionToStart();
    void DeleteSelection();
    CInPlaceFileEdit* Editor() const { return m_pEditor; }
    bool IsEditing() const { return m_pEditor != nullptr; }

    // The file dialog of the editors (folder, title, filter, extension, in
    // and out the path); tests put their own in place. True on OK.
    using FileChooser = std::function<bool(CEditList& list, std::string& path)>;
    static void SetFileChooser(FileChooser chooser);
    static bool ChooseFile(CEditList& list, std::string& path);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void moveSelected(int to);
    QPointer<CInPlaceFileEdit> m_pEditor;
};

class CComboEditList;

class CInPlaceDropList : public QComboBox {
    Q_OBJECT
public:
    CInPlaceDropList(CComboEditList* list, const QRect& rect);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CComboEditList* m_pList;
};

class CComboEditList : public CInPlaceListBox {
    Q_OBJECT
public:
    explicit CComboEditList(QWidget* parent = nullptr);
    ~CComboEditList() override;

    virtual void EndEdit();
    // A click on the check box area of the selected item.
    virtual void OnItemBoxClick(int index) {}
    virtual void DeleteAll();
    // Fills the drop-down list before it opens (subclasses call this first,
    // then add their choices); here only whether the list exists.
    virtual bool IsReadOnly(int itemHeight);
    virtual void OnListChanged() {}
    virtual void MoveSelectionTo(int position);
    // Draws an item's check box area (nothing here).
    virtual void DrawItemBox(QPainter& painter, const QRect& box, int index) {}

    void AddItem();
    void StartEdit();
    void MoveSelectionUp();
    void MoveSelectionDown();
    void MoveSelectionToStart();
    void MoveSelectionToEnd();
    void DeleteSelection();
    // The check box area of a row: a square as wide as the row is high.
    QRect ItemBoxRect(int row) const;
    CInPlaceDropList* DropList() const { return m_pDrop; }
    bool IsEditing() const { return m_pDrop != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<CInPlaceDropList> m_pDrop;
};
