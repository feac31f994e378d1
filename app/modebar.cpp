/*
 * Draws and runs a vertical bar of command items, kept as folders that hold groups that hold
 * items, with one folder open at a time. Layout gives the visible parts their rectangles and
 * leaves the rest empty; drawing, hit tests and partial repaints work from these rectangles. An
 * item's state comes from the update handler, and a click passes its command to the execute
 * handler. Opening another folder either switches at once or slides a prepared picture over the
 * old one on a timer. Width and icon size are read from the settings at construction and written
 * back at destruction.
 */
#include "app/modebar.h"

#include "settings/settings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

void DrawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

QImage LoadImage(int id)
{
    if (id <= 0)
        return {};
    return QImage(QStringLiteral(":/IMAGES/%1.png").arg(id));
}

}  // namespace

COutlook2Ctrl::COutlook2Ctrl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ModeBar"));
    setMouseTracking(true);
    // Qt no longer clears the widget before painting, so each paint has to cover the whole area,
    // as Draw does with its background fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A width of 4 is the collapsed bar: Draw paints only the plain face, and a press anywhere
    // starts a width drag, so the bar can be pulled open again.
    m_nWidth = std::max(4, qrv::ReadSettingInt("Settings", "OutbarSize", 200));
    m_bBigIcons = qrv::ReadSettingInt("Settings", "OutbarBig", 1) != 0;
    m_nItemHeight = m_bBigIcons ? kBigItemHeight : kSmallItemHeight;
    m_RegularFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_BoldFont = m_RegularFont;
    m_BoldFont.setWeight(QFont::DemiBold);
    m_UnderlineFont = m_RegularFont;
    m_UnderlineFont.setUnderline(true);
    m_CaptionFont = m_BoldFont;
    m_CaptionFont.setPixelSize(20);
    LoadColours();
    setFixedWidth(m_nWidth);
    m_Slide.setInterval(30);
    connect(&m_Slide, &QTimer::timeout, this, &COutlook2Ctrl::SlideStep);
}

COutlook2Ctrl::~COutlook2Ctrl()
{
    qrv::WriteSettingInt("Settings", "OutbarSize", m_nWidth);
    qrv::WriteSettingInt("Settings", "OutbarBig", m_bBigIcons ? 1 : 0);
    // The tracker is a child of the top-level window, not of the bar, and would stay behind there
    // if it were not deleted here.
    delete m_pTracker.data();
}

void COutlook2Ctrl::LoadColours()
{
    const QPalette pal = QApplication::palette();
    m_crBackground = pal.color(QPalette::Dark);
    m_crCaptionText = pal.color(QPalette::Base);
    m_crHighlightText = pal.color(QPalette::HighlightedText);
    m_crItemText = pal.color(QPalette::Base);
    m_crItemBackground = pal.color(QPalette::Dark);
    m_crGrayText = pal.color(QPalette::Disabled, QPalette::Text);
    m_crHighlight = pal.color(QPalette::Highlight);
}

// Either handler may be left empty: without the first, items keep the default CmdUI state with
// their id; without the second, a click runs nothing.
void COutlook2Ctrl::SetCommandHandlers(std::function<qrv::cmd::CmdUI(int)> update, std::function<void(int)> execute)
{
    m_Update = std::move(update);
    m_Execute = std::move(execute);
}

// --- Contents -------------------------------------------------------------------------------

int COutlook2Ctrl::AddFolder(const QString& name, const QPixmap& icon)
{
    auto folder = std::make_unique<COutlook2Folder>();
    folder->name = name;
    folder->icon = icon;
    m_Folders.push_back(std::move(folder));
    if (m_strCaption.isEmpty())
        m_strCaption = name;
    update();
    return int(m_Folders.size()) - 1;
}

// A folder index out of range means the last folder. The returned index counts within that folder,
// and -1 reports that there is no folder yet.
int COutlook2Ctrl::AddGroup(const QString& name, int folder)
{
    if (m_Folders.empty())
        return -1;
    if (folder < 0 || folder >= int(m_Folders.size()))
        folder = int(m_Folders.size()) - 1;
    auto& groups = m_Folders[size_t(folder)]->groups;
    auto group = std::make_unique<COutlook2Group>();
    group->name = name;
    groups.push_back(std::move(group));
    update();
    return int(groups.size()) - 1;
}

