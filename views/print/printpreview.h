// The print preview: the pages of a job recorded once each and shown one or
// two at a time, with page navigation, zoom, and rulers above and left of the
// page on which the print margins are dragged. Margins snap to the ruler
// unit's steps and are stored for the previewed view when let go.
#pragma once

#include "data/srcdocui.h"
#include "platform/base/types.h"
#include "platform/gdi/device.h"
#include "views/print/printjob.h"

#include <QDialog>
#include <QPicture>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QToolBar;
class CSrcDoc;

namespace qrv::print {

// A ruler unit: twips per unit, tick spacings and the smallest margin move,
// all in twips.
struct RulerUnit {
    int twipsPerUnit;
    int small, medium, large;
    int minimumMove;
    int abbreviationId;
    const char* abbreviation;
};
// Index 0 inches, 1 centimetres, 2 points, 3 picas; others give inches.
const RulerUnit& RulerUnitOf(int index);
// A dragged position snapped: + half the minimum move, down to a multiple of
// it, then kept between low and high.
int SnapRulerPosition(int twips, const RulerUnit& unit, int low, int high);

// Preview commands.
enum : int {
    ID_PREVIEW_PRINT = 36867,
    ID_PREVIEW_COPY_PAGE = 33010,
    ID_PREVIEW_ZOOM_IN = 36868,
    ID_PREVIEW_ZOOM_OUT = 36869,
    ID_PREVIEW_ONE_PAGE = 36870,
    ID_PREVIEW_TWO_PAGES = 36871,
    ID_PREVIEW_CLOSE = 36872,
    ID_PREVIEW_NEXT = 32987,
    ID_PREVIEW_PREV = 32988,
    ID_PREVIEW_PAGE_SETUP = 32883,
    ID_PREVIEW_PRINT_SETUP = 32878,
    ID_PREVIEW_SETTINGS = 32882,
    ID_PREVIEW_REPORT_FORMAT = 32985,
    ID_PREVIEW_FORMAT_SETUP = 32992,
};

class CQRVPreviewView;

class CPreviewRuler : public QWidget {
    Q_OBJECT
public:
    CPreviewRuler(CQRVPreviewView* preview, bool vertical, QWidget* parent);
    bool IsVertical() const { return m_bVertical; }
    // Recomputes scale, origin and markers from the preview.
    void SyncToPreview();
    // Reloads units and "Dynamic" on next use.
    void ForgetUnits() { m_bUnitsLoaded = false; }
    int LowMarker() const { return m_nLow; }
    int HighMarker() const { return m_nHigh; }
    int UnitIndex() const { return m_nUnit; }
    // Ruler position (pixels along the ruler) of a position in twips, and back.
    int PixelOf(int twips) const;
    int TwipsOf(int pixel) const;
    // Drag steps, as the mouse gives them (pixels along the ruler).
    bool BeginDrag(int pixel);
    void DragTo(int pixel);
    void EndDrag();
    bool IsDragging() const { return m_nDragging >= 0; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void loadUnits();
    int along(const QPoint& p) const { return m_bVertical ? p.y() : p.x(); }

    CQRVPreviewView* m_pPreview;
    bool m_bVertical;
    bool m_bUnitsLoaded = false;
    int m_nUnit = 1;
    bool m_bDynamic = false;
    int m_nExtent = 0;        // the page's extent in twips
    double m_dScale = 0;      // pixels per twip
    int m_nOrigin = 0;        // the page's edge in ruler pixels
    int m_nLow = 0, m_nHigh = 0;  // markers, twips from the page's edge
    int m_nDragging = -1;     // 0 low, 1 high
};

class CQRVPreviewView : public QWidget, public ISrcDocView {
    Q_OBJECT
public:
    using PrintableFactory = std::function<std::unique_ptr<IPrintable>()>;
    // `device` answers the measures of the printer the pages are laid out for.
    CQRVPreviewView(PrintableFactory factory, std::function<gdi::DeviceInfo()> device, const char* viewClass,
                    bool reportFormat, QWidget* parent = nullptr);
    ~CQRVPreviewView() override;

