/*
 * Shows a picture file on a button and offers a file dialog that previews the chosen file on such
 * a button. The button owns the picture object and paints it into an off-screen image, or a sunken
 * frame when no picture is loaded. The dialog hands its current file name to the preview at the
 * start and at each change of name or folder. Callers go through BrowseForPicture, which runs the
 * chooser set by SetPictureChooser or, without one, the dialog.
 */
#include "ui/controls/picturebutton.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"
#include "ui/controls/colorref.h"
#include "ui/controls/pictureobject.h"
#include "ui/controls/uitexts.h"

#include <QGridLayout>
#include <QImage>
#include <QPainter>

#include <functional>

CPictureButton::CPictureButton(QWidget* parent) : QPushButton(parent) {}

CPictureButton::~CPictureButton() = default;

// Returns true even if the file does not load; m_bLoaded keeps the outcome and decides what
// paintEvent draws. An empty path leaves the button without a picture.
bool CPictureButton::SetPicture(const std::string& path)
{
    m_strPath = path;
    m_pPicture.reset();
    m_bLoaded = false;
    if (!path.empty()) {
        m_pPicture = std::make_unique<CPictureObject>();
        m_bLoaded = m_pPicture->LoadFile(path);
        m_pPicture->SetBackColour(qrv::ui::ToColorRef(palette().color(QPalette::Button)));
    }
    update();
    return true;
}

bool CPictureButton::ClearPicture()
{
    m_bLoaded = false;
    m_pPicture.reset();
    update();
    return true;
}

void CPictureButton::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    // The picture area leaves one pixel free on each side, so at a size of 2 or less nothing
    // remains to draw.
    if (w <= 2 || h <= 2)
        return;
    QImage buffer(w, h, QImage::Format_RGB32);
    buffer.fill(palette().color(QPalette::Button));
    {
        qrv::gdi::PainterTarget target(&buffer);
        qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Display({w, h}));
        const qrv::Rect inner{1, 1, w - 1, h - 1};
        if (m_bLoaded && m_pPicture)
            m_pPicture->Draw(dc, dc, inner, false, true, false);
        else
            CPictureObject::DrawSunkenFrame(dc, inner);
        target.End();
    }
    QPainter(this).drawImage(0, 0, buffer);
}

// The preview joins the layout only if the base constructor has already set a grid; it then takes
// a new column at the right.
CPictureBrowser::CPictureBrowser(bool open, const std::string& defaultExt, const std::string& fileName, unsigned flags,
                                 const std::string& filter, QWidget* parent)
    : CFileDialogEx(open, defaultExt, fileName, flags, filter, parent), m_preview(new CPictureButton(this))
{
    qrv::GetFolderSetting(2, m_strInitialFolder);
    m_strTitle = qrv::ui::ResourceText(304, "Browse for Image").toStdString();
    m_ofn.initialDir = m_strInitialFolder;
    m_ofn.title = m_strTitle;
    m_preview->setObjectName(QStringLiteral("PicturePreview"));
    m_preview->setMinimumSize(220, 160);
    // Beside the dialog's own controls, over all their rows.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_preview, 0, grid->columnCount(), grid->rowCount(), 1);
}

void CPictureBrowser::OnInitDone()
{
    m_preview->setEnabled(true);
    if (!m_ofn.file.empty())
        m_preview->SetPicture(m_ofn.file);
}

void CPictureBrowser::OnFileNameChange() { m_preview->SetPicture(m_ofn.file); }

void CPictureBrowser::OnFolderChange() { m_preview->SetPicture(m_ofn.file); }

namespace {
std::function<bool(std::string&, QWidget*)>& chooser()
{
    // Being local, the function object is built at first use, whatever the order in which other
    // statics are set up.
    static std::function<bool(std::string&, QWidget*)> c;
    return c;
}
}  // namespace

void SetPictureChooser(std::function<bool(std::string& path, QWidget* parent)> c) { chooser() = std::move(c); }

bool BrowseForPicture(std::string& path, QWidget* parent)
{
    // A chooser replaces the dialog entirely, and its result is passed on; setting an empty
    // function brings the dialog back.
    if (chooser())
        return chooser()(path, parent);
    CPictureBrowser browser(true, {}, path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                            qrv::ui::ResourceText(303, "Images (*.bmp, *.wmf, *.emf, *.jpg, *.png)|*.bmp;*.wmf;*.emf;*.jpg;*.png|"
                                                       "Bitmaps (*.bmp)|*.bmp|Metafiles (*.wmf, *.emf)|*.wmf;*.emf|Jpeg (*.jpeg)|*.jpg|"
                                                       "All Files (*.*)|*.*||")
                                .toStdString(),
                            parent);
    // Any result but OK leaves the caller's path as it was.
    if (browser.DoModal() != IDOK_DIALOG)
        return false;
    path = browser.m_ofn.file;
    return true;
}
