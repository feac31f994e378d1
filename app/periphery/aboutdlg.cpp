#include "app/periphery/aboutdlg.h"

#include "app/periphery/pictures.h"
#include "app/periphery/systeminfo.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/drawfunctions.h"
#include "ui/controls/ownerbuttons.h"
#include "ui/controls/uitexts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace qrv::periphery {

namespace {

QString Text(int id, const char* english) { return ui::ResourceText(id, english); }

// A credit line taken apart: code, height multiple, colour and text.
struct CreditLine {
    // Stays null for an empty line; "Z" and "Y" lines carry numbers, "B" is a blank row.
    QChar code;
    int multiple = 1;
    QColor colour = Qt::black;
    QString text;
};

// Splits only at the first four commas after the code letter. "Y2,0,0,128,Parts, Tools" gives
// multiple 2, the colour (0, 0, 128) and the text "Parts, Tools", with its own comma kept. Lines
// without a known code come back whole, in black and at single height.
CreditLine ParseCreditLine(const QString& line)
{
    CreditLine c;
    if (line.isEmpty())
        return c;
    c.code = line.at(0);
    if (c.code != QLatin1Char('Z') && c.code != QLatin1Char('Y')) {
        if (c.code != QLatin1Char('B'))
            c.text = line;  // no code: the line as it stands
        return c;
    }
    // Four numbers, then the text (which may hold commas of its own).
    int at = 1;
    int numbers[4] = {1, 0, 0, 0};
    for (int n = 0; n < 4; ++n) {
        // With fewer than four commas the result keeps its defaults and has no text, so the line
        // shows as a blank row of single height.
        const int comma = line.indexOf(QLatin1Char(','), at);
        if (comma < 0)
            return c;
        // Text that is no number reads as 0; a multiple of 0 is later taken by LineHeight as
        // single height.
        numbers[n] = line.mid(at, comma - at).trimmed().toInt();
        at = comma + 1;
    }
    c.multiple = numbers[0];
    // QColor accepts only 0 to 255 for each part; anything beyond would make the colour invalid.
    c.colour = QColor(std::clamp(numbers[1], 0, 255), std::clamp(numbers[2], 0, 255), std::clamp(numbers[3], 0, 255));
    c.text = line.mid(at);
    return c;
}

// Draws and measures the rows. The text comes from the item's user role and the height from the
// list's own m_Lines, so item rows and m_Lines must stay in the same order.
class CreditsDelegate : public QStyledItemDelegate {
public:
    explicit CreditsDelegate(CCreditsListBox* list) : QStyledItemDelegate(list), m_pList(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return {m_pList->viewport()->width(), m_pList->LineHeight(index.row())};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CreditLine line = ParseCreditLine(index.data(Qt::UserRole).toString());
        const QRect r = option.rect;
        // Filled before the test for text, so that blank rows get the same face colour as the
        // others.
        p->fillRect(r, m_pList->palette().color(QPalette::Button));
        if (line.text.isEmpty())
            return;
        p->save();
        p->setFont(m_pList->font());
        // "Y" lines are centred; "Z" lines and lines without a code start at the left.
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine |
                          (line.code == QLatin1Char('Y') ? Qt::AlignHCenter : Qt::AlignLeft);
        const QRect text = r.adjusted(4, 0, -4, 0);
        if (line.code == QLatin1Char('Y')) {
            // Engraved: white one pixel down and to the right, the colour on top.
            p->setPen(Qt::white);
            p->drawText(text.translated(1, 1), flags, line.text);
        }
        p->setPen(line.colour);
        p->drawText(text, flags, line.text);
        p->restore();
    }

private:
    CCreditsListBox* m_pList;
};

}  // namespace

// --- CAnimationButton --------------------------------------------------------

CAnimationButton::CAnimationButton(QWidget* parent) : QAbstractButton(parent), m_Strip(FlagAnimationStrip())
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

QSize CAnimationButton::sizeHint() const { return {kFlagFrameWidth, kFlagFrameHeight}; }

