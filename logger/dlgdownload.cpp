/*
 * Guides the user through fetching batches from a logger: one dialog lists the batches and
 * collects the ids of the ticked ones, a second one is run for each batch to edit its details and
 * probe names and to download it. The second dialog copies its page contents into a run object,
 * hands that to the logger thread and gets an outcome back, so the window stays responsive
 * meanwhile. Its batch fields must be filled in before exec(), which loads them into the pages. A
 * run counter ties timers and late answers to the download they belong to, because the same dialog
 * object can serve one batch after another.
 */
#include "logger/dlgdownload.h"

#include "data/templatedocument.h"
#include "logger/progressbutton.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/filedialog.h"
#include "ui/common/help.h"
#include "ui/controls/checklistctrl.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/uitexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <set>

namespace qrv::logger {

using qrv::ui::CPathStatic;
using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

// Given to GetFolderSetting for the folder that stands in while no download folder has been
// stored.
constexpr int kProfileFolder = 8;
constexpr int kTemplateLibrary = 4;
// Used while no template has been stored. The path is kept and saved in this form; PathText is
// applied only for display and PathBytes turns the display text back.
constexpr const char* kDefaultTemplate = "$4$default.tem";
constexpr uint32_t kHelpBatchSelect = 41650;
constexpr uint32_t kHelpDownloadLogger = 41660;
constexpr uint32_t kHelpProbeNames = 41670;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The label is created even when there is no picture for the logger, so the layouts that add it
// need no special case.
QLabel* Banner(QWidget* parent, const CLoggerSnapshot& logger)
{
    auto* banner = new QLabel(parent);
    banner->setObjectName(QString::number(IDC_BANNER));
    const QPixmap picture = BannerPicture(BannerPictureId(logger));
    if (!picture.isNull())
        banner->setPixmap(picture);
    banner->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return banner;
}

QToolButton* BrowseButton(QWidget* parent, int dialog, int id, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setText(DialogText(dialog, id, "..."));
    button->setObjectName(QString::number(id));
    button->setToolTip(tip);
    return button;
}

std::string ProfilesFolder()
{
    std::string folder;
    GetFolderSetting(kProfileFolder, folder);
    return folder;
}

}  // namespace

// --- Batch selection -----------------------------------------------------------------

int32_t BatchIdFromColumnText(const QString& text)
{
    QString digits = text;
    // The last "(" counts, also when the name itself starts with one.
    const int open = text.lastIndexOf('(');
    if (open > 0)
        digits = text.mid(open + 1);
    int32_t id = 0;
    for (QChar c : digits) {
        if (!c.isDigit())
            break;
        id = id * 10 + (c.unicode() - '0');
    }
    return id;
}

// Collects the batch part of file names already in the folder. "12__a.qrv" gives "12", since a dot
// follows somewhere after the double underscore; "Tank.qrv" gives "Tank" by its ending. Other
// names are ignored, and a stem can occur more than once. A folder that is absent or unreadable
// sets the error code instead of throwing, so the list just ends early or stays empty.
std::vector<std::string> DownloadedStems(const std::string& folder)
{
    std::vector<std::string> stems;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t split = name.find("__");
        if (split != std::string::npos && split > 0 && name.find('.', split + 2) != std::string::npos)
            stems.push_back(name.substr(0, split));
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qrv") == 0)
            stems.push_back(name.substr(0, name.size() - 4));
    }
    return stems;
}

