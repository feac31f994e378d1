// The probe image: a probe layout drawn as a picture of the product with a
// marker at every probe position, scales, gridlines and edge labels. The view
// of the probe layout mode lets the user drag the markers (positions in whole
// millimetres, written into the layout at once); it prints the layout on one
// page with a table of the probes and copies it as SVG and PNG with the table
// as text. The drawing itself (CProbeImageDrawing) needs no widget: report
// printing draws a profile's layout with it too.
#pragma once

#include <algorithm>

#include "platform/base/types.h"
#include "ui/controls/view.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CProbeDocument;
class CProfileDocument;
class CPictureObject;
class CSrcDoc;
class CSubDocument;
class QLabel;
class QStatusBar;
class QSvgRenderer;
class QToolButton;

namespace qrv::gdi {
class DC;
}

// One probe as the image shows it.
struct CProbeMarker {
    int x = 0;  // millimetres from the area's top-left corner
    int y = 0;
    qrv::Rect hit;  // on the screen
    bool enabled = true;
    bool air = false;
    bool airChannel = false;
    bool humidity = false;
    bool tagged = false;
    int number = -1;  // 1, 2, 3 ... or -1 for an icon marker
    int icon = -1;    // 0 difference, 1 humidity, 2 air temperature, 3 dew point
};

// The print options of section "Probe".
struct ProbePrintOptions {
    bool backfill = false;         // "print_backfill"
    bool colours = true;           // "print_probes"
    bool disabledProbes = true;    // "print_disabled_probes"
    static ProbePrintOptions Read();
    void Write() const;
};

// The number of decimals of scale labels of an extent in a length unit.
int GetScaleDecimals(int extent, int lengthUnit);
// The spacing of scale lines over an extent with room for `labels` labels:
// extent / labels reduced below 50 by tens and raised to 10, 20, 25 or 50.
// 0 when no scale is drawn.
int ScaleStep(int extent, int labels);

class CProbeImageDrawing {
public:
    CProbeImageDrawing();
    ~CProbeImageDrawing();

    // --- What is drawn, from the layout ---------------------------------------------
    // Everything; `profile` numbers its dew-point channel. Without a layout
    // nothing is drawn.
    void Load(CProbeDocument* layout, CProfileDocument* profile);
    void Unload();
    bool IsLoaded() const { return m_bLoaded; }
    void LoadPicture(const std::string& name);
    void LoadGridlines(CProbeDocument& layout);
    void LoadArea(CProbeDocument& layout);
    void LoadOptions(CProbeDocument& layout);
    void RebuildMarkers(CProbeDocument& layout, CProfileDocument* profile);
    void UpdateMarker(CProbeDocument& layout, int probe);

    // --- Layout and mapping ----------------------------------------------------------
    // The screen layout inside `client`; false when the area is too small or
    // W or H is 0 (the picture rectangle is then the area).
    bool ComputeScreenLayout(const qrv::Rect& client, int textHeight);
    // A full printed page: the page less its header, footer, margins and the
    // table's room.
    bool ComputePageLayout(const qrv::Rect& page, const qrv::Rect& margins, int textHeight, int probes);
    // A rectangle of a report page, used unchanged.
    bool ComputeRectLayout(const qrv::Rect& rect, int textHeight);
    QPoint LengthToPoint(int x, int y) const;
    bool PointToLength(QPoint p, int& x, int& y) const;
    const qrv::Rect& Area() const { return m_area; }
    const qrv::Rect& Picture() const { return m_picture; }

    // --- Drawing ---------------------------------------------------------------------
    // Frame, picture, dimension arrows, scales and edge labels (no markers).
    void DrawBackground(qrv::gdi::DC& dc, bool paper, int h);
    void DrawMarkers(qrv::gdi::DC& dc, bool paper, bool screen);
    // The markers' hit rectangles on the screen, without drawing.
    void ComputeHitRects(qrv::gdi::DC& dc);
    // The probe table below the picture and the notes under it (paper).
    void DrawProbeTable(qrv::gdi::DC& dc, CProbeDocument& layout, int h);
    // The table as tab-separated text with CR LF line ends.
    std::string BuildProbeText(CProbeDocument& layout) const;
    // Whether probe p is listed (and drawn) on paper.
    bool IsListed(int p) const;