void CAnimationButton::SetFrame(int frame)
{
    // Keeps the source rectangle in paintEvent inside the strip, whatever number the caller
    // passes.
    m_nFrame = std::clamp(frame, 0, kFlagFrames - 1);
    repaint();
}

void CAnimationButton::paintEvent(QPaintEvent*)
{
    // The frame over the button face, drawn off screen and copied in one go.
    QImage buffer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // The buffer is sized in device pixels; with the ratio set before painting starts, drawing
    // goes on in widget coordinates. At ratio 2 a widget 40 wide gets a buffer of 80 pixels.
    buffer.setDevicePixelRatio(devicePixelRatioF());
    buffer.fill(palette().color(QPalette::Button));
    {
        // The inner block ends this painter before the buffer is drawn onto the widget.
        QPainter p(&buffer);
        // The frames lie side by side in the strip, so frame 3 starts three frame widths from the
        // left.
        p.drawImage(QPoint(0, 0), m_Strip,
                    QRect(m_nFrame * kFlagFrameWidth, 0, kFlagFrameWidth, kFlagFrameHeight));
    }
    QPainter(this).drawImage(QPoint(0, 0), buffer);
}

// --- CStripButton -------------------------------------------------------------

CStripButton::CStripButton(QWidget* parent) : QWidget(parent)
{
    // Lets what the dialog paints beneath this child show through. The width is fixed while the
    // height follows the dialog.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// --- CCreditsListBox ------------------------------------------------------------

CCreditsListBox::CCreditsListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new CreditsDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows differ in height through their multiples, so the view has to ask for each one.
    setUniformItemSizes(false);
    QPalette face = palette();
    // The area below the last row takes the Base colour; it is set to the button face the delegate
    // fills rows with, so no edge shows.
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    setPalette(face);
}

void CCreditsListBox::AddLine(const QString& line)
{
    // Stored before the item is created, because creating it inserts the row and the view may then
    // ask LineHeight for that row.
    m_Lines.append(line);
    auto* item = new QListWidgetItem(this);
    item->setData(Qt::UserRole, line);
    // The item has no display text, so a screen reader is given the bare credit without its code
    // and numbers.
    item->setData(Qt::AccessibleTextRole, ParseCreditLine(line).text);
    item->setFlags(Qt::ItemIsEnabled);
}

// Computed at the first call and kept, with 0 meaning not yet known, so a font set afterwards does
// not change the row height. The result is 1.2 times the pixel size but at least 15: a 12 pixel
// font gives 14 and so 15, a 20 pixel font gives 24.
int CCreditsListBox::BaseItemHeight() const
{
    if (m_nBaseHeight == 0) {
        const int pixels = std::abs(QFontInfo(font()).pixelSize());
        m_nBaseHeight = std::max(15, int(std::lround(pixels * 1.2)));
    }
    return m_nBaseHeight;
}

int CCreditsListBox::LineHeight(int row) const
{
    const int base = BaseItemHeight();
    if (row < 0 || row >= m_Lines.size())
        return base;
    const CreditLine line = ParseCreditLine(m_Lines.at(row));
    const bool coded = line.code == QLatin1Char('Z') || line.code == QLatin1Char('Y');
    // With a base of 15, a "Z3" line is 45 high. Uncoded lines, and multiples of 0 or less, take
    // the base height.
    return coded && line.multiple > 0 ? base * line.multiple : base;
}

// The "*" entries are string numbers that the dialog's constructor replaces with headings; the
// list itself does not know that form and would show them as they stand.
std::vector<std::string> DefaultCreditLines()
{
    return {
        "*51936",
        "Y1,0,0,128,Ada Lindqvist",
        "Y1,0,0,128,Marek Okafor",
        "Y1,0,0,128,Ines Albrecht",
        "Y1,0,0,128,Tomasz Weller",
        "Y1,0,0,128,Sunita Rao",
        "Y1,0,0,128,Henrik Dahl",
        "Y1,0,0,128,Lea Moreau (French translation)",
        "Y1,0,0,128,Chen Wei (Chinese translation)",
        "B",
        "*51937",
        "B",
        "*51938",
        "Y1,64,64,64,Paolo Ferrante (Italian translation)",
        "Y1,64,64,64,Lucia Ortega (Spanish translation)",
        "Y1,64,64,64,Karl Reinhold",
        "Y1,64,64,64,Brightline Coatings Ltd",
        "Y1,64,64,64,Nordic Powder Systems",
        "Y1,64,64,64,Thermal Process Lab",
        "B",
    };
}

