// Printing of the script editor's and the output window's text: the print
// area is the page less the print margins of the view's settings, less one
// and a half lines for the header (script file and document title) and the
// footer ("Page n/m" at the right, the copyright at the left); lines that
// would cross the bottom start a new page. The editor's lines keep their
// syntax colours.
#pragma once

#include "platform/base/types.h"
#include "views/print/printjob.h"

#include <QString>

#include <string>
#include <vector>

namespace qrv::scripteditor {

// The print area of a page: `page` (device units) less the margins (twips,
// each converted as twips x 1000 / 568 to hundredths of a millimetre, then
// to device units), less h + h / 2 at the top for a header and at the bottom
// for a footer.
Rect ScriptPrintArea(const Rect& page, const Rect& marginsTwips, int dpiX, int dpiY, int lineHeight, bool header,
                     bool footer);

class CScriptPrintable : public qrv::print::IPrintable {
public:
    struct Options {
        std::vector<std::string> lines;  // UTF-8, without line ends
        QString header;
        QString footerFormat;  // "Page %d/%d"
        QString copyright;
        QString face;
        int tenths = 100;
        int tabSize = 4;
        bool colours = false;  // VBScript colouring
        std::vector<Colour> palette;  // by colour index, when colours is set
        Rect marginsTwips;
    };
    explicit CScriptPrintable(Options options) : m_Options(std::move(options)) {}

    bool OnPreparePrinting(qrv::print::CPrintInfo& info) override;
    void OnBeginPrinting(qrv::gdi::DC& dc, qrv::print::CPrintInfo& info) override;
    void OnPrint(qrv::gdi::DC& dc, qrv::print::CPrintInfo& info) override;
    void OnEndPrinting(qrv::gdi::DC& dc, qrv::print::CPrintInfo& info) override {}

    // The first line of each page, after OnBeginPrinting.
    const std::vector<int>& PageStarts() const { return m_PageStarts; }
    const Rect& PrintArea() const { return m_Area; }

private:
    void layout(qrv::gdi::DC& dc);
    Options m_Options;
    std::vector<int> m_PageStarts;
    Rect m_Area;
    int m_nLineHeight = 1;
};

}  // namespace qrv::scripteditor
