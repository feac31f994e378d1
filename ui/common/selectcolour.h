// The program's colour picker and the button that shows a chosen colour.
//
// The Select Color dialog offers the caller's automatic (default) colour,
// a grid of 40 standard colours, a row of up to eight custom colours made
// earlier (kept per user) and "Custom Color...", which opens the desktop's
// colour dialog to make a new custom colour. A click on a colour closes the
// dialog with that colour. The colour wells are plain tool buttons.
#pragma once

#include "platform/base/types.h"

#include <QDialog>
#include <QImage>
#include <QPushButton>

#include <array>
#include <vector>

class QToolButton;

// The standard colours, column by column of the 8 x 5 grid: the well of row
// r, column c (both from 0) takes entry c * 5 + r.
extern const std::array<qrv::Colour, 40> kStandardColours;

// The custom colours made earlier, per-user section "Color-" + set number:
// "CustomColors" the count (a negative count counts as none, more than eight
// as eight), then one value per colour named by its index, the colour as
// decimal text.
constexpr int kMaxRecentColours = 8;
std::vector<qrv::Colour> LoadRecentColours(int set);
void SaveRecentColours(int set, const std::vector<qrv::Colour>& colours);
// A new custom colour: appended while fewer than eight are kept; otherwise
// every colour moves one place towards the front (the oldest is dropped) and
// the new one takes the last place. True when the oldest was dropped.
bool AddRecentColour(std::vector<qrv::Colour>& colours, qrv::Colour colour);

// A push button whose face is a colour bar (the colour buttons of the option
// pages and sheets), optionally under a picture.
class CColouredBitmapButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColouredBitmapButton(QWidget* parent = nullptr);
    // Stores the colour and redraws.
    void SetFaceColour(qrv::Colour colour);
    qrv::Colour GetColour() const { return m_FaceColour; }
    // The picture above the bar: picture resource `bitmapId`, light grey
    // (0xC0C0C0) transparent; a missing resource leaves none.
    void SetBitmap(int bitmapId);
    void SetBitmap(const QImage& image);
    // Where the colour bar lies in a button of that size (below a picture
    // `imageHeight` pixels high).
    static QRect ColourBarRect(const QSize& size, int imageHeight = 0);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qrv::Colour m_FaceColour;
    QImage m_Image;
};

class CDlgSelectColour : public QDialog {
    Q_OBJECT
public:
    // `titleId` 0 keeps the caption "Select Color"; `recentSet` names the
    // settings section of the custom colours (0 the library editors'
    // background and text colours, 1 every other caller).
    CDlgSelectColour(QWidget* parent, int titleId, int recentSet, qrv::Colour automaticColour);

    // Set before the dialog runs: the current colour, and nonzero when it is
    // the automatic one. After IDOK they hold the choice; after IDCANCEL
    // what was set.
    qrv::Colour m_Colour = 0;
    int m_Automatic = 0;
    // Where set, the dialog opens just below this control, inside the
    // screen's work area (a hidden or minimised control counts as none
    // there: the dialog goes to the work area's bottom left).
    QWidget* m_AnchorWnd = nullptr;
    // The top-left corner for a dialog of `size` below `anchor` (the anchor's
    // rectangle, or null) within `bounds`.
    static QPoint AnchoredPosition(const QRect* anchor, const QSize& size, const QRect& bounds);

    // Runs the dialog: IDOK (1) when a colour was chosen, IDCANCEL (2) when
    // it was cancelled. The custom colours are written back on every close.
    int DoModal();

    // The colours of the custom row as they stand.
    const std::vector<qrv::Colour>& RecentColours() const { return m_Recent; }
    // The well showing the current colour (-1 none): in the standard grid,
    // else in the custom row.
    int SelectedStandardWell() const { return m_nSelectedStandard; }
    int SelectedRecentWell() const { return m_nSelectedRecent; }
    QPushButton* AutomaticButton() const { return m_pAutomatic; }
    QPushButton* CustomColourButton() const { return m_pCustom; }
    QToolButton* StandardWell(int row, int column) const;
    QToolButton* RecentWell(int index) const;

    void done(int result) override;

private:
    void Prepare();
    void ShowRecentRow();
    void Choose(qrv::Colour colour, bool automatic);
    void OnCustomColour();

    int m_nRecentSet;
    qrv::Colour m_AutomaticColour;
    QPushButton* m_pAutomatic = nullptr;
    QPushButton* m_pCustom = nullptr;
    std::array<QToolButton*, 40> m_Standard{};
    std::array<QToolButton*, kMaxRecentColours> m_RecentWells{};
    std::vector<qrv::Colour> m_Recent;
    std::vector<qrv::Colour> m_RecentLoaded;
    int m_nSelectedStandard = -1;
    int m_nSelectedRecent = -1;
    bool m_bPrepared = false;
};

// The way every colour of the program is chosen: the Select Color dialog
// below `anchor` (also its parent; may be null), captioned by `titleId`,
// with the custom colours of `recentSet` and `automaticColour` behind its
// Automatic button. `automatic` says on entry whether the current colour is
// the automatic one. True when a colour was chosen: `colour` and
// `automatic` then hold it.
bool SelectColour(QWidget* anchor, int titleId, int recentSet, qrv::Colour automaticColour, qrv::Colour& colour,
                  bool& automatic);