    // Records the pages again (margins, printer or document changed).
    void Rebuild();
    // Follows a document: every update hint records the pages again (once per
    // burst of hints, when the event loop next runs). Null lets it go.
    void AttachDocument(CSrcDoc* doc);
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    bool IsPrintPreview() const override { return true; }
    int PageCount() const { return int(m_pages.size()); }
    int CurrentPage() const { return m_nPage; }
    bool ShowsTwoPages() const { return m_bTwoPages; }
    int ZoomLevel() const { return m_nZoom; }
    const gdi::DeviceInfo& Device() const { return m_device; }
    const std::vector<QPicture>& Pages() const { return m_pages; }
    // The previewed view's margins (twips: left, top, right, bottom).
    Rect Margins() const { return m_margins; }
    // The page's extent in twips, and its unprintable border.
    Size PageSizeTwips() const;
    Rect PrintableAreaTwips() const;
    // The current page's rectangle in this widget's coordinates.
    QRect PageScreenRect() const;
    // Margins from the rulers' markers; stored and the pages recorded anew
    // when they changed.
    void UpdateMarginsFromRulers();
    // A dotted line across the pages while a marker is dragged (-1: none).
    void SetTrackingLine(bool vertical, int pixel);

    CPreviewRuler* HorizontalRuler() const { return m_pHRuler; }
    CPreviewRuler* VerticalRuler() const { return m_pVRuler; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    QString StatusText() const;

    // Commands: the enabled state and the action; false when not the preview's.
    bool IsCommandEnabled(int id) const;
    bool Execute(int id);
    void UpdateControls();

    // What the program does for the commands it owns.
    std::function<void()> onPrint;
    std::function<void()> onCopyPage;  // Copy to Clipboard: page 1 of the report
    std::function<void()> onClose;
    std::function<bool()> onPageSetup;
    std::function<bool()> onPrintSetup;
    std::function<void(QWidget* anchor)> onReportFormat;
    std::function<void()> onFormatSetup;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Canvas;
    void layoutCanvas();

    PrintableFactory m_factory;
    std::function<gdi::DeviceInfo()> m_deviceOf;
    std::string m_viewClass;
    bool m_bReportFormat;
    gdi::DeviceInfo m_device;
    std::vector<QPicture> m_pages;
    Rect m_margins;
    int m_nPage = 1;
    bool m_bTwoPages = false;
    int m_nZoom = 0;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pStatus = nullptr;
    std::map<int, QAction*> m_actions;
    QScrollArea* m_pScroll = nullptr;
    Canvas* m_pCanvas = nullptr;
    CPreviewRuler* m_pHRuler = nullptr;
    CPreviewRuler* m_pVRuler = nullptr;
    friend class Canvas;
    bool m_bTrackVertical = false;
    int m_nTrack = -1;
    bool m_bLayingOut = false;
    CSrcDoc* m_pDoc = nullptr;
    bool m_bRebuildPending = false;
};

// The preview settings sheet: ruler units, live update, margins per printer.
class CPrintPreviewSheet : public QDialog {
    Q_OBJECT
public:
    explicit CPrintPreviewSheet(QWidget* parent = nullptr);
    QRadioButton* UnitButton(int i) const { return m_units[size_t(i)]; }
    QCheckBox* DynamicCheck() const { return m_pDynamic; }
    QCheckBox* PerPrinterCheck() const { return m_pPerPrinter; }
    void accept() override;

private:
    std::array<QRadioButton*, 4> m_units{};
    QCheckBox* m_pDynamic = nullptr;
    QCheckBox* m_pPerPrinter = nullptr;
    int m_nStoredUnit = 1;
};
int EditPreviewSettings(QWidget* parent);

}  // namespace qrv::print