int COutlook2Ctrl::AddImageItem(const QPixmap& icon, const QString& text, int smallImageId, int bigImageId,
                                int command, int folder, int group)
{
    if (m_Folders.empty())
        return -1;
    if (folder < 0 || folder >= int(m_Folders.size()))
        folder = int(m_Folders.size()) - 1;
    auto& groups = m_Folders[size_t(folder)]->groups;
    // An item needs a group, so a folder without one gets an unnamed group, which is laid out with
    // a thin header of 8 rows. AddGroup appends to the same vector, so the reference stays good.
    if (groups.empty())
        AddGroup(QString(), folder);
    if (group < 0 || group >= int(groups.size()))
        group = int(groups.size()) - 1;
    auto item = std::make_unique<COutlook2Item>();
    // Splits a command string at its first line break: "Ovens\nAll ovens" gives the caption
    // "Ovens" and the description "All ovens". Text without a break, or with one at the very
    // start, serves whole as both.
    const int cut = int(text.indexOf(QLatin1Char('\n')));
    if (cut > 0) {
        item->caption = text.left(cut);
        item->description = text.mid(cut + 1);
    } else {
        item->caption = item->description = text;
    }
    item->icon = icon;
    item->command = command;
    item->smallImage = LoadImage(smallImageId);
    item->bigImage = LoadImage(bigImageId);
    auto& items = groups[size_t(group)]->items;
    items.push_back(std::move(item));
    update();
    return int(items.size()) - 1;
}

void COutlook2Ctrl::RemoveAll()
{
    m_Folders.clear();
    m_strCaption.clear();  // the next first folder names the bar again
    // With no folder open, the next SelectItemByCommand shows its folder without a slide.
    m_nCurrentFolder = -1;
    // The hot pointer refers to an item just freed by the clear and must go with it.
    m_pHotItem = nullptr;
    m_nHotFolder = -1;
    update();
}

void COutlook2Ctrl::SetBigIcons(bool big)
{
    if (big == m_bBigIcons)
        return;
    m_bBigIcons = big;
    m_nFolderHeight = kFolderHeight;
    m_nGroupHeight = kGroupHeight;
    m_nItemHeight = big ? kBigItemHeight : kSmallItemHeight;
    Layout();
    update();
}

void COutlook2Ctrl::SetWidth(int width)
{
    m_nWidth = std::max(4, width);
    setFixedWidth(m_nWidth);
    Layout();
    update();
}

// The first match in folder order wins when a command occurs twice. Items are held by pointer, so
// the result survives later additions but not RemoveAll.
COutlook2Item* COutlook2Ctrl::FindItemMutable(int command) const
{
    for (const auto& folder : m_Folders)
        for (const auto& group : folder->groups)
            for (const auto& item : group->items)
                if (item->command == command)
                    return item.get();
    return nullptr;
}

const COutlook2Item* COutlook2Ctrl::FindItem(int command) const { return FindItemMutable(command); }

void COutlook2Ctrl::SelectItemByCommand(int command)
{
    for (size_t f = 0; f < m_Folders.size(); ++f)
        for (const auto& group : m_Folders[f]->groups)
            for (const auto& item : group->items)
                if (item->command == command) {
                    // A bar just filled anew (another language, other
                    // options) shows its folder at once: sliding it in over
                    // a picture of the old bar would show the old texts.
                    if (int(f) != m_nCurrentFolder)
                        SelectFolder(int(f), m_nCurrentFolder >= 0);
                    return;
                }
}

bool COutlook2Ctrl::GetItemText(int command, QString& text, bool description) const
{
    const COutlook2Item* item = FindItem(command);
    if (!item)
        return false;
    text = description ? item->description : item->caption;
    return true;
}

const QImage* COutlook2Ctrl::GetItemImage(int command, bool big) const
{
    const COutlook2Item* item = FindItem(command);
    if (!item)
        return nullptr;
    const QImage& image = big ? item->bigImage : item->smallImage;
    return image.isNull() ? nullptr : &image;
}

bool COutlook2Ctrl::GetItemIcon(int command, QPixmap& icon, bool small) const
{
    const COutlook2Item* item = FindItem(command);
    if (!item)
        return false;
    icon = small || item->bigIcon.isNull() ? item->icon : item->bigIcon;
    return true;
}

