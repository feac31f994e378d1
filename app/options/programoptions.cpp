/*
 * Builds the program options sheet and six of its pages, and carries values from the settings into
 * the controls and back. RunProgramOptions makes a CProgramOptions on the stack; its constructor
 * creates the pages and passes each to add, which either gives the page a tab or loads and hides
 * it. Edits on the pages defined here stay in their controls while the sheet is open. OK merely
 * closes the dialog; Apply then saves the pages, copies the results into the caller's
 * CProgramOptionsContext and runs its callbacks. Hidden pages other than Custom Fields are saved
 * too, so their controls must hold loaded values by then.
 */
#include "app/options/programoptions.h"

#include "ui/controls/unitedit.h"
#include "data/uiservices.h"
#include "settings/settings.h"
#include "ui/common/colourspage.h"
#include "ui/common/filedialog.h"
#include "ui/controls/picturebutton.h"
#include "ui/controls/uitexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

// Control number of the first caption on several pages; further captions in the same dialogs use
// 65534 and 65533.
constexpr int kStatic = 65535;
// The document type for which the Custom Fields tab is left out.
constexpr int kDocProfile = 6;

// Both directions convert as UTF-8, which suits names and addresses. File paths do not go through
// this pair but through PathText and PathBytes.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The parent owns the box, so the pages keep plain pointers and never delete them.
QCheckBox* check(int dialog, int control, const char* english, QWidget* parent)
{
    return new QCheckBox(DialogText(dialog, control, english), parent);
}

}  // namespace

// A text field wide enough to read a path or an address; a wide sheet does
// not stretch it further.
QLineEdit* MakeTextEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // An upper limit only. Callers adjust it afterwards: the mail port field lowers it to 80, and
    // some fields add a minimum of 300.
    edit->setMaximumWidth(480);
    return edit;
}

