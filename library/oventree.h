// The left panes of the ovens and oven set-up modes. Every oven is a folder
// of the oven library holding "oven.ovn" and its set-ups "*.ost". The oven
// tree lists the ovens under a root item; the set-up tree lists the set-ups
// under their ovens. Selecting an item opens it as the one document; New
// creates the file and saves it at once; Delete removes a file after a
// question (never an oven that still has set-ups).
#pragma once

#include "ui/controls/view.h"

#include <QString>
#include <QTreeWidget>

class CTreeBar;

// A tree whose root never collapses; items show an open icon while expanded.
class COvenTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit COvenTreeCtrl(QWidget* parent = nullptr);
    void SetProtectedItem(QTreeWidgetItem* item) { m_protected = item; }
    // Inserts an item in sorted position under `parent`.
    QTreeWidgetItem* InsertSorted(QTreeWidgetItem* parent, const QString& text, int image);
    // Images: 0/1 root closed/open, 2/3 oven, 4/5 set-up.
    void SetImages(const std::vector<QIcon>& images) { m_images = images; }

signals:
    void deleteKey();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* m_protected = nullptr;
    std::vector<QIcon> m_images;
};

class CViewOvenTree : public CView {
    Q_OBJECT

public:
    explicit CViewOvenTree(const ViewContext& context, QWidget* parent = nullptr);
    ~CViewOvenTree() override;

    virtual bool CanDelete();
    virtual bool OpenSelected();
    virtual bool NewItem();
    virtual bool DeleteSelected();
    virtual void AddChildren(const QString& ovenFolder, QTreeWidgetItem* ovenItem, int image) {}
    virtual void OnTreeFilled();
    virtual int GetLibraryKind() const { return 1; }

    void OnInitialUpdate() override;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;

    COvenTreeCtrl* GetTree() const { return m_pTree; }
    CTreeBar* GetBar() const { return m_bar; }
    QTreeWidgetItem* GetRoot() const { return m_root; }
    const QString& GetOvenFolder() const { return m_strOvenFolder; }

protected:
    CViewOvenTree(const ViewContext& context, QWidget* parent, int mode);
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
    // A new language: the root's name in it.
    void changeEvent(QEvent* event) override;
    void FillTree();
    // Selects the item of a path in the oven library; null when none matches.
    QTreeWidgetItem* SelectTreePath(const QString& path);
    bool IsSetupItem(const QTreeWidgetItem* item) const;
    bool IsOvenItem(const QTreeWidgetItem* item) const;
    // Deletes a file after the question; the item goes once the file is gone.
    bool deleteAfterQuestion(QTreeWidgetItem* item, const QString& shownPath, const QString& file,
                             const QString& folderToRemove);

    int m_nMode;
    CTreeBar* m_bar;
    QString m_strOvenFolder;
    QList<QTreeWidgetItem*> m_ovenItems;
    QTreeWidgetItem* m_root = nullptr;
    COvenTreeCtrl* m_pTree;
};

class CViewOvenSetupTree : public CViewOvenTree {
    Q_OBJECT

public:
    explicit CViewOvenSetupTree(const ViewContext& context, QWidget* parent = nullptr);

    bool CanDelete() override;
    bool OpenSelected() override;
    bool NewItem() override;
    bool DeleteSelected() override;
    void AddChildren(const QString& ovenFolder, QTreeWidgetItem* ovenItem, int image) override;
    int GetLibraryKind() const override { return 2; }
};
