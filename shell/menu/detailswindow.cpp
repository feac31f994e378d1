/*
 * Shows a profile's data and graph pictures in a read-only dialog. DetailsOf first copies what is
 * needed out of the reader into a ProfileDetails, from which the CDetailsWindow constructor builds
 * its fields, so the reader can be released before the window opens. The pictures go into a
 * CGraphImageView and their labels into a tab bar in the same order; a tab's index is therefore
 * the picture's index, and selecting a tab shows that picture.
 */
#include "shell/menu/detailswindow.h"

#include "platform/text/oledate.h"
#include "shell/client/readerclient.h"
#include "shell/menu/flattabbar.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace qrv::shell {

namespace {

// The picture of an image attribute, when the reader gave a non-null bitmap.
std::optional<com::Bitmap> pictureOf(IZLM_DataFile& reader, ZLM_ProfileAttributeType type)
{
    com::Variant v;
    reader.get_varProfileAttribute(type, &v);
    const int32_t* handle = v.asI4();
    if (!handle || *handle == 0)
        return std::nullopt;
    // Wrapped before the bitmap is fetched, so that both returns below pass through the wrapper's
    // destructor.
    com::BitmapHandle owned(*handle);
    com::Bitmap bitmap;
    if (!com::GetBitmapOfHandle(owned.get(), bitmap) || bitmap.empty())
        return std::nullopt;
    return bitmap;
}

}  // namespace

ProfileDetails DetailsOf(IZLM_DataFile& reader)
{
    ProfileDetails d;
    std::string text, batch;
    if (AttributeText(reader, ZLM_OPERATOR_NAME, text))
        d.operatorName = text;
    if (AttributeText(reader, ZLM_USER_NOTES, text))
        d.notes = text;
    if (AttributeText(reader, ZLM_LOGGER_SERIAL_ID, text) && AttributeText(reader, ZLM_LOGGER_BATCH_ID, batch))
        d.serialAndBatch = text + "-" + batch;
    double date = 0;
    if (AttributeDate(reader, ZLM_START_RUN_DATE_TIME, date))
        d.startRun = date;
    if (AttributeDate(reader, ZLM_DOWNLOAD_DATE_TIME, date))
        d.downloaded = date;
    // "Time" only after "2D", "Cure" only after "Time", "3D" only after "Cure".
    static const std::pair<ZLM_ProfileAttributeType, const char*> kPictures[] = {
        {ZLM_2D_GRAPH_IMAGE, "2D"},
        {ZLM_TIME_ABOVE_GRAPH_IMAGE, "Time"},
        {ZLM_GRAPH_CURE_GRAPH_IMAGE, "Cure"},
        {ZLM_3D_GRAPH_IMAGE, "3D"},
    };
    for (const auto& [type, label] : kPictures) {
        auto picture = pictureOf(reader, type);
        // Stops at the first gap instead of skipping it: with "2D" present and "Time" missing,
        // "Cure" and "3D" are not even asked for. This keeps "Time" at index 1 whenever there is
        // more than one picture, which the tab tooltip relies on.
        if (!picture)
            break;
        d.pictures.push_back({label, std::move(*picture)});
    }
    com::BStr paint;
    reader.strGetLinkedFileName(ZLM_LINK_PAINT_TYPE, ZLM_FORMAT_LOGICAL, &paint);
    // Set even when the reader gives no name, then to an empty text, unlike the fields above,
    // which stay unset.
    d.paintType = std::string(com::bstrText(paint));
    return d;
}

}  // namespace qrv::shell

// The first image fixes the size of the widget for good; later images do not change it.
void CGraphImageView::AddImage(const QImage& image)
{
    if (m_images.empty()) {
        m_size = image.size();
        setFixedSize(m_size);
    }
    m_images.push_back(image);
    update();
}

bool CGraphImageView::ShowImage(int index)
{
    // An index out of range leaves the current picture on show.
    if (index < 0 || index >= int(m_images.size()))
        return false;
    m_current = index;
    update();
    return true;
}

void CGraphImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // The check covers a viewer without images, which paints just the background. Drawing is
    // limited to the size of the first image, so a larger one is cut off at the right and bottom.
    if (m_current < int(m_images.size()))
        p.drawImage(QPoint(0, 0), m_images[size_t(m_current)], QRect(QPoint(0, 0), m_size));
}

