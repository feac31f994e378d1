/*
 * Lets the user pick a colour from a fixed palette, a row of recent custom colours or an automatic
 * choice, and provides a button that shows a colour as a bar. SelectColour() fills in the current
 * choice and runs the dialog: DoModal() prepares and places it, a click on a well goes through
 * Choose(), which stores the result and closes it, and done() saves the recent row. Recent colours
 * live in the settings, one section per set, oldest first. Choosing a custom colour only adds it
 * to that row and leaves the dialog open.
 */
#include "ui/common/selectcolour.h"

#include "settings/settings.h"
#include "ui/controls/colorref.h"
#include "ui/controls/ownerbuttons.h"
#include "ui/controls/uitexts.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

using qrv::Colour;
using qrv::rgb;
using qrv::ui::DialogText;
using qrv::ui::FromColorRef;
using qrv::ui::ResourceText;
using qrv::ui::ToColorRef;

namespace {

// Takes the usual RRGGBB notation apart: 0xFF8040 becomes rgb(255, 128, 64).
constexpr Colour Hex(uint32_t rrggbb) { return rgb(int(rrggbb >> 16), int((rrggbb >> 8) & 0xFF), int(rrggbb & 0xFF)); }

constexpr int kDialog = 157;
// Columns times rows must stay 40, the number of entries in kStandardColours.
constexpr int kColumns = 8;
constexpr int kRows = 5;
const QColor kGrey(127, 127, 127);

// Each set has a section of its own, so set 2 is kept under "Color-2" and does not mix with the
// others.
std::string RecentSection(int set) { return "Color-" + std::to_string(set); }

// A colour well's picture: the colour framed grey.
QIcon Swatch(Colour colour, const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(FromColorRef(colour));
    QPainter p(&pixmap);
    p.setPen(kGrey);
    // A one-pixel pen draws a rectangle one pixel beyond its width and height, so without the
    // adjustment the right and bottom edges would fall outside the pixmap.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

QToolButton* MakeWell(QWidget* parent)
{
    auto* well = new QToolButton(parent);
    well->setAutoRaise(true);
    well->setCheckable(true);
    well->setIconSize(QSize(20, 14));
    well->setFocusPolicy(Qt::TabFocus);
    return well;
}

void ShowColour(QToolButton* well, Colour colour)
{
    well->setIcon(Swatch(colour, well->iconSize()));
    well->setToolTip(FromColorRef(colour).name());
    // Needed for the recent row, whose empty places ShowRecentRow() disables until a colour
    // arrives.
    well->setEnabled(true);
}

}  // namespace

// Stored column by column, while the dialog numbers its wells row by row. The colour at row r and
// column c, both from 0, is entry c * 5 + r: row 1, column 2 is entry 11, 0x7F7F00.
const std::array<Colour, 40> kStandardColours = {
    Hex(0x000000), Hex(0x800000), Hex(0xFF0000), Hex(0xFF00FF), Hex(0xFF80C0),  // column 1
    Hex(0x804040), Hex(0xFF8040), Hex(0xFF9B6A), Hex(0xFDD882), Hex(0xE7C8B4),  // column 2
    Hex(0x282800), Hex(0x7F7F00), Hex(0x7FC000), Hex(0xFFFF00), Hex(0xFFFF7F),  // column 3
    Hex(0x004000), Hex(0x007F00), Hex(0x007F40), Hex(0x00FF40), Hex(0xC0FFC0),  // column 4
    Hex(0x003264), Hex(0x007F7F), Hex(0x00C0C0), Hex(0x00FFFF), Hex(0xC0FFFF),  // column 5
    Hex(0x000080), Hex(0x0000FF), Hex(0x007FFF), Hex(0x00C0FF), Hex(0x7FC0FF),  // column 6
    Hex(0x404080), Hex(0x7F7FC0), Hex(0x800080), Hex(0x800040), Hex(0xC07FFF),  // column 7
    Hex(0x202020), Hex(0x808080), Hex(0x969696), Hex(0xC0C0C0), Hex(0xFFFFFF),  // column 8
};

// --- Custom colours ------------------------------------------------------------------------------

std::vector<Colour> LoadRecentColours(int set)
{
    const std::string section = RecentSection(set);
    // The stored count may be anything, so it is forced into the range the row has wells for; a
    // negative one gives an empty list.
    const int count = std::clamp(qrv::ReadSettingInt(section, "CustomColors", 0), 0, kMaxRecentColours);
    std::vector<Colour> colours;
    colours.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        colours.push_back(Colour(qrv::ReadSettingLongText(section, std::to_string(i), 0)));
    return colours;
}

// Writes the count and then the colours under the keys "0", "1" and so on, the layout
// LoadRecentColours() reads back.
void SaveRecentColours(int set, const std::vector<Colour>& colours)
{
    const std::string section = RecentSection(set);
    qrv::WriteSettingInt(section, "CustomColors", int(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i)
        qrv::WriteSettingLongText(section, std::to_string(i), long(colours[i]));
}

// Appends the colour, and when the list is full drops the oldest at the front: with three places,
// A B C plus D becomes B C D. True means that the entries have moved down by one, so indexes held
// by the caller no longer fit. A colour already in the list is added again.
bool AddRecentColour(std::vector<Colour>& colours, Colour colour)
{
    if (int(colours.size()) < kMaxRecentColours) {
        colours.push_back(colour);
        return false;
    }
    std::rotate(colours.begin(), colours.begin() + 1, colours.end());
    colours.back() = colour;
    return true;
}

// --- The colour button ---------------------------------------------------------------------------

CColouredBitmapButton::CColouredBitmapButton(QWidget* parent)
    : QPushButton(parent), m_FaceColour(ToColorRef(palette().color(QPalette::Button)))
{
}

void CColouredBitmapButton::SetFaceColour(Colour colour)
{
    m_FaceColour = colour;
    update();
}

void CColouredBitmapButton::SetBitmap(int bitmapId) { SetBitmap(qrv::ui::LoadBitmapResource(bitmapId)); }

void CColouredBitmapButton::SetBitmap(const QImage& image)
{
    m_Image = image;
    // The size hint depends on the picture, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QRect CColouredBitmapButton::ColourBarRect(const QSize& size, int imageHeight)
{
    // The client area less 2 all round (the picture takes its height off the
    // top), then one more on the left, two more on the right and at the
    // bottom, and one back at the top.
    const int left = 3, top = 1 + imageHeight, right = size.width() - 4, bottom = size.height() - 4;  // exclusive
    if (right <= left || bottom <= top)
        return {};
    // QRect takes inclusive corners, hence the - 1. A button of 40 by 20 without a picture has the
    // edges 3, 1, 36 and 16, which makes a bar 33 wide and 15 high.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QSize CColouredBitmapButton::sizeHint() const
{
    // With a font 16 high, h is 26 and a plain button asks for 52 by 26. A picture of 64 by 20
    // raises that to 72 by 46.
    const int h = fontMetrics().height() + 10;
    if (!m_Image.isNull())
        return {std::max(2 * h, m_Image.width() + 8), h + m_Image.height()};
    return {2 * h, h};
}

void CColouredBitmapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are taken out of the option so that the style draws only the bevel; the
    // picture and the bar are painted over it.
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    if (!m_Image.isNull())
        p.drawImage(QPoint(1 + (width() - 2 - m_Image.width()) / 2, 2), m_Image);
    // The same function gives the bar's place for any size, so a button too small for a bar ends
    // here with just its bevel and picture.
    const QRect bar = ColourBarRect(size(), m_Image.isNull() ? 0 : m_Image.height());
    if (bar.isEmpty())
        return;
    p.fillRect(bar, FromColorRef(m_FaceColour));
    // Raised while up, sunken while pressed.
    const bool pressed = isDown() || isChecked();
    p.setPen(pressed ? kGrey : QColor(Qt::white));
    p.drawLine(bar.topLeft(), bar.topRight());
    p.drawLine(bar.topLeft(), bar.bottomLeft());
    p.setPen(pressed ? QColor(Qt::white) : QColor(Qt::black));
    p.drawLine(bar.bottomLeft(), bar.bottomRight());
    p.drawLine(bar.topRight(), bar.bottomRight());
}

// --- The dialog ---------------------------------------------------------------------------------

CDlgSelectColour::CDlgSelectColour(QWidget* parent, int titleId, int recentSet, Colour automaticColour)
    : QDialog(parent), m_nRecentSet(recentSet), m_AutomaticColour(automaticColour)
{
    // A titleId of 0 selects the dialog's own title.
    setWindowTitle(titleId ? ResourceText(titleId, "Select Color") : DialogText(kDialog, 0, "Select Color"));

    auto* layout = new QVBoxLayout(this);
    m_pAutomatic = new QPushButton(DialogText(kDialog, 1037, "&Automatic"), this);
    m_pAutomatic->setCheckable(true);
    m_pAutomatic->setIconSize(QSize(20, 14));
    m_pAutomatic->setIcon(Swatch(m_AutomaticColour, m_pAutomatic->iconSize()));
    connect(m_pAutomatic, &QPushButton::clicked, this, [this] { Choose(m_AutomaticColour, true); });
    layout->addWidget(m_pAutomatic);

    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            QToolButton* well = MakeWell(this);
            // The palette runs by column, the wells by row: at r = 1 and c = 2 the colour is entry
            // 11 and the well is number 10.
            const Colour colour = kStandardColours[size_t(c * kRows + r)];
            ShowColour(well, colour);
            // The colour is captured by value, because the loop variable is gone when the click
            // comes.
            connect(well, &QToolButton::clicked, this, [this, colour] { Choose(colour, false); });
            m_Standard[size_t(r * kColumns + c)] = well;
            grid->addWidget(well, r, c);
        }
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    for (int i = 0; i < kMaxRecentColours; ++i) {
        QToolButton* well = MakeWell(this);
        // Captures the place and not the colour, since the row is filled later and can shift while
        // the dialog is open. The check covers places that hold no colour.
        connect(well, &QToolButton::clicked, this, [this, i] {
            if (i < int(m_Recent.size()))
                Choose(m_Recent[size_t(i)], false);
        });
        m_RecentWells[size_t(i)] = well;
        row->addWidget(well);
    }
    layout->addLayout(row);

    m_pCustom = new QPushButton(DialogText(kDialog, 1039, "&Custom Color..."), this);
    connect(m_pCustom, &QPushButton::clicked, this, &CDlgSelectColour::OnCustomColour);
    layout->addWidget(m_pCustom);

    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Keeps the dialog at the size its contents need; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The recent list is still empty here, so all its wells start disabled until Prepare() loads
    // it.
    ShowRecentRow();
}

QToolButton* CDlgSelectColour::StandardWell(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return nullptr;
    return m_Standard[size_t(row * kColumns + column)];
}

QToolButton* CDlgSelectColour::RecentWell(int index) const
{
    return index >= 0 && index < kMaxRecentColours ? m_RecentWells[size_t(index)] : nullptr;
}

void CDlgSelectColour::ShowRecentRow()
{
    for (int i = 0; i < kMaxRecentColours; ++i) {
        QToolButton* well = m_RecentWells[size_t(i)];
        if (i < int(m_Recent.size())) {
            ShowColour(well, m_Recent[size_t(i)]);
        } else {
            // An empty place shows nothing and takes no click.
            well->setIcon(QIcon());
            well->setToolTip(QString());
            well->setEnabled(false);
        }
        // The mark is set again for each well, because the colours may have moved since the row
        // was last shown.
        well->setChecked(i == m_nSelectedRecent);
    }
}

// Expects m_Colour and m_Automatic to be set already, as they decide which well is marked.
// DoModal() calls it before the dialog appears.
void CDlgSelectColour::Prepare()
{
    m_Recent = LoadRecentColours(m_nRecentSet);
    // Kept so that done() can tell whether the row has changed.
    m_RecentLoaded = m_Recent;
    m_nSelectedStandard = -1;
    m_nSelectedRecent = -1;
    // At most one place is marked: the automatic button alone if that is the choice, else the
    // first matching standard well, else a matching recent one. A colour found nowhere leaves all
    // wells unmarked.
    if (!m_Automatic) {
        for (int i = 0; i < kRows * kColumns && m_nSelectedStandard < 0; ++i)
            if (kStandardColours[size_t((i % kColumns) * kRows + i / kColumns)] == m_Colour)
                m_nSelectedStandard = i;
        if (m_nSelectedStandard < 0) {
            const auto it = std::find(m_Recent.begin(), m_Recent.end(), m_Colour);
            if (it != m_Recent.end())
                m_nSelectedRecent = int(it - m_Recent.begin());
        }
    }
    for (int i = 0; i < kRows * kColumns; ++i)
        m_Standard[size_t(i)]->setChecked(i == m_nSelectedStandard);
    m_pAutomatic->setChecked(m_Automatic != 0);
    ShowRecentRow();
    m_pAutomatic->setFocus();
    // Tells done() that the recent list was really loaded and may be written back.
    m_bPrepared = true;
}

// Places the dialog under the anchor with left edges aligned, then pushes it back inside the
// bounds. In bounds of 1000 by 800 at 0, 0, an anchor of 50 by 20 at 900, 100 and a dialog of 200
// by 300 give 800, 120. Without an anchor the dialog starts below the bounds and is moved up, so
// it lands in their lower left corner.
QPoint CDlgSelectColour::AnchoredPosition(const QRect* anchor, const QSize& size, const QRect& bounds)
{
    const QRect at = anchor ? *anchor : bounds;
    int left = at.left();
    if (left < bounds.left())
        left = bounds.left();
    else if (left + size.width() > bounds.right() + 1)
        left = bounds.right() + 1 - size.width();
    int top = at.bottom() + 1;
    if (top < bounds.top())
        top = bounds.top();
    else if (top + size.height() > bounds.bottom() + 1)
        top = bounds.bottom() + 1 - size.height();
    return {left, top};
}

int CDlgSelectColour::DoModal()
{
    Prepare();
    if (m_AnchorWnd) {
        // The size must be settled first, because the position is computed from it.
        adjustSize();
        QScreen* screen = m_AnchorWnd->screen() ? m_AnchorWnd->screen() : QGuiApplication::primaryScreen();
        const QRect bounds = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // A hidden or minimized anchor has no useful place on the screen, so its rectangle is then
        // left out.
        const bool usable = m_AnchorWnd->isVisible() && !m_AnchorWnd->window()->isMinimized();
        const QRect anchor(m_AnchorWnd->mapToGlobal(QPoint(0, 0)), m_AnchorWnd->size());
        move(AnchoredPosition(usable ? &anchor : nullptr, frameGeometry().size(), bounds));
    }
    return exec() == QDialog::Accepted ? 1 : 2;
}

// The result is stored before accept() because that closes the dialog. Cancelling never comes
// here, so m_Colour and m_Automatic keep their values.
void CDlgSelectColour::Choose(Colour colour, bool automatic)
{
    m_Colour = colour;
    m_Automatic = automatic ? 1 : 0;
    accept();
}

void CDlgSelectColour::OnCustomColour()
{
    QColorDialog dialog(QColor(Qt::white), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new colour joins the custom row; the dialog stays open so that it
    // can be picked from there.
    if (AddRecentColour(m_Recent, ToColorRef(dialog.currentColor())))
        m_nSelectedRecent = -1;
    ShowRecentRow();
}

// Both accept() and reject() end up here, which makes it the one place to save custom colours.
void CDlgSelectColour::done(int result)
{
    // Written back on every close, cancelled or not (a row left as it was
    // is not written again).
    if (m_bPrepared && m_Recent != m_RecentLoaded)
        SaveRecentColours(m_nRecentSet, m_Recent);
    QDialog::done(result);
}

// On input, colour and automatic give the current choice to mark; they are changed only when the
// user picks something. The anchor serves both as the dialog's parent and as the place to open
// under.
bool SelectColour(QWidget* anchor, int titleId, int recentSet, Colour automaticColour, Colour& colour, bool& automatic)
{
    CDlgSelectColour dialog(anchor, titleId, recentSet, automaticColour);
    dialog.m_AnchorWnd = anchor;
    dialog.m_Colour = colour;
    dialog.m_Automatic = automatic ? 1 : 0;
    if (dialog.DoModal() != 1)
        return false;
    colour = dialog.m_Colour;
    automatic = dialog.m_Automatic != 0;
    return true;
}