    std::vector<CProbeMarker>& Markers() { return m_markers; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Unit() const { return m_nUnit; }
    void SetUnit(int unit) { m_nUnit = std::clamp(unit, 0, 5); }
    ProbePrintOptions& PrintOptions() { return m_print; }
    const std::string& PictureName() const { return m_strPicture; }
    bool HasPicture() const;

private:
    bool finishLayout(int s, bool paper);
    void drawPicture(qrv::gdi::DC& dc, bool paper);
    void drawArrows(qrv::gdi::DC& dc, int h);
    void drawWidthScale(qrv::gdi::DC& dc, const qrv::Rect& band, int h);
    void drawHeightScale(qrv::gdi::DC& dc, const qrv::Rect& band, int h);
    void drawEdgeLabels(qrv::gdi::DC& dc, bool paper);
    qrv::Rect markerRect(qrv::gdi::DC& dc, const CProbeMarker& m) const;

    bool m_bLoaded = false;
    int m_nWidth = 0;   // W, mm
    int m_nHeight = 0;  // H, mm
    int m_nUnit = 0;
    bool m_bStretch = false;
    bool m_bLightly = false;
    bool m_bDisplay = false;
    int m_nFlow = 0;
    bool m_bEdgeLabels = false;
    bool m_bVGrid = false, m_bVLabelsTop = true;
    int m_nVStyle = 0;
    qrv::Colour m_vColour = 0;
    bool m_bHGrid = false, m_bHLabelsLeft = false;
    int m_nHStyle = 0;
    qrv::Colour m_hColour = 0;
    qrv::Colour m_colours[6] = {};
    std::string m_strPicture;
    std::unique_ptr<CPictureObject> m_pPicture;
    std::unique_ptr<QSvgRenderer> m_pSvg;
    QImage m_image;  // a ".jpeg" picture the picture object does not read
    std::vector<CProbeMarker> m_markers;
    std::vector<qrv::Colour> m_probeColours;
    qrv::Rect m_area;
    qrv::Rect m_picture;
    ProbePrintOptions m_print;
};

// While it lives, reading the document's probe layout marks nothing
// modified: neither the layout nor the profile that holds it (a read may
// make a missing block, which marks the documents that link the layout).
class CKeepUnmodified {
public:
    explicit CKeepUnmodified(CSrcDoc* document);
    ~CKeepUnmodified();
    CKeepUnmodified(const CKeepUnmodified&) = delete;
    CKeepUnmodified& operator=(const CKeepUnmodified&) = delete;

private:
    CSrcDoc* m_pDocument;
    bool m_bDocument = false;
    CSubDocument* m_docs[2] = {nullptr, nullptr};  // the profile, the layout
    bool m_flags[2] = {false, false};
};

// Draws the probe layout of the document into a rectangle of a printed page
// (the report's "Probe Positions" box); nothing without a layout. Never
// throws.
void DrawProbeImage(CSrcDoc* document, qrv::gdi::DC& dc, const qrv::Rect& rect);

namespace qrv::print {
class IPrintable;
}
// The one-page print of the document's probe layout.
std::unique_ptr<qrv::print::IPrintable> MakeProbeImagePrinter(CSrcDoc* document, const ProbePrintOptions& options);

class CViewProbeImage : public CView {
    Q_OBJECT

public:
    enum : int {
        ID_PRINT_OPTIONS = 32800,
        ID_EDIT_COPY = 57634,
        ID_FILE_PRINT = 57607,
        ID_FILE_PRINT_PREVIEW = 57609,
    };

    explicit CViewProbeImage(const ViewContext& context, QWidget* parent = nullptr);
    ~CViewProbeImage() override;

    void OnInitialUpdate() override;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;

    CProbeImageDrawing& Drawing() { return m_drawing; }
    // The pane texts: 2 x, 3 y, 4 the unit name.
    QString PaneText(int pane) const;
    // The widget the picture is drawn on (mouse events go there).
    QWidget* Canvas() const { return m_canvas; }
    // What the view says in place of the picture when it has no layout to
    // draw; empty while it draws one.
    QString NoteText() const;

    // Copies the picture (SVG and PNG) and the probe table as text.
    void OnCopy();
    bool OnPrintOptions();
    // Prints to the program's printer after the print dialog.
    void OnPrint();
    void OnPrintPreview();
    // Renders the view as the screen shows it.
    QImage RenderImage(const QSize& size);
    QByteArray RenderSvg(const QSize& size);

protected:
    bool OnCommand(int id, qrv::cmd::CmdMsg& msg) override;
    void changeEvent(QEvent* event) override;

private:
    friend class CProbeImageCanvas;
    void fullReload(int hint);
    void relayout();
    void refreshHits();
    void paintCanvas();
    void mousePress(QPoint p);
    void mouseMove(QPoint p);
    void mouseRelease();
    void updateStatusPanes(bool full);
    void updateNote();
    CProbeDocument* layout() const;

    CProbeImageDrawing m_drawing;
    QWidget* m_canvas;
    QLabel* m_note;
    QStatusBar* m_status;
    QLabel* m_panes[3];
    QImage m_background;  // the picture rectangle's pixels as last fully painted
    int m_nHit = -1;
    bool m_bDragging = false;
    QPoint m_lastMouse{-30000, -30000};
    QPoint m_lastDrag;
    bool m_bSending = false;
    bool m_bOptionsRead = false;
    int m_nTextHeight = 0;
};