namespace {

QImage imageOf(const qrv::com::Bitmap& b)
{
    QImage image(b.width, b.height, QImage::Format_RGB32);
    // Copies row by row, because QImage decides where each of its lines starts. The source rows
    // follow each other without gaps: at a width of 100, row 2 starts at pixel 200. The image then
    // owns its pixels and does not depend on the bitmap.
    for (int y = 0; y < b.height; ++y)
        std::copy_n(b.pixels.data() + size_t(y) * size_t(b.width), b.width, reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}

}  // namespace

// Expects a valid OLE date; the constructor checks that with isValidOleDate before calling. The
// format follows the default QLocale.
QString CDetailsWindow::DateText(double oleDate)
{
    const qrv::CivilTime t = qrv::fromOleDate(oleDate);
    const QDateTime dt(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    return QLocale().toString(dt, QLocale::ShortFormat);
}

CDetailsWindow::CDetailsWindow(const qrv::shell::ProfileDetails& d, TextSource texts, QWidget* parent)
    : QDialog(parent)
{
    // Falls back to the English text when there is no text source or it returns an empty string.
    auto text = [&](int id, const char* english) {
        QString t = texts ? texts(id) : QString();
        return t.isEmpty() ? QString::fromUtf8(english) : t;
    };
    setWindowTitle(text(51900, "Details"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // `id` is the number under which field() finds the edit, while `textId` selects the label's
    // wording. A missing value still gets its row, with an empty edit.
    auto addField = [&](int id, int textId, const char* english, const std::optional<std::string>& value) {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setMinimumWidth(320);
        if (value) {
            edit->setText(QString::fromStdString(*value));
            // setText leaves the cursor at the end, which would show the tail of a long value.
            // Moving it to the start shows the beginning, and the tooltip holds the whole text.
            edit->setCursorPosition(0);
            edit->setToolTip(edit->text());
        }
        auto* label = new QLabel(text(textId, english), this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        m_fields.emplace_back(id, edit);
    };
    auto dateOf = [](const std::optional<double>& date) -> std::optional<std::string> {
        // A date outside the valid range is treated like a missing one, so its field stays empty.
        if (!date || !qrv::isValidOleDate(*date))
            return std::nullopt;
        return DateText(*date).toStdString();
    };
    // The doubled ampersand shows as a single one: in a label with a buddy, a single one would
    // mark a shortcut key.
    addField(202, 51901, "Serial && Batch number:", d.serialAndBatch);
    addField(207, 51902, "Paint Type:", d.paintType);
    addField(201, 51903, "Operator:", d.operatorName);
    addField(203, 51904, "Downloaded:", dateOf(d.downloaded));
    addField(204, 51905, "Time of Run:", dateOf(d.startRun));
    m_notes = new QPlainTextEdit(this);
    m_notes->setReadOnly(true);
    // Room for four lines of text plus 10 pixels: with a line spacing of 15 that makes 70.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 4 + 10);
    if (d.notes)
        m_notes->setPlainText(QString::fromStdString(*d.notes));
    auto* notesLabel = new QLabel(text(51906, "Notes:"), this);
    notesLabel->setBuddy(m_notes);
    form->addRow(notesLabel, m_notes);
    layout->addLayout(form);

    // Without pictures neither the viewer nor the tab bar is created, and the dialog holds only
    // the fields and the button.
    if (!d.pictures.empty()) {
        // The picture, and directly below it the tab bar, 15 pixels high
        // and 30 pixels wider than the picture.
        auto* pictureBox = new QWidget(this);
        auto* pictureLayout = new QVBoxLayout(pictureBox);
        pictureLayout->setContentsMargins(0, 0, 0, 0);
        pictureLayout->setSpacing(0);
        m_viewer = new CGraphImageView(pictureBox);
        m_tabs = new CFlatTabCtrl(pictureBox);
        // Both calls in one loop keep tab and picture indexes equal, as the selection handler
        // passes the tab's index straight to ShowImage.
        for (size_t i = 0; i < d.pictures.size(); ++i) {
            m_viewer->AddImage(imageOf(d.pictures[i].bitmap));
            m_tabs->InsertItem(int(i), QString::fromStdString(d.pictures[i].label));
        }
        // Index 1 is the "Time" picture, by the order kept in DetailsOf.
        if (d.pictures.size() > 1)
            m_tabs->SetItemTooltipText(1, text(51907, "Time above graph"));
        m_tabs->setFixedSize(m_viewer->sizeHint().width() + 30, 15);
        // The viewer is the context object, so the connection ends with it.
        connect(m_tabs, &CFlatTabCtrl::selectionChanged, m_viewer, [this](int item) {
            m_viewer->ShowImage(item);
        });
        pictureLayout->addWidget(m_viewer, 0, Qt::AlignLeft);
        pictureLayout->addWidget(m_tabs, 0, Qt::AlignLeft);
        layout->addWidget(pictureBox, 0, Qt::AlignLeft);
    }
    // Takes up the spare height when the dialog grows, so the fields stay at the top and the
    // button at the bottom.
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(text(51912, "Close"));
    // Close has the reject role in the button box, so a click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Knows the single-line edits only, under ids 201 to 204 and 207. The notes are kept outside this
// list, and an unknown id gives null, so callers must check.
QLineEdit* CDetailsWindow::field(int id) const
{
    for (const auto& [i, edit] : m_fields)
        if (i == id)
            return edit;
    return nullptr;
}