// The widgets are built first and the stored settings read last, because FillBatchList writes into
// the folder text and the list. Dialog and column sizes are measured in characters of the current
// font, so they follow the user's font.
CDlgBatchSelect::CDlgBatchSelect(const CLoggerSnapshot& logger, int userLevel, QWidget* parent)
    : QDialog(parent), m_Logger(logger)
{
    setObjectName(QString::number(IDD_BATCH_SELECT));
    setWindowTitle(DialogText(IDD_BATCH_SELECT, 0, "Download Logger Wizard"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Banner(this, logger));

    const int pathWidth = fontMetrics().averageCharWidth() * 50;
    auto* grid = new QGridLayout;
    auto* serialLabel = new QLabel(DialogText(IDD_BATCH_SELECT, 65535, "Serial number:"), this);
    auto* serial = new QLabel(QString::number(long(logger.m_nSerial)), this);
    serial->setObjectName(QString::number(IDC_DEVICE_ID));
    grid->addWidget(serialLabel, 0, 0);
    grid->addWidget(serial, 0, 1, 1, 2);

    auto* folderLabel = new QLabel(DialogText(IDD_BATCH_SELECT, 65534, "Folder:"), this);
    m_pFolder = new CPathStatic(this);
    m_pFolder->setObjectName(QString::number(IDC_FOLDER));
    m_pFolder->setMinimumWidth(pathWidth);
    auto* browseFolder = BrowseButton(this, IDD_BATCH_SELECT, IDC_BROWSE_FOLDER,
                                      ResourceText(62500, "Choose the folder the runs are saved in"));
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(m_pFolder, 1, 1);
    grid->addWidget(browseFolder, 1, 2);

    auto* templateLabel = new QLabel(DialogText(IDD_BATCH_SELECT, IDC_TEMPLATE_LABEL, "&Template:"), this);
    templateLabel->setObjectName(QString::number(IDC_TEMPLATE_LABEL));
    m_pTemplate = new CPathStatic(this);
    m_pTemplate->setObjectName(QString::number(IDC_TEMPLATE_PATH));
    m_pTemplate->setMinimumWidth(pathWidth);
    auto* browseTemplate = BrowseButton(this, IDD_BATCH_SELECT, IDC_BROWSE_TEMPLATE,
                                        ResourceText(62501, "Choose the template of the downloaded runs"));
    templateLabel->setBuddy(browseTemplate);
    grid->addWidget(templateLabel, 2, 0);
    grid->addWidget(m_pTemplate, 2, 1);
    grid->addWidget(browseTemplate, 2, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    top->addLayout(grid, 1);
    layout->addLayout(top);

    m_pList = new CListCtrlEx(this);
    m_pList->setWordWrap(false);
    m_pList->setObjectName(QString::number(IDC_BATCH_LIST));
    m_pList->m_bToggleMode = true;
    m_pList->m_bGhostUnchecked = false;
    m_pList->setColumnCount(4);
    // The column titles are fixed words of the logger's own display.
    m_pList->setHorizontalHeaderLabels({"Download", "Batch #", "Date", "Description"});
    m_pList->horizontalHeader()->show();
    m_pList->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrics = m_pList->fontMetrics();
    const int pad = metrics.averageCharWidth() * 3;
    // These widths are the starting minimum: FillBatchList widens columns 1 and 2 to fit their
    // contents but does not make them narrower.
    m_pList->setColumnWidth(0, metrics.horizontalAdvance("Download") + pad);
    m_pList->setColumnWidth(1, metrics.horizontalAdvance("Batch #") * 5 / 4 + pad);
    m_pList->setColumnWidth(2, metrics.horizontalAdvance("00-00-0000") * 2 + pad);
    m_pList->setMinimumHeight(metrics.lineSpacing() * 10);
    m_pList->setMinimumWidth(pathWidth + metrics.averageCharWidth() * 20);
    layout->addWidget(m_pList, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* download =
        buttons->addButton(DialogText(IDD_BATCH_SELECT, IDC_DOWNLOAD, "&Download"), QDialogButtonBox::AcceptRole);
    download->setObjectName(QString::number(IDC_DOWNLOAD));
    download->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(DialogText(IDD_BATCH_SELECT, 2, "Cancel"));
    cancel->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseFolder, &QToolButton::clicked, this, [this] { OnBrowseFolder(); });
    connect(browseTemplate, &QToolButton::clicked, this, [this] {
        ChooseLibraryFile(this, "tem", IDS_SELECT_TEMPLATE, IDS_TEMPLATES, kTemplateLibrary, m_pTemplate);
    });

    // The folder and the template of the last download.
    m_strFolder = ReadSettingString("Logger", "folder", ProfilesFolder());
    const std::string templatePath = ReadSettingString("logger", "template", kDefaultTemplate);
    m_pTemplate->SetText(qrv::ui::PathText(templatePath));
    // Stores the template at once, even if the dialog is cancelled later, so the setting exists
    // from the first use on. The folder, in contrast, is stored only by accept().
    WriteSettingString("logger", "template", templatePath);
    FillBatchList(m_strFolder);
    qrv::SetHelpContext(this, kHelpBatchSelect);
    qrv::InstallF1Help(this);
    // The template row is hidden, not left out: accept() still reads the path from m_pTemplate and
    // stores it, so the widget has to exist at this level too.
    if (userLevel == 0) {
        templateLabel->hide();
        m_pTemplate->hide();
        browseTemplate->hide();
    }
}

// Makes the given folder the current one and rebuilds all rows. Batches not yet found in the
// folder start ticked, those found there start unticked. Ticks the user changed by hand are lost,
// because they refer to the contents of the previous folder.
void CDlgBatchSelect::FillBatchList(const std::string& folder)
{
    m_strFolder = folder;
    m_pFolder->SetText(Q(folder));
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    const std::vector<std::string> found = DownloadedStems(base);
    const std::set<std::string> downloaded(found.begin(), found.end());
    // Going through zero rows removes the old items before the new ones are put in.
    m_pList->setRowCount(0);
    m_pList->setRowCount(int(m_Logger.m_Batches.size()));
    int row = 0;
    for (const CLoggerBatch& batch : m_Logger.m_Batches) {
        // An unnamed batch shows its bare id, a named one "Tank (12)". The id must stay in the
        // text in this form, as accept() gets it back from there and not from m_Batches.
        QString id = QString::number(long(batch.m_nBatchId));
        if (!batch.m_strName.empty())
            id = QStringLiteral("%1 (%2)").arg(Q(batch.m_strName)).arg(long(batch.m_nBatchId));
        auto* check = new QTableWidgetItem;
        auto* number = new QTableWidgetItem(id);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_pList->setItem(row, 0, check);
        m_pList->setItem(row, 1, number);
        m_pList->setItem(row, 2, new QTableWidgetItem(FormatStartTime(batch.m_StartTime)));
        m_pList->setItem(row, 3, new QTableWidgetItem(Q(batch.m_bstrDescription)));
        // The stems are compared with FormatBatchId(), not with the text shown in column 1, so the
        // file names must begin with exactly that form for a batch to count as downloaded.
        m_pList->SetItemChecked(row, downloaded.count(batch.FormatBatchId()) == 0);
        ++row;
    }
    // Names and dates are shown whole.
    for (int column : {1, 2}) {
        const int least = m_pList->columnWidth(column);
        m_pList->resizeColumnToContents(column);
        m_pList->setColumnWidth(column, std::max(least, m_pList->columnWidth(column)));
    }
}

void CDlgBatchSelect::OnBrowseFolder()
{
    // The chooser works on a copy, so when it returns false the current folder, the list and its
    // ticks stay as they are.
    std::string folder = m_strFolder;
    if (BrowseForFolder(folder, this))
        FillBatchList(folder);
}

// Gathers the ids in row order, which is the order of m_Batches. The list is cleared first so that
// a second call does not add the same ids again. With nothing ticked the dialog still closes as
// accepted, with m_ChosenIds empty.
void CDlgBatchSelect::accept()
{
    m_ChosenIds.clear();
    for (int row = 0; row < m_pList->rowCount(); ++row)
        if (m_pList->IsItemChecked(row))
            m_ChosenIds.push_back(BatchIdFromColumnText(m_pList->item(row, 1)->text()));
    WriteSettingString("logger", "template", qrv::ui::PathBytes(m_pTemplate->GetText()));
    WriteSettingString("Logger", "folder", m_strFolder);
    QDialog::accept();
}

// --- Details page -----------------------------------------------------------------------

CSummaryPPage::CSummaryPPage(QWidget* parent)
    : CPropertyPage(DialogText(IDD_DOWNLOAD_DETAILS, 0, "Details"), parent)
{
    setObjectName(QString::number(IDD_DOWNLOAD_DETAILS));
    GetSystemUserName(m_strOperator);
    m_Fields = LoadCustomFields();
    m_pForm = new QFormLayout(this);
    m_pOperator = new CHistoryComboBox(IDC_OPERATOR, this);
    m_pOperator->setObjectName(QString::number(IDC_OPERATOR));
    m_pOperator->setEditable(true);
    m_pOperator->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    m_pForm->addRow(DialogText(IDD_DOWNLOAD_DETAILS, IDC_OPERATOR_LABEL, "&Operator:"), m_pOperator);
    m_pFileName = new QLineEdit(this);
    m_pFileName->setObjectName(QString::number(IDC_FILE_NAME));
    m_pForm->addRow(DialogText(IDD_DOWNLOAD_DETAILS, IDC_FILE_NAME_LABEL, "&File Name:"), m_pFileName);
}

// Shows the members in the widgets; SavePage is the way back. Index i links a field, its combo and
// its text, also when fields in between are disabled: with field 1 disabled, fields 0 and 2 still
// use entries 0 and 2.
void CSummaryPPage::LoadPage()
{
    // The rows of the custom fields are built anew each time.
    for (QComboBox* combo : m_CustomCombos)
        if (combo)
            m_pForm->removeRow(combo);  // the label goes with it
    // removeRow has deleted the combos, so the old pointers must go. Disabled fields keep a null
    // entry, which SavePage and the next LoadPage skip.
    m_CustomCombos.fill(nullptr);
    m_pOperator->setEditText(Q(m_strOperator));
    m_pFileName->setText(Q(m_strFileName));
    for (size_t i = 0; i < m_Fields.size(); ++i) {
        CCustomField& field = m_Fields[i];
        if (!field.m_bEnabled)
            continue;
        auto* label = new QLabel("&" + Q(field.m_strLabel), this);
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::number(100 + int(i)));
        combo->setEditable(true);
        label->setBuddy(combo);
        // The field's default is offered, and stands when nothing was typed;
        // a read-only field keeps it.
        const QString expanded = Q(field.GetExpandedText());
        if (!expanded.isEmpty())
            combo->addItem(expanded);
        const QString typed = Q(m_CustomTexts[i]);
        // With a default of "Shop 2", an empty text shows "Shop 2" and a typed "Shop 5" shows
        // "Shop 5", unless the field is read-only, which shows "Shop 2" again. A field the user
        // empties therefore gets its default back at the next load.
        combo->setEditText(field.m_bReadOnly || typed.isEmpty() ? expanded : typed);
        combo->lineEdit()->setReadOnly(field.m_bReadOnly != 0);
        m_pForm->addRow(label, combo);
        m_CustomCombos[i] = combo;
    }
}

void CSummaryPPage::SavePage()
{
    m_pOperator->Commit();
    m_strOperator = m_pOperator->currentText().toStdString();
    m_strFileName = m_pFileName->text().toStdString();
    // The text of a field without a combo is left untouched, so it is not lost while the field is
    // disabled.
    for (size_t i = 0; i < m_CustomCombos.size(); ++i)
        if (m_CustomCombos[i])
            m_CustomTexts[i] = m_CustomCombos[i]->currentText().toStdString();
}

// --- Probe names page ------------------------------------------------------------------

namespace {
// The two tables run in parallel, entry i belonging to probe i + 1. The ids cannot be computed
// from i: the first label is 1301 with combo 1300, but the second label is 1304 with combo 1305.
constexpr int kProbeLabelIds[12] = {1301, 1304, 1306, 1308, 1310, 1312, 1314, 1316, 1318, 1320, 1322, 1324};
constexpr int kProbeComboIds[12] = {1300, 1305, 1307, 1309, 1311, 1313, 1315, 1317, 1319, 1321, 1323, 1325};
}  // namespace

CProbeNamesSummary::CProbeNamesSummary(QWidget* parent)
    : CPropertyPage(DialogText(IDD_DOWNLOAD_PROBE_NAMES, 0, "Probe Names"), parent)
{
    setObjectName(QString::number(IDD_DOWNLOAD_PROBE_NAMES));
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 12; ++i) {
        const std::string number = "&" + std::to_string(i + 1) + ":";
        m_Labels[size_t(i)] = new QLabel(DialogText(IDD_DOWNLOAD_PROBE_NAMES, kProbeLabelIds[i], number.c_str()), this);
        m_Labels[size_t(i)]->setObjectName(QString::number(kProbeLabelIds[i]));
        auto* combo = new CHistoryComboBox(kProbeComboIds[i], this);
        combo->setObjectName(QString::number(kProbeComboIds[i]));
        combo->setEditable(true);
        combo->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
        m_Labels[size_t(i)]->setBuddy(combo);
        m_Combos[size_t(i)] = combo;
        // Two columns of six.
        grid->addWidget(m_Labels[size_t(i)], i % 6, (i / 6) * 2);
        // The eighth probe, i = 7, goes to row 1 with its label in column 2 and its combo in
        // column 3; the first six use columns 0 and 1.
        grid->addWidget(combo, i % 6, (i / 6) * 2 + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Row 6 lies below the six used rows and takes up the spare height, which keeps the combos
    // together at the top.
    grid->setRowStretch(6, 1);
}

// Works in two numberings. Normally the labels count from 1 to 12. With the first two fixed, these
// lose their label and cannot be edited, and the rest count anew: i = 2 becomes "TC1:" and i = 11
// becomes "TC10:". The label text is set on every load, since the previous batch may have left the
// other numbering behind.
void CProbeNamesSummary::LoadPage()
{
    for (size_t i = 0; i < 12; ++i) {
        m_Combos[i]->setEditText(Q(m_ProbeNames[i]));
        const bool shown = m_ProbeEnabled[i] != 0;
        m_Combos[i]->setVisible(shown);
        m_Labels[i]->setVisible(shown);
        m_Combos[i]->setEnabled(!(m_bFixedFirstTwo && i < 2));
        if (m_bFixedFirstTwo && i < 2)
            m_Labels[i]->hide();
        else if (m_bFixedFirstTwo)
            m_Labels[i]->setText(QStringLiteral("TC%1:").arg(long(i) - 1));
        else
            m_Labels[i]->setText(
                DialogText(IDD_DOWNLOAD_PROBE_NAMES, kProbeLabelIds[i], ("&" + std::to_string(i + 1) + ":").c_str()));
    }
}

// Names are read back from all twelve combos, so hidden and fixed probes keep theirs; only those
// the user could edit are committed. isVisibleTo(this) is asked because isVisible() is false for
// every combo while the other page is in front.
void CProbeNamesSummary::SavePage()
{
    for (size_t i = 0; i < 12; ++i) {
        if (m_Combos[i]->isVisibleTo(this) && m_Combos[i]->isEnabled())
            m_Combos[i]->Commit();
        m_ProbeNames[i] = m_Combos[i]->currentText().toStdString();
    }
}

CDownloadDataSheet::CDownloadDataSheet(QWidget* parent) : CPropertySheet(parent)
{
    setObjectName("1296");
    m_pDetails = new CSummaryPPage;
    m_pProbeNames = new CProbeNamesSummary;
    AddPage(m_pDetails);
    AddPage(m_pProbeNames);
}

// --- Per-batch dialog ------------------------------------------------------------------

CDlgDownloadLogger::CDlgDownloadLogger(CLoggerThread& thread, const CLoggerSnapshot& logger, QWidget* parent)
    : QDialog(parent), m_Thread(thread), m_Logger(logger)
{
    setObjectName(QString::number(IDD_DOWNLOAD_LOGGER));
    setWindowTitle(DialogText(IDD_DOWNLOAD_LOGGER, 0, "Download Logger Wizard"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Banner(this, logger));
    auto* grid = new QFormLayout;
    auto named = [this](int id) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::number(id));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    m_pBatch = named(IDC_BATCH_TEXT);
    m_pStart = named(IDC_START_TEXT);
    m_pPaintType = named(IDC_PAINT_TYPE);
    m_pTime = named(IDC_DOWNLOAD_TIME);
    m_pPaintTypeLabel = new QLabel(DialogText(IDD_DOWNLOAD_LOGGER, IDC_PAINT_TYPE_LABEL, "Paint-Type:"), this);
    m_pTimeLabel = new QLabel(DialogText(IDD_DOWNLOAD_LOGGER, IDC_DOWNLOAD_TIME_LABEL, "Download Time:"), this);
    grid->addRow(DialogText(IDD_DOWNLOAD_LOGGER, 65535, "Batch:"), m_pBatch);
    grid->addRow(DialogText(IDD_DOWNLOAD_LOGGER, 65534, "Started:"), m_pStart);
    grid->addRow(m_pPaintTypeLabel, m_pPaintType);
    grid->addRow(m_pTimeLabel, m_pTime);
    top->addLayout(grid, 1);
    layout->addLayout(top);

    m_pCaption = new QLabel(ResourceText(IDS_DOWNLOAD_INFORMATION, "Download information"), this);
    QFont bold = m_pCaption->font();
    bold.setBold(true);
    m_pCaption->setFont(bold);
    layout->addWidget(m_pCaption);
    m_pSheet = new CDownloadDataSheet(this);
    layout->addWidget(m_pSheet, 1);
    m_pProgress = new CProgressButton(this);
    m_pProgress->setObjectName(QString::number(IDC_PROGRESS_BUTTON));
    m_pProgress->hide();
    layout->addWidget(m_pProgress);
    layout->addStretch(0);

    auto* buttons = new QDialogButtonBox(this);
    m_pDownload =
        buttons->addButton(DialogText(IDD_DOWNLOAD_LOGGER, IDC_DOWNLOAD, "&Download"), QDialogButtonBox::AcceptRole);
    m_pDownload->setObjectName(QString::number(IDC_DOWNLOAD));
    m_pDownload->setDefault(true);
    m_pSkip = buttons->addButton(DialogText(IDD_DOWNLOAD_LOGGER, IDC_SKIP, "Skip"), QDialogButtonBox::RejectRole);
    m_pSkip->setObjectName(QString::number(IDC_SKIP));
    // From the first moment of a download, whatever the logger does: a
    // logger that stops answering is left without waiting for its time limit.
    m_pCancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_pCancel->setText(DialogText(IDD_BATCH_SELECT, 2, "Cancel"));
    m_pCancel->setObjectName("2");
    m_pCancel->hide();
    layout->addWidget(buttons);
    connect(m_pDownload, &QPushButton::clicked, this, [this] { OnDownload(); });
    connect(m_pSkip, &QPushButton::clicked, this, &QDialog::reject);
    // Goes through this class's reject(), which during a download only asks the logger thread to
    // stop. The button works again when ShowDownloading(true) starts the next download.
    connect(m_pCancel, &QPushButton::clicked, this, [this] {
        m_pCancel->setEnabled(false);  // once: the download is being stopped
        reject();
    });

    // F1 anywhere in the dialog: the probe names' topic while that page is
    // active, else the download's.
    auto followPage = [this] {
        const bool probeNames = m_pSheet->currentWidget() == m_pSheet->m_pProbeNames;
        qrv::SetHelpContext(this, probeNames ? kHelpProbeNames : kHelpDownloadLogger);
    };
    connect(m_pSheet, &QTabWidget::currentChanged, this, followPage);
    // The first page was already active before the connection was made, so no signal comes for it
    // and the help topic is set by hand.
    followPage();
    qrv::InstallF1Help(this);
}

// Each run starts from a reset window, which lets the caller change the batch members and call
// exec() again on the same object.
int CDlgDownloadLogger::exec()
{
    Refresh();
    return QDialog::exec();
}

void CDlgDownloadLogger::Refresh()
{
    // Stays empty unless a download is saved, so a path left from the previous batch cannot be
    // taken for this one's.
    m_strSavedPath.clear();
    m_pBatch->setText(Q(m_strBatchText));
    m_pStart->setText(Q(m_strStartText));
    // The token is expanded in a copy; m_strPaintType itself stays unexpanded, as OnDownload
    // passes it on to the run as its link.
    std::string paintType = m_strPaintType;
    ExpandResourceToken(paintType, true);
    m_pPaintType->setText(Q(paintType));
    m_pTimeLabel->hide();
    m_pTime->hide();
    const bool paintTypes = m_Logger.HasFeature(13);
    m_pPaintTypeLabel->setVisible(paintTypes);
    m_pPaintType->setVisible(paintTypes);
    // The time is an alternative to the paint type: it needs feature 16 without feature 13, and a
    // count other than 0. A count of 45 is passed to FormatDuration as 4500.
    if (!paintTypes && m_Logger.HasFeature(16) && m_nReady != 0) {
        std::string hint;
        FormatDurationHint(hint, 0);
        m_pTime->setText(Q(FormatDuration(m_nReady * 100, 0) + " " + hint));
        m_pTimeLabel->show();
        m_pTime->show();
    }
    // Has to come before the probe page is loaded, because LoadPage chooses its labels and locks
    // the first two combos by this state.
    m_pSheet->m_pProbeNames->SetFixedFirstTwo(m_Logger.HasFeature(12) || m_Logger.HasFeature(16));
    m_pSheet->m_pDetails->LoadPage();
    m_pSheet->m_pProbeNames->LoadPage();
    m_pSheet->show();
    m_pCaption->show();
    m_pProgress->hide();
    // OnDownload disables both buttons and the end of a download does not enable them, so this is
    // where they come back for the next batch.
    m_pDownload->setEnabled(true);
    m_pSkip->setEnabled(true);
    ShowDownloading(false);
    m_bDownloading = false;
}

void CDlgDownloadLogger::ShowDownloading(bool downloading)
{
    m_pDownload->setVisible(!downloading);
    m_pSkip->setVisible(!downloading);
    m_pCancel->setVisible(downloading);
    m_pCancel->setEnabled(downloading);
    // Hiding the button that was just pressed takes the keyboard focus away from it; Cancel gets
    // it, so that it can be pressed from the keyboard.
    if (downloading)
        m_pCancel->setFocus();
}

void CDlgDownloadLogger::reject()
{
    // While the download runs, Escape and closing stop the logger's wait; a
    // logger that does not let go within the grace time is left behind.
    if (m_bDownloading) {
        m_Thread.Cancel();
        // The timer remembers which run it was started for. If that run ends in time and the
        // dialog is already downloading another batch when the timer fires, the numbers differ and
        // the new download is left alone.
        const int run = m_nRun;
        QTimer::singleShot(m_nStopGraceMs, this, [this, run] {
            if (m_bDownloading && m_nRun == run)
                GiveUpDownload();
        });
        // The dialog stays open here. It is closed either by the outcome of the stopped run or by
        // GiveUpDownload, whichever comes first.
        return;
    }
    QDialog::reject();
}

void CDlgDownloadLogger::GiveUpDownload()
{
    // Comes first, because the message box below runs an event loop in which the late outcome may
    // arrive. With the number raised, the outcome handler sees a foreign run and returns without
    // touching the dialog.
    ++m_nRun;
    // The call on the logger thread holds its own share of the sink and may go on using it after
    // this dialog has let go, so the sink is detached before the pointer is dropped.
    if (m_pRunProgress)
        m_pRunProgress->Detach();
    m_pRunProgress.reset();
    m_bDownloading = false;
    ShowDownloading(false);
    m_pSheet->show();
    m_pCaption->show();
    m_pProgress->hide();
    QMessageBox::warning(this, windowTitle(),
                         ResourceText(IDS_LOGGER_DID_NOT_STOP,
                                      "The logger does not answer: the download of this batch was stopped and "
                                      "nothing was saved. Check that the logger is switched on and connected."));
    // The base class is called directly: the download is already written off and there is nothing
    // left to cancel.
    QDialog::reject();
}

namespace {
// Carries the results from the logger thread to the window by value, so the handler needs no
// access to the run object. The last block result starts at -1, which does not count as a block
// received.
struct DownloadOutcome {
    int32_t begun = 0;
    int32_t last = -1;
    int32_t failures = 0;
    bool saved = false;
    bool abandoned = false;
    std::string path;
};
}  // namespace

// Moves the pages into members, the members into a run object, and the run to the logger thread.
// It returns at once; the second function passed to CallThen closes the dialog later.
void CDlgDownloadLogger::OnDownload()
{
    if (m_bDownloading)
        return;
    CSummaryPPage& details = *m_pSheet->m_pDetails;
    CProbeNamesSummary& names = *m_pSheet->m_pProbeNames;
    details.SavePage();
    names.SavePage();

    auto job = std::make_shared<CDownloadedRun>();
    job->m_strPath = details.m_strFileName;
    job->m_DetailTexts = details.m_CustomTexts;
    job->m_strOperator = details.m_strOperator;
    job->m_strPaintTypeLink = m_strPaintType;
    job->m_ProbeNames = names.m_ProbeNames;
    auto progress = std::make_shared<CProgressButtonSink>(m_pProgress);
    // The run gets only a plain pointer. The sink is kept alive by the shared pointer captured in
    // the call below, and the plain pointer is cleared before that call ends.
    job->m_pProgress = progress.get();
    m_pRunProgress = progress;
    const int run = ++m_nRun;

    m_pSheet->hide();
    m_pCaption->hide();
    m_pProgress->SetFileText({});
    m_pProgress->SetPercent(0);
    m_pProgress->show();
    m_pDownload->setEnabled(false);
    m_pSkip->setEnabled(false);
    ShowDownloading(true);
    m_bDownloading = true;
    // A run that was given up leaves its cancel request standing, as only a delivered outcome
    // clears it. The new run must not start with it.
    m_Thread.ClearCancel();

    // Copies for the logger thread: after a given-up download the call may still be running while
    // the dialog's members are already set for the next batch.
    const int32_t serial = m_Logger.m_nSerial;
    const int32_t batch = m_nBatchId;
    const std::string folder = m_strFolder;
    const std::string templatePath = m_strTemplatePath;
    m_Thread.CallThen(
        [job, progress, serial, batch, folder, templatePath](CDataloggerComLink& link) {
            std::string name;
            DownloadOutcome outcome;
            outcome.begun = link.BeginDownload(*job, serial, batch, folder, name, templatePath);
            int32_t r;
            // Fetches blocks for as long as the result is at least 1 and the failures stay below
            // the limit. A result of 0 or less ends the run by itself; leaving with 1 or more
            // means that the failure limit stopped it, which the handler uses to pick its message.
            do {
                r = link.DownloadNextBlock(*job, batch);
            } while (r >= 1 && job->m_nFailures < kAbortAfterFailures);
            outcome.last = r;
            outcome.failures = job->m_nFailures;
            outcome.saved = job->WasSaved();
            outcome.abandoned = job->IsAbandoned();
            outcome.path = job->m_strPath;
            job->m_pProgress = nullptr;
            return outcome;
        },
        this,
        [this, run](const DownloadOutcome& outcome) {
            if (run != m_nRun)
                return;  // given up already; the dialog may show another batch by now
            m_pRunProgress.reset();
            m_bDownloading = false;
            ShowDownloading(false);
            m_Thread.ClearCancel();
            m_pSheet->show();
            m_pCaption->show();
            m_pProgress->hide();
            if (outcome.saved) {
                m_strSavedPath = outcome.path;
                accept();
                return;
            }
            // The order decides the message. A timeout while preparing is reported before the
            // failure limit, and a file that could not be written is assumed only when neither
            // applies and the run was not abandoned. An abandoned run closes without a message,
            // because no fault needs reporting.
            if (outcome.begun == kWaitTimedOut) {
                QMessageBox::warning(this, windowTitle(),
                                     ResourceText(IDS_LOGGER_STOPPED_ANSWERING,
                                                  "The logger stopped answering while it prepared the batch; nothing "
                                                  "was saved. Check that the logger is switched on and connected, "
                                                  "then download the batch again."));
            } else if (outcome.last >= 1 && outcome.failures >= kAbortAfterFailures) {
                QMessageBox::warning(this, windowTitle(),
                                     ResourceText(IDS_DOWNLOAD_ABORTED,
                                                  "Downloading aborted due to communication problems with the "
                                                  "logger. Ensure that the logger is turned on, has enough power "
                                                  "and is connected to the PC."));
            } else if (!outcome.abandoned) {
                // The readings arrived but the file could not be written.
                QString text = ResourceText(IDS_DOCUMENT_NOT_SAVED, "The document %1 could not be saved.");
                QMessageBox::warning(this, windowTitle(), text.replace("%1", Q(outcome.path)));
            }
            QDialog::reject();
        });
}

}  // namespace qrv::logger