QLabel* DialogLabel(int dialog, int control, const char* english, QWidget* parent, QWidget* buddy)
{
    auto* l = new QLabel(DialogText(dialog, control, english), parent);
    // The buddy receives the focus when the label's ampersand shortcut is pressed. Without one the
    // label is plain text, as with the note on the Company Details page.
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// Works left to right on its own copy of the format. Surplus texts are ignored, and surplus "%s"
// marks stay in the result.
QString FillTexts(QString format, const QStringList& texts)
{
    int from = 0;
    for (const QString& text : texts) {
        const int at = int(format.indexOf(QLatin1String("%s"), from));
        if (at < 0)
            break;
        format.replace(at, 2, text);
        // The search goes on behind the inserted text, so a "%s" inside a value is not taken for
        // the next mark. With "%s (*.%s)" and the texts "" and "tem", the first mark at 0
        // vanishes, the second is then found at 4, and the result is " (*.tem)".
        from = at + int(text.size());
    }
    return format;
}

// --- View -------------------------------------------------------------------------------------

namespace {
constexpr int kViewDialog = 189;
// The stored backdrop intensities in the order of the combo entries, so the combo index is also
// the index here. Reordering one list without the other would store the wrong value.
constexpr int kIntensities[4] = {-30, -15, 15, 30};
}  // namespace

// Builds the controls only; their states come from LoadPage. The position in m_menu ties a box to
// its caption, its control number and the setting names listed in LoadPage and SavePage, so those
// lists must keep one order.
CProgramOptionsViewPage::CProgramOptionsViewPage(QWidget* parent)
    : CPropertyPage(DialogText(kViewDialog, 0, "View"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* menus = new QGroupBox(DialogText(kViewDialog, kStatic, "Menus"), this);
    auto* menuLayout = new QVBoxLayout(menus);
    const char* names[4] = {"Show &toolbar images ", "Show &backdrop image", "Show &shortcut keys",
                            "Show disabled images in &color"};
    for (int i = 0; i < 4; ++i) {
        // Control numbers run on from the index: 1144 is the toolbar images box and 1147 the
        // disabled images box.
        m_menu[size_t(i)] = check(kViewDialog, 1144 + i, names[i], menus);
        menuLayout->addWidget(m_menu[size_t(i)]);
    }
    m_pIntensity = new QComboBox(menus);
    const char* levels[4] = {"Extra dark", "Dark", "Light (normal)", "Extra light"};
    for (int i = 0; i < 4; ++i)
        m_pIntensity->addItem(DialogText(kViewDialog, 59100 + i, levels[i]));
    auto* intensityRow = new QHBoxLayout;
    intensityRow->addWidget(DialogLabel(kViewDialog, 1148, "Backdrop &intensity:", menus, m_pIntensity));
    intensityRow->addWidget(m_pIntensity);
    intensityRow->addStretch(1);
    menuLayout->addLayout(intensityRow);
    layout->addWidget(menus);

    auto* bars = new QGroupBox(DialogText(kViewDialog, 65534, "Toolbars"), this);
    auto* barLayout = new QVBoxLayout(bars);
    m_pToolbarKeys = check(kViewDialog, 1149, "Show shortcut &keys", bars);
    m_pFading = check(kViewDialog, 1150, "Show color &fading", bars);
    barLayout->addWidget(m_pToolbarKeys);
    barLayout->addWidget(m_pFading);
    layout->addWidget(bars);

    auto* hot = new QGroupBox(DialogText(kViewDialog, 65533, "\"Hot-Key\"  look"), this);
    auto* hotLayout = new QVBoxLayout(hot);
    m_pHotKeyLook = check(kViewDialog, 1223, "Enabled", hot);
    hotLayout->addWidget(m_pHotKeyLook);
    layout->addWidget(hot);
    layout->addStretch(1);

    // The clicked signal comes from the user, not from setChecked, so LoadPage has to call
    // UpdateEnabling itself. Only these two boxes have controls that depend on them.
    connect(m_menu[0], &QCheckBox::clicked, this, &CProgramOptionsViewPage::UpdateEnabling);
    connect(m_menu[1], &QCheckBox::clicked, this, &CProgramOptionsViewPage::UpdateEnabling);
}

// Searches the table for an exact match, with no rounding to the nearest: -30 gives 0 and 15 gives
// 2, while 20 also gives 2 because it is not in the table.
int CProgramOptionsViewPage::IntensityIndex(int value)
{
    for (int i = 0; i < 4; ++i)
        if (kIntensities[i] == value)
            return i;
    return 2;
}

// Two levels of dependence: without menu images the backdrop, disabled-image and intensity
// controls are all greyed, and the intensity also needs the backdrop box. Greying leaves the check
// marks alone, so SavePage still stores the state of a greyed box.
void CProgramOptionsViewPage::UpdateEnabling()
{
    const bool images = m_menu[0]->isChecked();
    m_menu[1]->setEnabled(images);
    m_menu[3]->setEnabled(images);
    m_pIntensity->setEnabled(images && m_menu[1]->isChecked());
}

void CProgramOptionsViewPage::LoadPage()
{
    const char* names[4] = {"Images", "BackDrop", "Keyboard", "Disabled"};
    for (int i = 0; i < 4; ++i)
        m_menu[size_t(i)]->setChecked(qrv::ReadSettingInt("Menu", names[i], 1) != 0);
    // "Image" holds the intensity number and is a different setting from the "Images" flag read
    // above. The default 15 selects "Light (normal)".
    m_pIntensity->setCurrentIndex(IntensityIndex(qrv::ReadSettingInt("Menu", "Image", 15)));
    m_pToolbarKeys->setChecked(qrv::ReadSettingInt("Toolbar", "Keyboard", 1) != 0);
    m_pFading->setChecked(qrv::ReadSettingInt("Toolbar", "Color Fading", 1) != 0);
    m_pHotKeyLook->setChecked(qrv::ReadSettingInt("OverView", "Hot key look", 1) != 0);
    // Must follow the setChecked calls, since it derives the enabled states from the boxes as they
    // now stand.
    UpdateEnabling();
}

void CProgramOptionsViewPage::SavePage()
{
    const char* names[4] = {"Images", "BackDrop", "Keyboard", "Disabled"};
    for (int i = 0; i < 4; ++i)
        qrv::WriteSettingInt("Menu", names[i], m_menu[size_t(i)]->isChecked() ? 1 : 0);
    // The clamp keeps the table access in range when the combo has no selection: index -1 becomes
    // 0 and stores -30. A stored value outside the table was loaded as index 2, so saving replaces
    // it with 15.
    qrv::WriteSettingInt("Menu", "Image", kIntensities[std::clamp(m_pIntensity->currentIndex(), 0, 3)]);
    qrv::WriteSettingInt("Toolbar", "Keyboard", m_pToolbarKeys->isChecked() ? 1 : 0);
    qrv::WriteSettingInt("Toolbar", "Color Fading", m_pFading->isChecked() ? 1 : 0);
    qrv::WriteSettingInt("OverView", "Hot key look", m_pHotKeyLook->isChecked() ? 1 : 0);
}

// --- General ----------------------------------------------------------------------------------

namespace {
constexpr int kGeneralDialog = 205;
}

CProgramOptionsOverviewPage::CProgramOptionsOverviewPage(QWidget* parent)
    : CPropertyPage(DialogText(kGeneralDialog, 0, "General"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_pAnimate = check(kGeneralDialog, 1160, "Show &animated zooms", this);
    m_pSmooth = check(kGeneralDialog, 1090, "Smooth lines", this);
    m_pReload = check(kGeneralDialog, 1137, "&Reload document when openning software", this);
    m_pPreview = check(kGeneralDialog, 1316, "&Save preview image", this);
    m_pZoom = check(kGeneralDialog, 1317, "&Save current zoom", this);
    for (QCheckBox* box : {m_pAnimate, m_pSmooth, m_pReload, m_pPreview, m_pZoom})
        layout->addWidget(box);
    auto* jpeg = new QGroupBox(DialogText(kGeneralDialog, 65534, "Images"), this);
    auto* jpegLayout = new QVBoxLayout(jpeg);
    m_pJpeg = check(kGeneralDialog, 1138, "Save images as &JPEGs. (Improved  image compression)", jpeg);
    jpegLayout->addWidget(m_pJpeg);
    m_pCompression = new qrv::ui::CSpinEdit(jpeg);
    m_pCompression->setObjectName(QStringLiteral("Compression"));
    // The limits apply to the number kept as "JPEG Compression", where a higher value means a
    // smaller file and lower quality, as the note beside the field tells the user.
    m_pCompression->SetRangeLimited(0, 100);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pCompression);
    auto* note = DialogLabel(kGeneralDialog, kStatic, "Compression (1-100%). The higher the compression lower the quality.", jpeg,
                       m_pCompression);
    note->setWordWrap(true);
    row->addWidget(note, 1);
    jpegLayout->addLayout(row);
    layout->addWidget(jpeg);
    layout->addStretch(1);
}

// Two settings are stored the other way round from their boxes: "HTMLImageDIBS" and "SavePreview"
// hold 0 when the box is checked. Both default to 0, so on a fresh installation the JPEG and
// preview boxes appear checked.
void CProgramOptionsOverviewPage::LoadPage()
{
    m_pAnimate->setChecked(qrv::ReadSettingInt("OverView", "2D Animate", 0) != 0);
    m_pSmooth->setChecked(qrv::ReadSettingInt("OverView", "SmoothLines", 1) != 0);
    m_pReload->setChecked(qrv::ReadSettingInt("Graph Options", "LoadOld", 1) != 0);
    m_pJpeg->setChecked(qrv::ReadSettingInt("Graph Options", "HTMLImageDIBS", 0) == 0);
    m_pPreview->setChecked(qrv::ReadSettingInt("Graph Options", "SavePreview", 0) == 0);
    m_pZoom->setChecked(qrv::ReadSettingInt("Graph Options", "SaveZoom", 1) != 0);
    // The compression is read and written with the LongText pair of calls, unlike the flags around
    // it; load and save must use the same pair. Without a stored value the field shows 30.
    m_pCompression->SetValue(int(qrv::ReadSettingLongText("Graph Options", "JPEG Compression", 30)));
}

void CProgramOptionsOverviewPage::SavePage()
{
    qrv::WriteSettingInt("OverView", "2D Animate", m_pAnimate->isChecked() ? 1 : 0);
    qrv::WriteSettingInt("OverView", "SmoothLines", m_pSmooth->isChecked() ? 1 : 0);
    qrv::WriteSettingInt("Graph Options", "LoadOld", m_pReload->isChecked() ? 1 : 0);
    // Inverted to match LoadPage: a checked JPEG box writes 0. The preview setting below follows
    // the same rule, and changing one side alone would flip the box each time the sheet is closed
    // with OK.
    qrv::WriteSettingInt("Graph Options", "HTMLImageDIBS", m_pJpeg->isChecked() ? 0 : 1);
    qrv::WriteSettingInt("Graph Options", "SavePreview", m_pPreview->isChecked() ? 0 : 1);
    qrv::WriteSettingInt("Graph Options", "SaveZoom", m_pZoom->isChecked() ? 1 : 0);
    qrv::WriteSettingLongText("Graph Options", "JPEG Compression", m_pCompression->GetValue());
}

// --- Macro Security ---------------------------------------------------------------------------

namespace {
constexpr int kSecurityDialog = 8629;
}

// The page reads and writes no settings here. The sheet's constructor passes the level in through
// SetLevel, and Apply fetches it with GetLevel and stores it.
CProgramOptionsSecurityPage::CProgramOptionsSecurityPage(QWidget* parent)
    : CPropertyPage(DialogText(kSecurityDialog, 0, "Macro Security"), parent), m_pGroup(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    // Keeps the level apart from the position on the page: the rows read high, medium, low, while
    // their levels are 2, 0 and 1.
    struct Choice {
        int control, level;
        const char* english;
    };
    // High stands at the top.
    const Choice choices[3] = {
        {1319, 2, "&High. All macros are disabled."},
        {1173, 0, "&Medium. You can choose whether or not to run potentially unsafe macros."},
        {1174, 1, "&Low. You are not protected from potentially unsafe macros. Use this setting only if you have virus "
                  "scanning software installed, or you are sure all your documents you open are safe."},
    };
    for (const Choice& c : choices) {
        auto* radio = new QRadioButton(DialogText(kSecurityDialog, c.control, c.english), this);
        // Takes the caption from the radio button, so it has to be created before that caption is
        // cleared below.
        auto* text = new QLabel(radio->text(), this);
        // Long texts wrap: the radio button carries the mnemonic, a label beside it the words.
        radio->setText(QString());
        text->setWordWrap(true);
        // A QLabel treats an ampersand as a shortcut only when it shows plain text and has a
        // buddy, so this line and the text format below together let the label's shortcut reach
        // the radio button.
        text->setBuddy(radio);
        text->setTextFormat(Qt::PlainText);
        // The level serves as the button id, which lets SetLevel and GetLevel work without a
        // table. The rows have different layouts but share this group, which keeps a single choice
        // checked.
        m_pGroup->addButton(radio, c.level);
        auto* row = new QHBoxLayout;
        row->addWidget(radio, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
}

// Levels out of range go to the nearest end: 5 selects high (2) and -1 selects medium (0).
// Checking one button clears the previous one, because the group is exclusive.
void CProgramOptionsSecurityPage::SetLevel(int level)
{
    if (QAbstractButton* b = m_pGroup->button(std::clamp(level, 0, 2)))
        b->setChecked(true);
}

// checkedId is -1 when no button is checked, and the result is then 0, medium.
int CProgramOptionsSecurityPage::GetLevel() const { return std::max(0, m_pGroup->checkedId()); }

// --- Download Express -------------------------------------------------------------------------

namespace {
constexpr int kExpressDialog = 8631;
}

// The level passed in is the sheet's effective one, which is 0 when the user level feature is
// absent, and not necessarily the level in the context.
CProgramOptionsDownloadExpress::CProgramOptionsDownloadExpress(int userLevel, QWidget* parent)
    : CPropertyPage(DialogText(kExpressDialog, 0, "Download Express"), parent), m_pOverwrite(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* overwrite = new QGroupBox(DialogText(kExpressDialog, kStatic, "Overwrite existing files"), this);
    auto* row = new QHBoxLayout(overwrite);
    auto* yes = new QRadioButton(DialogText(kExpressDialog, 1173, "&Yes"), overwrite);
    auto* no = new QRadioButton(DialogText(kExpressDialog, 1174, "&No"), overwrite);
    // Explicit ids, because they are what the "Overwrite" setting stores: 0 for yes and 1 for no.
    m_pOverwrite->addButton(yes, 0);
    m_pOverwrite->addButton(no, 1);
    row->addWidget(yes);
    row->addWidget(no);
    row->addStretch(1);
    layout->addWidget(overwrite);

    auto* form = new QFormLayout;
    m_pRelativeDir = MakeTextEdit(this);
    m_pOperator = MakeTextEdit(this);
    form->addRow(DialogLabel(kExpressDialog, 65534, "&Relative download folder:", this, m_pRelativeDir), m_pRelativeDir);
    form->addRow(DialogLabel(kExpressDialog, 65533, "&Operator's name:", this, m_pOperator), m_pOperator);
    m_pTemplate = new qrv::ui::CPathStatic(this);
    m_pTemplate->setMinimumWidth(300);
    m_pTemplate->setMaximumWidth(440);
    m_pTemplate->setFrameShape(QFrame::StyledPanel);
    m_pBrowse = new QPushButton(QStringLiteral("..."), this);
    m_pBrowse->setToolTip(ResourceText(1153, "Select template"));
    m_pBrowse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(m_pTemplate, 1);
    templateRow->addWidget(m_pBrowse);
    templateRow->addStretch(0);
    m_pTemplateLabel = DialogLabel(kExpressDialog, 1168, "Template to use:", this, m_pBrowse);
    form->addRow(m_pTemplateLabel, templateRow);
    layout->addLayout(form);
    layout->addStretch(1);
    connect(m_pBrowse, &QPushButton::clicked, this, &CProgramOptionsDownloadExpress::OnBrowseTemplate);
    // Basic users get no template choice.
    if (userLevel <= 0) {
        // The template controls are hidden but still exist, so LoadPage and SavePage handle them
        // as usual and a stored template survives an OK by a basic user.
        m_pTemplateLabel->hide();
        m_pTemplate->hide();
        m_pBrowse->hide();
    }
}

void CProgramOptionsDownloadExpress::LoadPage()
{
    // Any nonzero value becomes 1, so the lookup by id on the next line finds one of the two
    // buttons and does not return null.
    const int overwrite = qrv::ReadSettingInt("ExpressDownload", "Overwrite", 0) ? 1 : 0;
    m_pOverwrite->button(overwrite)->setChecked(true);
    m_pRelativeDir->setText(Q(qrv::ReadSettingString("ExpressDownload", "RelativeDir", "")));
    m_pOperator->setText(Q(qrv::ReadSettingString("ExpressDownload", "OperatorName", "")));
    m_pTemplate->SetText(qrv::ui::PathText(qrv::ReadSettingString("ExpressDownload", "TemplateToUse", "")));
}

void CProgramOptionsDownloadExpress::SavePage()
{
    qrv::WriteSettingInt("ExpressDownload", "Overwrite", std::max(0, m_pOverwrite->checkedId()));
    qrv::WriteSettingString("ExpressDownload", "RelativeDir", S(m_pRelativeDir->text()));
    qrv::WriteSettingString("ExpressDownload", "OperatorName", S(m_pOperator->text()));
    qrv::WriteSettingString("ExpressDownload", "TemplateToUse", qrv::ui::PathBytes(m_pTemplate->GetText()));
}

// Changes just the text shown; the setting is written by SavePage, so cancelling the sheet drops
// the choice.
void CProgramOptionsDownloadExpress::OnBrowseTemplate()
{
    // The current template is the initial file name. FillTexts completes the filter: with the
    // English text, an empty description and "tem" twice give " (*.tem)|*.tem|All Files
    // (*.*)|*.*||".
    CFileDialogEx dialog(true, "tem", qrv::ui::PathBytes(m_pTemplate->GetText()), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                         S(FillTexts(ResourceText(1069, "%s (*.%s)|*.%s|All Files (*.*)|*.*||"), {QString(), "tem", "tem"})),
                         this);
    dialog.m_ofn.title = S(ResourceText(1153, "Select template"));
    // Fills the starting folder in place, so it has to come before DoModal.
    qrv::GetFolderSetting(4, dialog.m_ofn.initialDir);
    if (dialog.DoModal() == IDOK_DIALOG)
        m_pTemplate->SetText(qrv::ui::PathText(dialog.m_ofn.file));
    else
        m_pBrowse->setFocus();
}

// --- Outgoing Mail Configuration --------------------------------------------------------------

namespace {
constexpr int kMailDialog = 257;
}

CProgramOptionsEmail::CProgramOptionsEmail(QWidget* parent)
    : CPropertyPage(DialogText(kMailDialog, 0, "Outgoing Mail Configuration"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pAddress = MakeTextEdit(this);
    m_pServer = MakeTextEdit(this);
    m_pPort = MakeTextEdit(this);
    m_pAddress->setMinimumWidth(300);
    // Accepts up to five digits or an empty field. The port stays text from the settings to the
    // field and back, so an empty port is kept as empty and not turned into 0.
    m_pPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_pPort));
    // Replaces the limit of 480 set by MakeTextEdit, since five digits need little room.
    m_pPort->setMaximumWidth(80);
    form->addRow(DialogLabel(kMailDialog, kStatic, "&Reply-to address:", this, m_pAddress), m_pAddress);
    form->addRow(DialogLabel(kMailDialog, 65534, "&SMTP server:", this, m_pServer), m_pServer);
    form->addRow(DialogLabel(kMailDialog, 65533, "&Port:", this, m_pPort), m_pPort);
    // The log-in name; its password is asked when mail is sent and kept in
    // the desktop's keyring, never here.
    m_pUser = MakeTextEdit(this);
    auto* userLabel = new QLabel(qrv::ui::ResourceText(50021, "&User name (empty: no log-in):"), this);
    userLabel->setBuddy(m_pUser);
    form->addRow(userLabel, m_pUser);
    layout->addLayout(form);
    layout->addStretch(1);
}

void CProgramOptionsEmail::LoadPage()
{
    qrv::MailSettings mail;
    qrv::GetMailSettings(mail);
    m_pAddress->setText(Q(mail.address));
    m_pServer->setText(Q(mail.server));
    m_pPort->setText(Q(mail.port));
    m_pUser->setText(Q(mail.user));
}

void CProgramOptionsEmail::SavePage()
{
    // The values are passed by position: address, server, port, user. As strings they could be
    // swapped without any complaint from the compiler, so keep this order.
    qrv::SetMailSettings({S(m_pAddress->text()), S(m_pServer->text()), S(m_pPort->text()), S(m_pUser->text())});
}

// --- Company Details --------------------------------------------------------------------------

namespace {
constexpr int kCompanyDialog = 227;
}

// The logo appears twice, as a path and as a picture. The path field is what SavePage stores, and
// the picture is a preview that also opens the browse dialog when clicked.
CProgramOptionsCompanyDetails::CProgramOptionsCompanyDetails(QWidget* parent)
    : CPropertyPage(DialogText(kCompanyDialog, 0, "Company Details"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pCompany = MakeTextEdit(this);
    m_pSite = MakeTextEdit(this);
    m_pCompany->setMinimumWidth(300);
    form->addRow(DialogLabel(kCompanyDialog, kStatic, "Company &name:", this, m_pCompany), m_pCompany);
    form->addRow(DialogLabel(kCompanyDialog, 65534, "&Site:", this, m_pSite), m_pSite);
    m_pLogoPath = new qrv::ui::CPathStatic(this);
    m_pLogoPath->setFrameShape(QFrame::StyledPanel);
    m_pLogoPath->setMinimumWidth(300);
    m_pLogoPath->setMaximumWidth(440);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("BrowseLogo"));
    browse->setToolTip(ResourceText(304, "Browse for Image"));
    browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(m_pLogoPath, 1);
    logoRow->addWidget(browse);
    logoRow->addStretch(0);
    form->addRow(DialogLabel(kCompanyDialog, 65533, "&Logo:", this, browse), logoRow);
    m_pLogo = new CPictureButton(this);
    m_pLogo->setObjectName(QStringLiteral("Logo"));
    m_pLogo->setMinimumSize(200, 120);
    m_pLogo->setMaximumWidth(480);
    // Keeps the picture out of the tab order; keyboard users reach the same action through the
    // browse button.
    m_pLogo->setFocusPolicy(Qt::NoFocus);
    form->addRow(QString(), m_pLogo);
    m_pStretch = check(kCompanyDialog, 1137, "Stretch logo", this);
    form->addRow(QString(), m_pStretch);
    layout->addLayout(form);
    auto* note = DialogLabel(kCompanyDialog, 1309,
                       "The company details are kept for every user of this computer: only an administrator can change them.",
                       this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    connect(browse, &QPushButton::clicked, this, &CProgramOptionsCompanyDetails::OnBrowseLogo);
    connect(m_pLogo, &QPushButton::clicked, this, &CProgramOptionsCompanyDetails::OnBrowseLogo);
}

void CProgramOptionsCompanyDetails::LoadPage()
{
    CCompanyDetails details;
    LoadCompanyDetails(details);
    m_pCompany->setText(Q(details.m_strCompany));
    m_pSite->setText(Q(details.m_strSite));
    m_pLogoPath->SetText(qrv::ui::PathText(details.m_strLogo));
    m_pStretch->setChecked(details.m_nStretch != 0);
    // The picture gets the path as stored, while the field above gets it converted for display by
    // PathText.
    m_pLogo->SetPicture(details.m_strLogo);
}

void CProgramOptionsCompanyDetails::SavePage()
{
    // Machine-wide: a user without the rights writes nothing, as the page says.
    const std::string company = S(m_pCompany->text()), site = S(m_pSite->text()), logo = qrv::ui::PathBytes(m_pLogoPath->GetText());
    qrv::WriteKeyString("4.0", "Company", company.c_str());
    qrv::WriteKeyString("4.0", "Site", site.c_str());
    qrv::WriteKeyString("4.0", "Logo", logo.c_str());
    // Stored as 1 or 0; LoadPage takes any nonzero value as checked.
    qrv::WriteKeyInt("4.0", "Stretch", m_pStretch->isChecked() ? 1 : 0);
}

// The path goes in as the current logo and comes back as the chosen one. When BrowseForPicture
// returns false, field and picture both stay as they were, and otherwise they change together so
// the preview matches what will be saved.
void CProgramOptionsCompanyDetails::OnBrowseLogo()
{
    std::string path = qrv::ui::PathBytes(m_pLogoPath->GetText());
    if (!BrowseForPicture(path, this))
        return;
    m_pLogoPath->SetText(qrv::ui::PathText(path));
    m_pLogo->SetPicture(path);
}

// --- The sheet --------------------------------------------------------------------------------

CProgramOptions::CProgramOptions(const CProgramOptionsContext& context, QWidget* parent)
    : COptionSheet(ResourceText(327, "Options"), parent)
{
    // An empty hasFeature counts as having the feature, and is tested first because calling an
    // empty std::function throws.
    const bool levels = !context.hasFeature || context.hasFeature(22);
    // The effective level decides which tabs appear. With a user level of 2 but no feature 22 it
    // is 0, and the sheet shows System Configuration, Company Details, Download Express and, if
    // available, mail.
    m_nLevel = levels ? context.userLevel : 0;
    m_pSystem = new CProgramOptionsSystemConfiguration(context, this);
    // Receives the level from the context, not the effective one in m_nLevel. Apply compares it
    // with the context, so a lowered value here could be reported as a change the user never made.
    m_pSystem->m_nUserLevel = context.userLevel;
    m_pSystem->m_nTemperatureUnit = context.temperatureUnit;
    m_pSystem->m_nDistanceUnit = context.distanceUnit;
    m_pSystem->m_strBasicTemplateName = context.basicTemplateName;
    m_pCompany = new CProgramOptionsCompanyDetails(this);
    m_pView = new CProgramOptionsViewPage(this);
    m_pGeneral = new CProgramOptionsOverviewPage(this);
    m_pCustomFields = new CProgramOptionsCustomFields(this);
    m_pSecurity = new CProgramOptionsSecurityPage(this);
    // The level comes from the context, and is set even if the page will be hidden, because Apply
    // reads it back either way.
    m_pSecurity->SetLevel(context.scriptSecurity);
    m_pExpress = new CProgramOptionsDownloadExpress(m_nLevel, this);
    m_pEmail = new CProgramOptionsEmail(this);
    m_pFileLocations = new CProgramOptionsFileLocations(this);
    m_pColours = new CFileOptionsColour(this);

    const bool advanced = m_nLevel > 0;
    // The order of these calls is the tab order. Pages with a false condition get no tab but are
    // still loaded.
    add(m_pSystem, true);
    add(m_pView, advanced);
    add(m_pCompany, true);
    add(m_pGeneral, advanced);
    add(m_pFileLocations, advanced);
    add(m_pColours, advanced);
    add(m_pExpress, true);
    add(m_pCustomFields, advanced && context.documentType != kDocProfile);
    add(m_pSecurity, advanced);
    add(m_pEmail, context.mailAvailable);
    // Wide enough for every tab, so none scrolls out of sight.
    if (auto* tabs = GetSheet()->findChild<QTabBar*>())
        GetSheet()->setMinimumWidth(tabs->sizeHint().width() + 8);
    // The size must be settled before the move below, which uses the sheet's own centre: a parent
    // centre of (500, 400) and a sheet centre of (300, 200) put the corner at (200, 200).
    adjustSize();
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void CProgramOptions::add(CPropertyPage* page, bool show)
{
    // Names the page after its class, so it can be found by that name with findChild.
    page->setObjectName(QString::fromLatin1(page->metaObject()->className()));
    if (show) {
        AddPage(page);
    } else {
        // Apply saves hidden pages as well, so their controls need the stored values first;
        // otherwise OK would overwrite the settings with the controls' initial states.
        page->LoadPage();
        // The page is a child of the sheet without a place in a layout, so unless hidden it would
        // appear on top of the tabs when the sheet is shown.
        page->hide();
    }
}

std::vector<CPropertyPage*> CProgramOptions::ShownPages() const
{
    std::vector<CPropertyPage*> pages;
    for (int i = 0; i < GetSheet()->GetPageCount(); ++i)
        pages.push_back(GetSheet()->GetPage(i));
    return pages;
}

// Saves nothing. The caller must run Apply after exec returns and while the sheet still exists,
// because the values are only in its controls.
void CProgramOptions::accept() { QDialog::accept(); }

// QDialog also comes here for Escape and for the window's close button, so those put the folders
// back just as Cancel does.
void CProgramOptions::reject()
{
    // What the File Locations page stored at once goes back.
    m_pFileLocations->Restore();
    QDialog::reject();
}

bool CProgramOptions::Apply(CProgramOptionsContext& context)
{
    // Folder changes are already stored, so accepting them means dropping the record that Restore
    // would use.
    m_pFileLocations->Keep();
    m_pEmail->SavePage();
    m_pCompany->SavePage();
    // Has to precede the reads of this page's members further down, which are taken as its final
    // values.
    m_pSystem->SavePage();
    m_pSystem->ApplyLanguage(context.languageId, context.setLanguage);
    m_pView->SavePage();
    m_pGeneral->SavePage();
    m_pColours->SavePage();
    m_pExpress->SavePage();
    // Put into the context before applyValues runs, so the application receives it with the other
    // values. A hidden page returns the level the constructor gave it.
    context.scriptSecurity = m_pSecurity->GetLevel();
    qrv::WriteSettingInt("General", "MacroSecurity", context.scriptSecurity);
    // A page never opened leaves the custom fields untouched and triggers no reload. The other
    // pages have no such test and are saved on each OK.
    if (m_pCustomFields->WasShown()) {
        m_pCustomFields->SavePage();
        if (context.reloadCustomFields)
            context.reloadCustomFields();
    }
    // Must be worked out before the next line overwrites the old level in the context; afterwards
    // the two would be equal and no change would be seen.
    const bool levelChanged = m_pSystem->m_nUserLevel != context.userLevel;
    context.userLevel = m_pSystem->m_nUserLevel;
    context.temperatureUnit = m_pSystem->m_nTemperatureUnit;
    context.distanceUnit = m_pSystem->m_nDistanceUnit;
    context.basicTemplateName = m_pSystem->m_strBasicTemplateName;
    // Called once the context is complete, and before the menus are rebuilt, so the application
    // already has the new level by then.
    if (context.applyValues)
        context.applyValues(context);
    if (levelChanged && context.rebuildMenus)
        context.rebuildMenus();
    // Runs whether or not the level changed, after the View page has stored the menu and toolbar
    // options.
    if (context.buildCommandImages)
        context.buildCommandImages();
    return levelChanged;
}

// The context is changed only after OK: the sheet's constructor takes it as const and Cancel
// returns before Apply. The restart message appears only when the user level changed, and the
// result is true after OK in either case.
bool RunProgramOptions(CProgramOptionsContext& context, QWidget* parent)
{
    CProgramOptions sheet(context, parent);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    if (sheet.Apply(context))
        qrv::Ui().MessageBox(S(ResourceText(1245, "Please re-start application for this setting to take effect.")),
                             S(ResourceText(327, "Options")), qrv::MB_OK | qrv::MB_ICONINFORMATION);
    return true;
}