bool COutlook2Ctrl::IsItemEnabled(int command) const
{
    for (const auto& folder : m_Folders)
        for (const auto& group : folder->groups)
            for (const auto& item : group->items)
                if (item->command == command)
                    return ItemState(*item).enabled;
    return false;
}

qrv::cmd::CmdUI COutlook2Ctrl::ItemState(const COutlook2Item& item) const
{
    qrv::cmd::CmdUI ui;
    ui.id = item.command;
    if (m_Update)
        ui = m_Update(item.command);
    return ui;
}

// Packs a state into one number that can be compared: 1 handled, 2 checked, 4 radio, 8 disabled. A
// handled, checked, enabled command gives 3; an unhandled, disabled one gives 8.
int COutlook2Ctrl::StateBits(const qrv::cmd::CmdUI& ui)
{
    int bits = 0;
    if (ui.handled)
        bits |= 1;
    if (ui.checked && *ui.checked)
        bits |= 2;
    if (ui.radio && *ui.radio)
        bits |= 4;
    if (!ui.enabled)
        bits |= 8;
    return bits;
}

void COutlook2Ctrl::UpdateItemStates()
{
    if (m_nCurrentFolder < 0 || m_nCurrentFolder >= int(m_Folders.size()))
        return;
    for (const auto& group : m_Folders[size_t(m_nCurrentFolder)]->groups)
        for (const auto& item : group->items) {
            if (!item->command)
                continue;
            const int bits = StateBits(ItemState(*item));
            // Repaints just the items whose bits differ from the last ones stored here or by
            // DrawItem, so repeated calls without a change cost no painting.
            if (bits != item->state) {
                item->state = bits;
                if (!item->rect.isEmpty())
                    update(item->rect);
            }
        }
}

// --- Layout and hit tests --------------------------------------------------------------------

QRect COutlook2Ctrl::SizerRect() const { return QRect(width() - 5, 0, 5, height()); }

void COutlook2Ctrl::Layout()
{
    // Every rectangle is emptied first because the code below returns as soon as space runs out.
    // An empty rectangle contains no point and is skipped in drawing, so what did not fit can be
    // neither seen nor clicked.
    for (const auto& folder : m_Folders) {
        folder->rect = QRect();
        for (const auto& group : folder->groups) {
            group->rect = QRect();
            for (const auto& item : group->items)
                item->rect = QRect();
        }
    }
    m_rcItems = QRect();
    m_rcSizer = SizerRect();
    if (width() < 5)
        return;
    const int areaTop = kCaptionHeight;
    const int areaRight = width() - 4;  // the strip along the right edge
    int y = height();
    int lowestTop = height();
    // Headers are stacked from the bottom up, the last folder lowest. With a height of 400 and a
    // folder height of 20 the last one covers rows 380 to 399, y becomes 379 as a one-row gap, and
    // the next covers 359 to 378. When space runs out, the first folders are the ones left out.
    for (int i = int(m_Folders.size()) - 1; i >= 0; --i) {
        const int top = y - m_nFolderHeight;
        if (top < areaTop)
            break;
        m_Folders[size_t(i)]->rect = QRect(QPoint(1, top), QPoint(areaRight - 1, top + m_nFolderHeight - 1));
        lowestTop = top;
        y = top - 1;
    }
    m_rcItems = QRect(QPoint(0, areaTop), QPoint(areaRight - 1, lowestTop - 2));
    if (m_nCurrentFolder < 0 || m_nCurrentFolder >= int(m_Folders.size()))
        return;
    const QRect inner = m_rcItems.adjusted(2, 2, -2, -2);
    if (inner.height() < m_nGroupHeight)
        return;
    // bottom() is the last row inside, so one is added to get an exclusive limit: with 152 as the
    // limit, an item of height 32 at y 120 still fits and one at 121 does not.
    const int bottom = inner.bottom() + 1;
    y = inner.top();
    bool first = true;
    for (const auto& group : m_Folders[size_t(m_nCurrentFolder)]->groups) {
        if (!first)
            y += 7;
        first = false;
        const int headerHeight = group->name.isEmpty() ? 8 : m_nGroupHeight;
        if (y + headerHeight > bottom)
            return;
        group->rect = QRect(inner.left(), y, inner.width(), headerHeight);
        y += headerHeight;
        for (const auto& item : group->items) {
            // There is no scrolling: the first item that does not fit ends the layout, for later
            // groups too, even if a lower header would still have room.
            if (y + m_nItemHeight > bottom)
                return;
            item->rect = QRect(QPoint(inner.left() + 1, y), QPoint(inner.right() - 1, y + m_nItemHeight - 1));
            y += m_nItemHeight;
        }
    }
}

