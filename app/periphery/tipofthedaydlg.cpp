/*
 * Shows tips one at a time from a line-based text file and remembers how far reading got. The
 * constructor builds the widgets first, then opens the stream, compares the file's time with the
 * stored one and seeks to the stored offset. GetNextTipString reads on from wherever the stream
 * stands, so the stream itself is the cursor shared by the constructor, the Next button and the
 * destructor, which stores its offset. Failures are reported in the tip area in place of a tip.
 */
#include "app/periphery/tipofthedaydlg.h"

#include "app/periphery/aboutdlg.h"
#include "app/periphery/pictures.h"
#include "platform/text/cp1252.h"
#include "settings/settings.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

namespace qrv::periphery {

namespace {

constexpr char kSection[] = "Tip";
const QColor kTipBackground(255, 255, 234);
constexpr int kPictureSide = 48;

QString Text(int id, const char* english) { return ui::ResourceText(id, english); }

// Tips files are UTF-8; an older file in code page 1252 is read as such.
QString DecodeTip(const std::string& bytes)
{
    // fromUtf8 puts U+FFFD in place of bytes it cannot decode, so that character marks a file that
    // is not UTF-8, unless the bytes EF BF BD already spell it out. A lone E9, for instance, fails
    // as UTF-8 and is read as é from code page 1252.
    const QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter) || bytes.find("\xEF\xBF\xBD") != std::string::npos)
        return utf8;
    return QString::fromStdString(cp1252ToUtf8(bytes));
}

// The framed tip: the picture in a grey band at the left, "Did you know..."
// beside it, the tip below, on the tip colour.
class CTipPanel : public QWidget {
public:
    explicit CTipPanel(QWidget* parent) : QWidget(parent), m_Bulb(LightBulbPicture(kPictureSide))
    {
        setMinimumSize(420, 190);
    }
    // The 48 pixel picture with 8 pixels on either side: 64. Painting and the constructor's layout
    // margins both use it, so the label stays clear of the band.
    int BandWidth() const { return kPictureSide + 16; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // drawRect with a one pixel pen reaches one pixel past the rectangle's width and height,
        // so the frame is shrunk by one to keep its right and bottom lines inside the widget.
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        p.fillRect(frame, kTipBackground);
        p.fillRect(QRect(frame.left(), frame.top(), BandWidth(), frame.height()), QColor(128, 128, 128));
        p.drawImage(QPoint(frame.left() + 8, frame.top() + 8), m_Bulb);
        QFont heading = font();
        heading.setBold(true);
        heading.setPointSizeF(heading.pointSizeF() * 4 / 3);
        p.setFont(heading);
        p.setPen(Qt::black);
        const QRect beside(frame.left() + BandWidth() + 12, frame.top() + 8, frame.width() - BandWidth() - 20,
                           kPictureSide);
        p.drawText(beside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Text(51984, "Did you know..."));
        p.setPen(QColor(128, 128, 128));
        p.drawRect(frame);
    }

private:
    QImage m_Bulb;
};

}  // namespace

std::string TipsFilePath(const std::string& programFolder)
{
    const std::filesystem::path folder(programFolder);
    const std::string name = Text(51987, "Tools.tip").toStdString();
    // Only a plain file name of the program folder.
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
        // The error_code overload reports a failed lookup as false instead of throwing. The
        // English name below is returned without a test; the dialog deals with a file that cannot
        // be opened.
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / name, error))
            return (folder / name).string();
    }
    return (folder / "Tools.tip").string();
}

std::string TipsTimeStampText(long long seconds)
{
    const std::time_t t = std::time_t(seconds);
    char text[64] = {};
    if (!::ctime_r(&t, text))
        return {};
    std::string stamp = text;
    // ctime_r ends its text with a line feed. The cast matters because isspace is undefined for
    // negative char values.
    while (!stamp.empty() && std::isspace(static_cast<unsigned char>(stamp.back())))
        stamp.pop_back();
    return stamp;
}