// --- CAboutDlg -------------------------------------------------------------------

CAboutDlg::CAboutDlg(CAboutInfo info, QWidget* parent) : QDialog(parent), m_Info(std::move(info))
{
    auto* strip = new CStripButton(this);
    m_pAnimation = new CAnimationButton(this);
    // Read from m_Info, as here and below, because the info parameter has already been moved into
    // it.
    m_pTitle = new CTransparentStatic(m_Info.titleWithLevel, this);
    auto* versionLabel = new QLabel(Text(51931, "Version:"), this);
    m_pVersion = new QLabel(this);
    m_pVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pCopyright = new QLabel(this);
    auto* warning1 = new QLabel(Text(51932, "This program is protected by copyright law and international treaties."), this);
    auto* warning2 = new QLabel(
        Text(51933, "Copying or passing on this program or any part of it without permission is prohibited."), this);
    auto* ok = new QPushButton(QDialogButtonBox::tr("OK"), this);
    ok->setDefault(true);
    m_pSystemInfo = new QPushButton(Text(51934, "&System Info..."), this);
    m_pTechSupport = new QPushButton(Text(51935, "&Tech Support.."), this);
    m_pMoreLess = new ui::CMoreLessButton(this);
    m_pCredits = new CCreditsListBox(this);
    m_pListBottom = new QWidget(this);
    // A one pixel line directly below the list in the layout; OnMoreLess hands it to ExpandDialog
    // together with the list.
    m_pListBottom->setFixedHeight(1);

    // 1. The technical support button is not offered.
    m_pTechSupport->hide();
    // 2. The title names the product with the user level.
    setWindowTitle(Text(51930, "About %s").replace(QLatin1String("%s"), m_Info.titleWithLevel));

    // 4. A bold title of 25 pixels; a light font of 12 pixels for the warning
    // lines and the buttons.
    QFont bold = font();
    bold.setPixelSize(25);
    bold.setWeight(QFont::Bold);
    m_pTitle->setFont(bold);
    QFont light = font();
    light.setPixelSize(12);
    light.setWeight(QFont::Light);
    for (QWidget* w : std::initializer_list<QWidget*>{warning1, warning2, m_pTechSupport, m_pSystemInfo, ok, m_pMoreLess})
        w->setFont(light);

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(8);
    facts->addWidget(m_pTitle, 0, 0, 1, 2);
    facts->addWidget(versionLabel, 1, 0);
    facts->addWidget(m_pVersion, 1, 1);
    facts->addWidget(m_pCopyright, 2, 0, 1, 2);
    facts->setColumnStretch(1, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_pAnimation, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(facts, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(m_pSystemInfo);
    buttons->addWidget(m_pTechSupport);
    buttons->addStretch(1);
    buttons->addWidget(m_pMoreLess);
    top->addSpacing(12);
    top->addLayout(buttons);
    auto* body = new QVBoxLayout;
    body->addLayout(top);
    body->addWidget(warning1);
    body->addWidget(warning2);
    body->addSpacing(4);
    // The only stretching entry of the body, so extra height goes to the credits.
    body->addWidget(m_pCredits, 1);
    body->addWidget(m_pListBottom);
    auto* outer = new QHBoxLayout(this);
    // No margin at the left, top and bottom lets the strip reach the dialog's edges; the inner
    // layout brings its own margins for the rest.
    outer->setContentsMargins(0, 0, 11, 0);
    outer->addWidget(strip);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(4, 11, 0, 6);
    inner->addLayout(body);
    outer->addLayout(inner, 1);

    // 6. The acknowledgements: "*" and a number is that string as a heading.
    for (const std::string& line : m_Info.credits) {
        if (!line.empty() && line[0] == '*') {
            const int id = std::atoi(line.c_str() + 1);
            const char* english = id == 51936 ? "Additional Software Development by "
                                  : id == 51937 ? "Built with Qt, libcurl, libpng, zlib and QScintilla"
                                  : id == 51938 ? "Additional Technical Input by"
                                                : "";
            // "*51936" becomes a black heading at the left, of single height. The commas in the
            // text of 51937 survive, since the parser stops splitting after the fourth number.
            m_pCredits->AddLine(QStringLiteral("Z1,0,0,0,") + Text(id, english));
        } else {
            m_pCredits->AddLine(QString::fromStdString(line));
        }
    }
    // 7. The version and copyright texts.
    m_pVersion->setText(m_Info.version);
    m_pCopyright->setText(m_Info.copyright);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pSystemInfo, &QPushButton::clicked, this, &CAboutDlg::OnSystemInfo);
    connect(m_pMoreLess, &QPushButton::clicked, this, &CAboutDlg::OnMoreLess);
    connect(&m_Timer, &QTimer::timeout, this, &CAboutDlg::OnTimer);

    // Wide enough for the acknowledgements, tall enough for a good part of them.
    const QFontMetrics fm(font());
    // The width is the larger of the layout's wish and 62 letters "x"; the height adds eight base
    // rows, 120 pixels at a base of 15.
    resize(std::max(sizeHint().width(), fm.horizontalAdvance(QLatin1Char('x')) * 62),
           sizeHint().height() + m_pCredits->BaseItemHeight() * 8);
    // Places the widgets now instead of at the next layout event, so that the folding below works
    // on current geometry.
    layout()->activate();

    // 5. Set to expanded, then folded twice: it ends unfolded, the list shown.
    m_pMoreLess->setCheckable(true);
    m_pMoreLess->setChecked(true);
    OnMoreLess();
    OnMoreLess();

    // 3. The animation, a frame every 100 ms.
    m_Timer.start(100);
}

bool CAboutDlg::IsExpanded() const { return m_pMoreLess->isChecked(); }

// Serves the button and the constructor alike. ExpandDialog reports the new state, and the
// button's look and the dialog's height follow from that result.
void CAboutDlg::OnMoreLess()
{
    const bool expanded = ExpandDialog(this, m_pCredits, m_pListBottom, m_pMoreLess);
    m_pMoreLess->SetCollapsed(!expanded);
    // The layout forgets the folded list at once, so the box can end at its top.
    layout()->invalidate();
    layout()->activate();
    // Only folding shrinks the dialog here; the width stays as the user left it.
    if (!expanded)
        resize(width(), minimumSizeHint().height());
}

void CAboutDlg::OnSystemInfo()
{
    // A supplied function takes the place of the built-in sheet; without one the sheet runs
    // modally over this dialog.
    if (m_Info.showSystemInfo) {
        m_Info.showSystemInfo(this);
        return;
    }
    CHelpSystem sheet(m_Info.programFolder, this);
    sheet.exec();
}

// Plays the strip once and leaves the last frame standing. The timer stops in the same tick that
// reaches that frame: from frame 0, ten frames would take nine ticks, about 0.9 seconds. If the
// last frame is already showing, the first tick just stops the timer.
void CAboutDlg::OnTimer()
{
    if (m_pAnimation->Frame() < kFlagFrames - 1) {
        m_pAnimation->SetFrame(m_pAnimation->Frame() + 1);
        if (m_pAnimation->Frame() < kFlagFrames - 1)
            return;
    }
    m_Timer.stop();
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Given the full rectangle and not just the exposed part, so that the gradient is laid out
    // over the whole dialog at every repaint.
    PaintGradientBackground(p, rect());
}

}  // namespace qrv::periphery
