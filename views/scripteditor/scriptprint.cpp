/*
 * Lays out and prints the script's lines as numbered pages with a header, a footer and, if asked
 * for, syntax colours. The page range starts provisional, and OnBeginPrinting replaces its upper
 * end once the layout has counted the pages. OnPrint then draws the single page named by
 * currentPage. Both go through layout, which selects the font and refills the line height, print
 * area and page starts that the drawing relies on. No state passes from one printed page to the
 * next, so pages can be drawn in any order.
 */
#include "views/scripteditor/scriptprint.h"

#include "platform/gdi/dc.h"
#include "views/scripteditor/scriptsyntax.h"

#include <algorithm>

namespace qrv::scripteditor {

namespace {

// Converts through whole hundredths of a millimetre and truncates twice, so results fall slightly
// short: 1440 twips give 2535 and then 598 pixels at 600 dpi. The second product is widened to
// keep it from overflowing.
int twipsToDevice(int twips, int dpi)
{
    const int hundredthsMm = twips * 1000 / 568;
    return int((long long)hundredthsMm * dpi / 2540);
}

// The text of bytes [from, to) of a line with tabs expanded from `column`.
QString expandTabs(const std::string& line, size_t from, size_t to, int& column, int tabSize)
{
    // The caller passes the same column for each piece of a line, so tab stops count from the
    // line's start and not from the piece's. With a tab size of 4, a tab at column 6 becomes 2
    // spaces. The tab size must not be 0.
    QString out;
    const QString text = QString::fromUtf8(line.data() + from, qsizetype(to - from));
    for (const QChar c : text) {
        if (c == QLatin1Char('\t')) {
            const int spaces = tabSize - column % tabSize;
            out += QString(spaces, QLatin1Char(' '));
            column += spaces;
        } else {
            out += c;
            ++column;
        }
    }
    return out;
}

}  // namespace

Rect ScriptPrintArea(const Rect& page, const Rect& m, int dpiX, int dpiY, int lineHeight, bool header, bool footer)
{
    Rect r{std::min(page.left, page.right), std::min(page.top, page.bottom), std::max(page.left, page.right),
           std::max(page.top, page.bottom)};
    r.left += twipsToDevice(m.left, dpiX);
    r.top += twipsToDevice(m.top, dpiY);
    r.right -= twipsToDevice(m.right, dpiX);
    r.bottom -= twipsToDevice(m.bottom, dpiY);
    // A band is one line of text plus a half-line gap, so a line height of 40 takes 60 off the
    // area.
    const int band = lineHeight + lineHeight / 2;
    if (header)
        r.top += band;
    if (footer)
        r.bottom -= band;
    return r;
}

bool CScriptPrintable::OnPreparePrinting(qrv::print::CPrintInfo& info)
{
    info.minPage = 1;
    info.maxPage = 0xFFFF;
    return true;
}

void CScriptPrintable::layout(qrv::gdi::DC& dc)
{
    dc.SelectFont(dc.PointFont(m_Options.tenths, m_Options.face));
    m_nLineHeight = std::max(1, dc.GetTextExtent(QStringLiteral("X")).cy);
    const Rect page{0, 0, dc.Device().printable.cx, dc.Device().printable.cy};
    m_Area = ScriptPrintArea(page, m_Options.marginsTwips, dc.Device().dpiX, dc.Device().dpiY, m_nLineHeight, true,
                             true);
    // Entry n holds the index of the first line on page n + 1. Starting with one entry means that
    // a script without lines still has one page.
    m_PageStarts.assign(1, 0);
    int y = m_Area.top;
    for (int i = 0; i < int(m_Options.lines.size()); ++i) {
        if (y + m_nLineHeight > m_Area.bottom && y > m_Area.top) {
            m_PageStarts.push_back(i);
            y = m_Area.top;
        }
        y += m_nLineHeight;
    }
}

void CScriptPrintable::OnBeginPrinting(qrv::gdi::DC& dc, qrv::print::CPrintInfo& info)
{
    layout(dc);
    info.maxPage = int(m_PageStarts.size());
}

void CScriptPrintable::OnPrint(qrv::gdi::DC& dc, qrv::print::CPrintInfo& info)
{
    layout(dc);
    const int page = info.currentPage;
    const int pages = int(m_PageStarts.size());
    if (page < 1 || page > pages)
        return;
    const int h = m_nLineHeight;
    dc.SetBkMode(qrv::gdi::BkMode::Transparent);
    dc.SetTextColor(qrv::rgb(0, 0, 0));
    // Header above the print area.
    Rect headerBand{m_Area.left, m_Area.top - (h + h / 2), m_Area.right, m_Area.top - h / 2};
    dc.DrawText(m_Options.header, headerBand, qrv::gdi::DT::Center | qrv::gdi::DT::Top | qrv::gdi::DT::SingleLine |
                                                  qrv::gdi::DT::NoPrefix);
    // Lines of the page, each carrying the colouring state of the lines before.
    const int first = m_PageStarts[size_t(page - 1)];
    const int last = page < pages ? m_PageStarts[size_t(page)] : int(m_Options.lines.size());
    int state = 0;
    std::vector<ColourBlock> blocks;
    // A line's colouring depends on the state left by the lines before it, so earlier pages are
    // parsed again without collecting blocks.
    if (m_Options.colours)
        for (int i = 0; i < first; ++i)
            state = ParseLine(state, m_Options.lines[size_t(i)], nullptr);
    int y = m_Area.top;
    for (int i = first; i < last; ++i) {
        const std::string& line = m_Options.lines[size_t(i)];
        blocks.clear();
        if (m_Options.colours)
            state = ParseLine(state, line, &blocks);
        // Without blocks nothing of the line would be drawn, so one block covers it all.
        if (blocks.empty())
            blocks.push_back({0, kColourNormalText});
        int x = m_Area.left;
        int column = 0;
        for (size_t b = 0; b < blocks.size(); ++b) {
            const size_t from = size_t(std::clamp(blocks[b].pos, 0, int(line.size())));
            const size_t to = b + 1 < blocks.size() ? size_t(std::clamp(blocks[b + 1].pos, 0, int(line.size())))
                                                    : line.size();
            if (to <= from)
                continue;
            const QString text = expandTabs(line, from, to, column, std::max(1, m_Options.tabSize));
            const int index = blocks[b].colour;
            Colour colour = qrv::rgb(0, 0, 0);
            if (m_Options.colours && index >= 0 && size_t(index) < m_Options.palette.size())
                colour = m_Options.palette[size_t(index)];
            dc.SetTextColor(colour);
            dc.TextOut(x, y, text);
            x += dc.GetTextExtent(text).cx;
        }
        y += h;
    }
    // Footer below the print area: the page at the right, the copyright at the left.
    dc.SetTextColor(qrv::rgb(0, 0, 0));
    Rect footerBand{m_Area.left, m_Area.bottom, m_Area.right, m_Area.bottom + h + h / 2};
    QString footer = m_Options.footerFormat;
    // The first %d becomes the page and the next one the page count: "%d / %d" on page 2 of 5
    // gives "2 / 5".
    const qsizetype a = footer.indexOf(QLatin1String("%d"));
    if (a >= 0)
        footer.replace(a, 2, QString::number(page));
    const qsizetype b = footer.indexOf(QLatin1String("%d"));
    if (b >= 0)
        footer.replace(b, 2, QString::number(pages));
    const unsigned flags = qrv::gdi::DT::Bottom | qrv::gdi::DT::SingleLine | qrv::gdi::DT::NoPrefix;
    if (!footer.isEmpty()) {
        Rect r = footerBand;
        dc.DrawText(footer, r, flags | qrv::gdi::DT::Right);
    }
    Rect r = footerBand;
    dc.DrawText(m_Options.copyright, r, flags | qrv::gdi::DT::Left);
}

}  // namespace qrv::scripteditor