int COutlook2Ctrl::FolderAt(const QPoint& point) const
{
    for (size_t i = 0; i < m_Folders.size(); ++i)
        if (m_Folders[i]->rect.contains(point))
            return int(i);
    return -1;
}

const COutlook2Item* COutlook2Ctrl::ItemAt(const QPoint& point) const
{
    if (m_nCurrentFolder < 0 || m_nCurrentFolder >= int(m_Folders.size()))
        return nullptr;
    for (const auto& group : m_Folders[size_t(m_nCurrentFolder)]->groups)
        for (const auto& item : group->items)
            if (item->rect.contains(point))
                return item.get();
    return nullptr;
}

void COutlook2Ctrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

// --- Drawing ---------------------------------------------------------------------------------

void COutlook2Ctrl::GradientRect(QPainter& p, const QRect& r, const QColor& first, const QColor& second,
                                 bool vertical)
{
    QLinearGradient gradient(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    p.fillRect(r, gradient);
}

void COutlook2Ctrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_Slide.isActive()) {
        // The new folder slides in over the picture of the old one.
        p.drawPixmap(0, 0, m_SlideOld);
        // Only the rows between the moving top and the end of the contents area are covered: with
        // that end at 300 and m_nSlideY at 100, the top 200 rows of the new picture are shown.
        const int rows = std::max(0, m_rcItems.bottom() + 1 - m_nSlideY);
        const qreal ratio = m_SlideNew.devicePixelRatio();
        p.drawPixmap(QRectF(0, m_nSlideY, width(), rows), m_SlideNew, QRectF(0, 0, width() * ratio, rows * ratio));
        return;
    }
    // Drawn off screen and shown in one step.
    QPixmap buffer(size() * devicePixelRatioF());
    // Set before the painter opens, so Draw can work in widget units while the buffer keeps the
    // full screen resolution.
    buffer.setDevicePixelRatio(devicePixelRatioF());
    {
        QPainter bp(&buffer);
        Draw(bp);
    }
    p.drawPixmap(0, 0, buffer);
}

