// The bar on the left edge of the main window from which the user picks a
// mode: a caption, the items of the open folder grouped under group headers,
// and the folder headers stacked at the bottom. Each item carries a command;
// clicking it runs the command through the frame's command layer, and the
// item whose command is checked (the current mode) is drawn highlighted.
// The user widens or narrows the bar by dragging its right edge and switches
// between big and small icons; both are kept in the settings.
#pragma once

#include "platform/cmd/cmdtarget.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct COutlook2Item {
    QString caption;
    QString description;
    QPixmap icon;
    QPixmap bigIcon;
    QRect rect;
    int command = 0;
    int state = 0;  // bits: 1 enabled was set, 2 checked, 4 radio
    QImage bigImage;
    QImage smallImage;
};

struct COutlook2Group {
    QString name;  // empty: a separator group
    QRect rect;
    std::vector<std::unique_ptr<COutlook2Item>> items;
};

struct COutlook2Folder {
    QString name;
    QPixmap icon;
    QRect rect;
    std::vector<std::unique_ptr<COutlook2Group>> groups;
};

class COutlook2Ctrl : public QWidget {
    Q_OBJECT
public:
    explicit COutlook2Ctrl(QWidget* parent = nullptr);
    ~COutlook2Ctrl() override;

    // How the bar asks the state of a command and runs it (the frame's
    // command layer).
    void SetCommandHandlers(std::function<qrv::cmd::CmdUI(int)> update, std::function<void(int)> execute);

    int AddFolder(const QString& name, const QPixmap& icon);
    int AddGroup(const QString& name, int folder = -1);
    // Text "caption\ndescription" (both the whole text without "\n"); the
    // pictures are the PNG resources ":/IMAGES/<id>.png" (none when missing).
    int AddImageItem(const QPixmap& icon, const QString& text, int smallImageId, int bigImageId, int command,
                     int folder = -1, int group = -1);
    void RemoveAll();

    void SetBigIcons(bool big);
    bool IsSmallIcons() const { return !m_bBigIcons; }
    void SelectFolder(int index, bool animate);
    void SelectItemByCommand(int command);
    bool GetItemText(int command, QString& text, bool description) const;
    // Whether the command of an item is enabled now (it is drawn grey and
    // does not run otherwise); false without such an item.
    bool IsItemEnabled(int command) const;
    const QImage* GetItemImage(int command, bool big) const;
    bool GetItemIcon(int command, QPixmap& icon, bool small) const;

    // Runs the update handlers of the open folder's items and repaints the
    // items whose state changed (the idle pass).
    void UpdateItemStates();

    int Width() const { return m_nWidth; }
    void SetWidth(int width);
    int CurrentFolder() const { return m_nCurrentFolder; }
    const QString& Caption() const { return m_strCaption; }
    int FolderCount() const { return int(m_Folders.size()); }
    const COutlook2Folder& Folder(int index) const { return *m_Folders[size_t(index)]; }
    int ItemHeight() const { return m_nItemHeight; }
    QRect ItemsArea() const { return m_rcItems; }
    QRect SizerRect() const;
    bool IsAnimating() const { return m_Slide.isActive(); }

    // Hit tests on the last painted layout: the folder header at a point
    // (-1 none), the item at a point (null none).
    int FolderAt(const QPoint& point) const;
    const COutlook2Item* ItemAt(const QPoint& point) const;
    // The item of a command, null none.
    const COutlook2Item* FindItem(int command) const;

    static constexpr int kFolderHeight = 24;
    static constexpr int kGroupHeight = 18;
    static constexpr int kBigItemHeight = 36;
    static constexpr int kSmallItemHeight = 17;
    static constexpr int kCaptionHeight = 35;

    QSize sizeHint() const override { return {m_nWidth, 400}; }
    QSize minimumSizeHint() const override { return {m_nWidth, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    virtual void DrawFolderHeader(QPainter& p, const COutlook2Folder& folder, bool open, bool hot);
    virtual void DrawGroupHeader(QPainter& p, const COutlook2Group& group);
    virtual void DrawItem(QPainter& p, COutlook2Item& item, bool hot);
    virtual void LoadColours();

private:
    void Layout();
    void Draw(QPainter& p);
    void DrawFolderContents(QPainter& p);
    void GradientRect(QPainter& p, const QRect& r, const QColor& first, const QColor& second, bool vertical);
    COutlook2Item* FindItemMutable(int command) const;
    qrv::cmd::CmdUI ItemState(const COutlook2Item& item) const;
    static int StateBits(const qrv::cmd::CmdUI& ui);
    void AnimateFolder(int index);
    void SlideStep();
    void UpdateTracker(int x);

    int m_nWidth = 200;
    bool m_bTracking = false;
    int m_nTrackOffset = 0;
    QRect m_rcSizer;
    const COutlook2Item* m_pHotItem = nullptr;
    QRect m_rcItems;
    int m_nHotFolder = -1;
    QFont m_CaptionFont, m_BoldFont, m_RegularFont, m_UnderlineFont;
    QString m_strCaption;
    QColor m_crBackground, m_crCaptionText, m_crHighlightText, m_crItemText, m_crItemBackground, m_crGrayText,
        m_crHighlight;
    std::vector<std::unique_ptr<COutlook2Folder>> m_Folders;
    int m_nFolderHeight = kFolderHeight;
    int m_nGroupHeight = kGroupHeight;
    int m_nItemHeight = kBigItemHeight;
    int m_nCurrentFolder = -1;
    bool m_bBigIcons = true;
    bool m_bFirstShow = true;
    std::function<qrv::cmd::CmdUI(int)> m_Update;
    std::function<void(int)> m_Execute;
    // The slide-in of a folder: the old picture, the new one and the row the
    // new one has reached.
    QTimer m_Slide;
    QPixmap m_SlideOld, m_SlideNew;
    int m_nSlideY = 0;
    int m_nSlideStep = 1;
    QPointer<QWidget> m_pTracker;
};