CTipOfTheDayDlg::CTipOfTheDayDlg(const std::string& tipsFile, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(51980, "Hints & Tips"));
    auto* strip = new CStripButton(this);
    auto* panel = new CTipPanel(this);
    m_pTip = new QLabel(panel);
    m_pTip->setWordWrap(true);
    m_pTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pTip->setTextFormat(Qt::PlainText);
    m_pTip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(panel->BandWidth() + 12, kPictureSide + 20, 14, 12);
    panelLayout->addWidget(m_pTip, 1);
    m_pStartUp = new QCheckBox(Text(51981, "&Show tips on startUp"), this);
    m_pNext = new QPushButton(Text(51982, "&Next  Tip"), this);
    auto* close = new QPushButton(Text(51983, "&Close"), this);
    close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pStartUp);
    buttons->addStretch(1);
    buttons->addWidget(m_pNext);
    buttons->addWidget(close);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(4, 11, 11, 11);
    body->addWidget(panel, 1);
    body->addLayout(buttons);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(strip);
    outer->addLayout(body, 1);

    connect(m_pNext, &QPushButton::clicked, this, &CTipOfTheDayDlg::OnNextTip);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // 1. The setting is read, but the check box always opens unchecked.
    m_bStartup = ReadSettingInt(kSection, "StartUp", 0) != 0;
    m_bStartup = false;
    m_pStartUp->setChecked(m_bStartup);
    // 2. The position reached last time, in the tips file.
    long position = ReadSettingInt(kSection, "FilePos", 0);
    m_pStream = tipsFile.empty() ? nullptr : std::fopen(tipsFile.c_str(), "r");
    if (!m_pStream) {
        m_strTip = Text(51985, "Tips file does not exist in the prescribed directory");
        m_pTip->setText(m_strTip);
        m_pNext->setEnabled(false);
        return;
    }
    // 3. Another file than last time is read from its first tip.
    struct stat status {};
    // When fstat fails, the stored position is used as it is. A new stamp is stored at once, while
    // the offset follows in the destructor.
    if (::fstat(fileno(m_pStream), &status) == 0) {
        const std::string stamp = TipsTimeStampText(status.st_mtime);
        if (stamp != ReadSettingString(kSection, "TimeStamp")) {
            position = 0;
            WriteSettingString(kSection, "TimeStamp", stamp);
        }
    }
    // 4. On from there.
    if (position < 0 || std::fseek(m_pStream, position, SEEK_SET) != 0) {
        m_strTip = Text(51986, "Trouble reading the tips file");
        m_pTip->setText(m_strTip);
        return;
    }
    std::string tip;
    if (GetNextTipString(tip))
        ShowTip(tip);
}

CTipOfTheDayDlg::~CTipOfTheDayDlg()
{
    if (m_pStream) {
        const long position = std::ftell(m_pStream);
        if (position >= 0)
            WriteSettingInt(kSection, "FilePos", int(position));
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
}

bool CTipOfTheDayDlg::GetNextTipString(std::string& tip)
{
    if (!m_pStream)
        return false;
    bool wrapped = false;
    std::string line;
    // With the lines "; x", "Tip A", an empty one and "Tip B", successive calls give Tip A, Tip B
    // and, after going back to the start, Tip A again.
    for (;;) {
        line.clear();
        int ch = 0;
        while ((ch = std::fgetc(m_pStream)) != EOF && ch != '\n')
            line += char(ch);
        // A last line without a line feed ends in EOF with text in hand and still counts; only the
        // next call finds EOF with nothing read.
        if (ch == EOF && line.empty()) {
            // At the end: once more from the start; a file without a single
            // tip ends the search.
            if (wrapped) {
                m_strTip = Text(51988, "The tips file holds no tips.");
                m_pTip->setText(m_strTip);
                m_pNext->setEnabled(false);
                return false;
            }
            // Set before going back, so that a second EOF in the same call ends the loop; without
            // it a file of comments alone would be read forever.
            wrapped = true;
            std::clearerr(m_pStream);
            if (std::fseek(m_pStream, 0, SEEK_SET) != 0) {
                m_strTip = Text(51986, "Trouble reading the tips file");
                m_pTip->setText(m_strTip);
                return false;
            }
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines, indented lines and comments are not tips.
        if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '\r' || line[0] == ';')
            continue;
        if (line.size() > kMaxTipLength) {
            // Cut at a character boundary.
            size_t cut = kMaxTipLength;
            // line[cut] is the first byte dropped. While it is a UTF-8 continuation byte
            // (10xxxxxx) the cut moves back, so a split character goes whole: with C3 A9 at 999
            // and 1000, the cut falls to 999.
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
            line.resize(cut);
        }
        tip = line;
        return true;
    }
}

void CTipOfTheDayDlg::ShowTip(const std::string& tip)
{
    m_strTip = DecodeTip(tip);
    m_pTip->setText(m_strTip);
}

void CTipOfTheDayDlg::OnNextTip()
{
    std::string tip;
    if (GetNextTipString(tip))
        ShowTip(tip);
}

void CTipOfTheDayDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintGradientBackground(p, rect());
}

void CTipOfTheDayDlg::accept()
{
    WriteSettingInt(kSection, "StartUp", m_pStartUp->isChecked() ? 0 : 1);
    QDialog::accept();
}

}  // namespace qrv::periphery