void COutlook2Ctrl::Draw(QPainter& p)
{
    // The Add methods only ask for a repaint and place nothing, so the rectangles are worked out
    // here before they are used.
    Layout();
    const QPalette pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QRect client = rect();
    if (m_nWidth < 5 || width() < 5) {
        p.fillRect(client, face);
        return;
    }
    // Background with a light band.
    auto background = [&](const QRect& area) {
        p.fillRect(area, m_crItemBackground);
        const QColor light(192, 192, 192);
        // In an area 200 wide starting at 0, the colour brightens from 40 to 90 and darkens again
        // from 91 to 140. In a narrow area the limits are cut at its right edge, and a part left
        // without width is not drawn.
        const int bandLeft = area.left() + 40;
        const int bandRight = std::min(area.left() + 90, area.right());
        if (bandRight > bandLeft)
            GradientRect(p, QRect(QPoint(bandLeft, area.top()), QPoint(bandRight, area.bottom())), m_crItemBackground,
                         light, false);
        const int backRight = std::min(bandRight + 50, area.right());
        if (backRight > bandRight)
            GradientRect(p, QRect(QPoint(bandRight + 1, area.top()), QPoint(backRight, area.bottom())), light,
                         m_crItemBackground, false);
    };
    background(client);
    // Caption.
    const QRect caption(0, 0, width(), kCaptionHeight);
    p.fillRect(caption, face);
    const QRect frame = caption.adjusted(1, 4, -1, -5);
    p.save();
    p.setClipRect(frame);
    background(frame);
    p.restore();
    DrawEdge(p, frame, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    p.setFont(m_CaptionFont);
    p.setPen(m_crCaptionText);
    const QRect text = frame.adjusted(4, 0, -2, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(m_CaptionFont).elidedText(m_strCaption, Qt::ElideRight, text.width()));
    // The strip along the right edge.
    p.fillRect(QRect(QPoint(width() - 4, frame.top()), QPoint(width() - 1, height() - 1)), face);
    // Folder headers.
    for (size_t i = 0; i < m_Folders.size(); ++i) {
        const COutlook2Folder& folder = *m_Folders[i];
        if (folder.rect.isEmpty())
            continue;
        p.fillRect(folder.rect, m_crBackground);
        DrawFolderHeader(p, folder, int(i) == m_nCurrentFolder, int(i) == m_nHotFolder);
    }
    if (m_rcItems.isValid()) {
        DrawEdge(p, m_rcItems, pal.color(QPalette::Dark), pal.color(QPalette::Light));
        DrawFolderContents(p);
    }
}

void COutlook2Ctrl::DrawFolderHeader(QPainter& p, const COutlook2Folder& folder, bool open, bool hot)
{
    const QPalette pal = palette();
    const QRect r = folder.rect;
    const QRect inside = r.adjusted(hot ? 2 : 1, hot ? 2 : 1, hot ? -2 : -1, hot ? -2 : -2);
    const QColor active = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = pal.color(QPalette::Inactive, QPalette::Mid);
    GradientRect(p, inside, open ? active.lighter(140) : inactive.lighter(120), open ? active : inactive, true);
    if (hot) {
        DrawEdge(p, r, pal.color(QPalette::Light), pal.color(QPalette::Shadow));
        DrawEdge(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Button), pal.color(QPalette::Dark));
    } else {
        DrawEdge(p, r.adjusted(0, 0, 0, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    if (r.width() >= 20 && !folder.icon.isNull())
        p.drawPixmap(QRect(r.left() + 4, r.top() + 1 + (r.height() - 16) / 2, 16, 16), folder.icon);
    p.setFont(m_BoldFont);
    p.setPen(open ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
    const QRect text = r.adjusted(24, 0, -2, 0);
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(m_BoldFont).elidedText(folder.name, Qt::ElideRight, text.width()));
}

void COutlook2Ctrl::DrawGroupHeader(QPainter& p, const COutlook2Group& group)
{
    const QColor active = palette().color(QPalette::Active, QPalette::Highlight);
    GradientRect(p, group.rect, active.lighter(140), active, true);
    p.setFont(m_RegularFont);
    p.setPen(palette().color(QPalette::HighlightedText));
    const QRect text = group.rect.adjusted(4, 0, -2, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(m_RegularFont).elidedText(group.name, Qt::ElideRight, text.width()));
}

void COutlook2Ctrl::DrawFolderContents(QPainter& p)
{
    if (m_nCurrentFolder < 0 || m_nCurrentFolder >= int(m_Folders.size()))
        return;
    p.setFont(m_RegularFont);
    const QColor active = palette().color(QPalette::Active, QPalette::Highlight);
    for (const auto& group : m_Folders[size_t(m_nCurrentFolder)]->groups) {
        // Layout places groups and items in this same order and stops at the first that does not
        // fit, so nothing after an empty rectangle can be visible.
        if (group->rect.isEmpty())
            break;
        if (group->name.isEmpty())
            GradientRect(p, QRect(group->rect.left(), group->rect.top() + 1, group->rect.width(), 2),
                         active.lighter(140), active, false);
        else
            DrawGroupHeader(p, *group);
        for (const auto& item : group->items) {
            if (item->rect.isEmpty())
                break;
            DrawItem(p, *item, item.get() == m_pHotItem);
        }
    }
}

// Drawing also updates the item: it stores the state bits that UpdateItemStates later compares and
// takes over a caption given by the update handler.
void COutlook2Ctrl::DrawItem(QPainter& p, COutlook2Item& item, bool hot)
{
    const QPalette pal = palette();
    const QRect r = item.rect;
    QColor textColour = hot ? pal.color(QPalette::ButtonText) : m_crItemText;
    const int left = r.left();
    QRect textRect = r;
    QRect square;
    // The picture of a disabled command is drawn faded.
    const bool disabled = item.command && !ItemState(item).enabled;
    p.setOpacity(disabled ? 0.4 : 1.0);
    if (left + 25 < r.right()) {
        if (m_bBigIcons) {
            // The square shrinks to what the row leaves: from left 0, a right edge of 100 gives 32
            // and one of 30 gives 22.
            const int side = std::min(32, r.right() - (left + 8));
            square = QRect(left + 8, r.top() + 1, side, side);
            p.fillRect(square, m_crItemBackground);
            if (!item.bigImage.isNull())
                p.drawImage(square, item.bigImage);
            else if (!item.bigIcon.isNull())
                p.drawPixmap(square, item.bigIcon);
            else if (!item.smallImage.isNull())
                p.drawImage(square, item.smallImage);
            else if (!item.icon.isNull())
                p.drawPixmap(square, item.icon);
            textRect.setLeft(left + 44);
        } else {
            const int side = r.height() - 1;
            square = QRect(left + 8, r.top() + 1, side, side);
            if (!item.smallImage.isNull())
                p.drawImage(square, item.smallImage);
            else if (!item.icon.isNull())
                p.drawPixmap(QRect(left + 8, r.top() + 1, 16, 16), item.icon);
            textRect.setLeft(left + 28);
        }
    }
    // Only the picture is faded; the text shows a disabled command by its grey colour, so full
    // opacity is needed again.
    p.setOpacity(1.0);
    if (item.command && textRect.width() > 0) {
        const qrv::cmd::CmdUI ui = ItemState(item);
        item.state = StateBits(ui);
        if (ui.text)  // an update handler may rename the item
            item.caption = QString::fromStdString(*ui.text);
        // 6 covers the checked and radio bits. Checked is tested before disabled, so a command
        // that is both keeps the highlight.
        const bool checked = (item.state & 6) != 0;
        if (checked) {
            textRect.setRight(textRect.right() - 2);
            p.fillRect(textRect, m_crHighlight);
            textColour = m_crHighlightText;
        } else if (item.state & 8) {
            textColour = m_crGrayText;  // a command that would do nothing now
        }
        if (m_bBigIcons && square.isValid()) {
            if (hot)
                DrawEdge(p, square.adjusted(-1, -1, 1, 1), pal.color(QPalette::Light), pal.color(QPalette::Shadow));
            else if (checked)
                DrawEdge(p, square.adjusted(-1, -1, 1, 1), pal.color(QPalette::Dark), pal.color(QPalette::Light));
        }
    }
    p.setFont(m_RegularFont);
    p.setPen(textColour);
    const QRect text = textRect.adjusted(5, 0, 0, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(m_RegularFont).elidedText(item.caption, Qt::ElideRight, std::max(0, text.width())));
}

// --- Folders ---------------------------------------------------------------------------------

void COutlook2Ctrl::SelectFolder(int index, bool animate)
{
    if (index == m_nCurrentFolder || index < 0 || index >= int(m_Folders.size()))
        return;
    if (!animate) {
        m_nCurrentFolder = index;
        m_pHotItem = nullptr;
        m_strCaption = m_Folders[size_t(index)]->name;
        update();
        return;
    }
    AnimateFolder(index);
}

void COutlook2Ctrl::AnimateFolder(int index)
{
    // The old picture has to be taken before m_nCurrentFolder changes, because grab() renders the
    // bar as it is at that moment.
    QPixmap old = isVisible() ? grab() : QPixmap();
    m_nCurrentFolder = index;
    m_pHotItem = nullptr;
    m_strCaption = m_Folders[size_t(index)]->name;
    // A collapsed or hidden bar and the first animated switch change at once. The flag is cleared
    // in any case, so later switches can slide.
    const bool slide = m_nWidth > 4 && !m_bFirstShow && isVisible() && !old.isNull();
    m_bFirstShow = false;
    if (!slide) {
        update();
        return;
    }
    // The new picture, drawn off screen; its top rows slide down from the
    // bottom of the contents area, a step every 30 ms.
    m_SlideOld = old;
    m_SlideNew = QPixmap(size() * devicePixelRatioF());
    m_SlideNew.setDevicePixelRatio(devicePixelRatioF());
    {
        QPainter p(&m_SlideNew);
        Draw(p);
    }
    const int b = m_rcItems.bottom() + 1;
    // With b at 300 the slide starts at 290, showing 10 rows, and rises 37 at a time; the eighth
    // step reaches -6 and ends it after about 240 ms. A contents area ending at 10 or less has no
    // room to slide.
    m_nSlideStep = std::max(1, b / 8);
    m_nSlideY = b - 10;
    if (m_nSlideY <= 0) {
        update();
        return;
    }
    m_Slide.start();
    update();
}

void COutlook2Ctrl::SlideStep()
{
    m_nSlideY -= m_nSlideStep;
    if (m_nSlideY <= 0) {
        // With the timer stopped, paintEvent draws the live bar again, so both pictures can be
        // released.
        m_Slide.stop();
        m_SlideOld = m_SlideNew = QPixmap();
    }
    update();
}

// --- Mouse -----------------------------------------------------------------------------------

void COutlook2Ctrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    if (m_nWidth > 4 && !SizerRect().contains(pos)) {
        // Items may have been added since the last paint, and the hit tests need current
        // rectangles.
        Layout();
        const int folder = FolderAt(pos);
        if (folder >= 0) {
            SelectFolder(folder, true);
            return;
        }
        if (const COutlook2Item* item = ItemAt(pos)) {
            if (item->command) {
                const qrv::cmd::CmdUI ui = ItemState(*item);
                const bool checked = (ui.checked && *ui.checked) || (ui.radio && *ui.radio);
                // Copied out because the item may no longer exist once m_Execute has rebuilt the
                // bar; after the call only the bar's own members are used.
                const int command = item->command;
                // A command already checked is not run again; clicking it only repaints the
                // contents.
                if (!checked && ui.enabled && m_Execute)
                    m_Execute(command);  // may rebuild the bar
            }
            update(m_rcItems);
        }
        return;
    }
    // A drag of the right edge.
    m_bTracking = true;
    // Remembers how far the pointer is from the right edge, so the edge does not jump: pressing at
    // 197 in a bar 200 wide gives 3, and releasing at 247 gives a width of 250.
    m_nTrackOffset = m_nWidth - int(pos.x());
    setCursor(Qt::SplitHCursor);
    grabMouse();
    setFocus();
    UpdateTracker(int(pos.x()) + m_nTrackOffset);
}

// The bar keeps its width during the drag; a 5-pixel strip on the top-level window marks where the
// edge would be. It is a child of that window so that it can lie outside the bar. A bar that is
// itself the window gets no strip but can still be resized.
void COutlook2Ctrl::UpdateTracker(int x)
{
    QWidget* host = window();
    if (!host || host == this)
        return;
    if (!m_pTracker) {
        m_pTracker = new QWidget(host);
        m_pTracker->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pTracker->setAutoFillBackground(true);
        QPalette pal = m_pTracker->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Highlight));
        m_pTracker->setPalette(pal);
    }
    const QPoint top = mapTo(host, QPoint(x - 5, 0));
    m_pTracker->setGeometry(top.x(), top.y(), 5, height());
    m_pTracker->show();
    m_pTracker->raise();
}

void COutlook2Ctrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_bTracking) {
        UpdateTracker(int(pos.x()) + m_nTrackOffset);
        return;
    }
    // At most one of folder and item is hot, headers first. Each change repaints only the place
    // left and the place entered.
    const int folder = FolderAt(pos);
    const COutlook2Item* item = folder < 0 ? ItemAt(pos) : nullptr;
    if (folder != m_nHotFolder) {
        if (m_nHotFolder >= 0 && m_nHotFolder < int(m_Folders.size()))
            update(m_Folders[size_t(m_nHotFolder)]->rect);
        m_nHotFolder = folder;
        if (folder >= 0)
            update(m_Folders[size_t(folder)]->rect);
    }
    if (item != m_pHotItem) {
        if (m_pHotItem)
            update(m_pHotItem->rect);
        m_pHotItem = item;
        if (item)
            update(item->rect);
    }
    // Uses the same test as mousePressEvent, so the split cursor appears exactly where a press
    // starts a drag.
    if (SizerRect().contains(pos) || m_nWidth <= 4)
        setCursor(Qt::SplitHCursor);
    else if (folder >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void COutlook2Ctrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bTracking)
        return QWidget::mouseReleaseEvent(event);
    m_bTracking = false;
    releaseMouse();
    if (m_pTracker)
        m_pTracker->hide();
    unsetCursor();
    // Only now does the width change. SetWidth raises anything below 4 to 4, so dragging past the
    // left edge collapses the bar.
    SetWidth(int(event->position().x()) + m_nTrackOffset);
}

void COutlook2Ctrl::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No move event follows once the pointer is outside, so the highlight has to be cleared here.
    if (m_pHotItem || m_nHotFolder >= 0) {
        m_pHotItem = nullptr;
        m_nHotFolder = -1;
        update();
    }
}
