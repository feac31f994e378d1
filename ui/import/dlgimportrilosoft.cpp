/*
 * Lets the user pick a database, a target folder and a template, then runs the import with them.
 * The path fields themselves hold the state: the constructor fills them with defaults, the browse
 * handlers replace their text, and OnOK reads them back. The two check boxes drive UpdateControls,
 * which decides whether the batch rows and OK can be used. The import is called directly from OnOK
 * and reports its progress into a label; a failed check or open leaves the dialog up, while a
 * finished import shows its summary and closes it.
 */
#include "ui/import/dlgimportrilosoft.h"

#include "data/access/tablesource.h"
#include "data/importcommon.h"
#include "data/riloimport.h"
#include "data/uiservices.h"
#include "settings/settings.h"
#include "ui/common/filedialog.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

using qrv::ui::CPathStatic;
using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

// Numbers of the folder settings read through folderSetting. The template and profile folders
// supply the starting paths and the fallbacks of their choosers; the paint type folder has no
// field in the dialog and goes straight into the import options.
constexpr int kTemplateFolder = 4;
constexpr int kProfileFolder = 8;
constexpr int kPaintTypeFolder = 3;

// The database last imported from, kept so that the next import starts there.
constexpr const char* kSection = "Import";
constexpr const char* kLastDatabase = "RiloSoftDatabase";

// Titles, filters and tool tips of the choosers.
enum : int {
    kTitleChooseDatabase = 55020,
    kFilterDatabase = 55021,
    kTitleChooseFolder = 55022,
    kTitleChooseTemplate = 55023,
    kTipChooseTemplate = 55024,
    kTipChooseDatabase = 55025,
    kTipChooseFolder = 55026,
    kFilterAllFiles = 55027,
};

// Where the database chooser starts: the last database imported from, else
// the database's usual name in the user's documents folder.
QString defaultDatabase()
{
    // Neither path is tested for existence here. A remembered file that has since gone still
    // appears in the source field, and OnOK reports it.
    const std::string last = qrv::ReadSettingString(kSection, kLastDatabase);
    if (!last.empty())
        return qrv::ui::PathText(last);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("rilosoft.mdb");
}

// The folder a path field names: the folder itself, or the folder of a file;
// `fallback` when neither exists.
std::string folderOfField(const std::string& path, const std::string& fallback)
{
    // The path's bytes throughout: a name that is not UTF-8 is a folder too.
    std::error_code ec;
    if (path.empty())
        return fallback;
    // Made absolute first so that a bare file name has a parent too: with the working directory
    // /data, "a.mdb" becomes /data/a.mdb and gives /data. The error_code overloads report a bad
    // path through ec instead of throwing.
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec)
        return fallback;
    if (std::filesystem::is_directory(full, ec))
        return full.string();
    // For a path that ends in a slash, parent_path() only takes the slash off: a missing /x/gone/
    // is tested as /x/gone and ends at the fallback, while a missing /x/gone gives /x if that
    // exists.
    if (std::filesystem::is_directory(full.parent_path(), ec))
        return full.parent_path().string();
    return fallback;
}

std::string folderSetting(int n)
{
    std::string folder;
    qrv::GetFolderSetting(n, folder);
    return folder;
}

// The progress text of the dialog, repainted at once.
class LabelProgress : public qrv::IImportProgress {
public:
    explicit LabelProgress(QLabel* label) : m_label(label) {}
    void ShowProgress(const std::string& text) override
    {
        m_label->setText(QString::fromStdString(text));
        // The import is called on the GUI thread, so a paint that setText() merely schedules could
        // wait until the import returns; repaint() draws the text before going on.
        m_label->repaint();
    }

private:
    // Not owned. The label is a child of the dialog and so outlives this object, which is a local
    // in OnOK.
    QLabel* m_label;
};

// The control id in decimal becomes the object name, so the button can be found by its number. The
// caller places the button in a layout and connects its click.
QPushButton* browseButton(QWidget* parent, int id, const QString& tip)
{
    auto* b = new QPushButton(DialogText(CDlgImportRiloSoft::kDialogTemplate, id, "..."), parent);
    b->setObjectName(QString::number(id));
    b->setToolTip(tip);
    return b;
}

}  // namespace

// Builds all rows, then connects the signals, and calls UpdateControls last because that method
// dereferences the row widgets and the OK button. User level 0 gets the dialog without the
// template row.
CDlgImportRiloSoft::CDlgImportRiloSoft(int userLevel, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(DialogText(kDialogTemplate, 0, "Import RiloSoft/Brenix Version 2"));
    auto* layout = new QVBoxLayout(this);

    // Paths are shown at a width where they can be read; longer ones are
    // shortened in the middle with the whole path as tool tip.
    const int pathWidth = fontMetrics().averageCharWidth() * 56;
    auto pathStatic = [&](QWidget* owner, int id) {
        auto* p = new CPathStatic(owner);
        p->setObjectName(QString::number(id));
        p->setMinimumWidth(pathWidth);
        return p;
    };

    // The source row stands in a group of its own so that its label, path
    // and button line up with the rows of the groups below.
    auto* sourceGroup = new QGroupBox(this);
    auto* sourceGrid = new QGridLayout(sourceGroup);
    auto* sourceLabel = new QLabel(DialogText(kDialogTemplate, 65535, "Source:"), sourceGroup);
    m_source = pathStatic(sourceGroup, IDC_SOURCE);
    m_source->SetText(defaultDatabase());
    auto* browseSource =
        browseButton(sourceGroup, IDC_BROWSE_SOURCE, ResourceText(kTipChooseDatabase, "Choose the database"));
    sourceGrid->addWidget(sourceLabel, 0, 0);
    sourceGrid->addWidget(m_source, 0, 1);
    sourceGrid->addWidget(browseSource, 0, 2);
    sourceGrid->setColumnStretch(1, 1);
    layout->addWidget(sourceGroup);

    auto* paintGroup = new QGroupBox(DialogText(kDialogTemplate, 65534, "Paint-Types"), this);
    auto* paintLayout = new QVBoxLayout(paintGroup);
    m_paintTypes = new QCheckBox(DialogText(kDialogTemplate, IDC_PAINT_TYPES, "Import"), paintGroup);
    m_paintTypes->setObjectName(QString::number(IDC_PAINT_TYPES));
    m_paintTypes->setChecked(true);
    paintLayout->addWidget(m_paintTypes);
    layout->addWidget(paintGroup);

    auto* batchGroup = new QGroupBox(DialogText(kDialogTemplate, 65533, "Batches/Profiles"), this);
    auto* grid = new QGridLayout(batchGroup);
    m_batches = new QCheckBox(DialogText(kDialogTemplate, IDC_BATCHES, "Import"), batchGroup);
    m_batches->setObjectName(QString::number(IDC_BATCHES));
    m_batches->setChecked(true);
    // The check box spans all three columns, so its text does not widen the label column that is
    // lined up with the source group.
    grid->addWidget(m_batches, 0, 0, 1, 3);
    m_targetLabel = new QLabel(DialogText(kDialogTemplate, IDC_TARGET_LABEL, "Target Folder:"), batchGroup);
    m_targetLabel->setObjectName(QString::number(IDC_TARGET_LABEL));
    m_target = pathStatic(batchGroup, IDC_TARGET);
    m_target->SetText(qrv::ui::PathText(folderSetting(kProfileFolder)));
    m_browseTarget =
        browseButton(batchGroup, IDC_BROWSE_TARGET, ResourceText(kTipChooseFolder, "Choose the target folder"));
    grid->addWidget(m_targetLabel, 1, 0);
    grid->addWidget(m_target, 1, 1);
    grid->addWidget(m_browseTarget, 1, 2);
    m_templateLabel = new QLabel(DialogText(kDialogTemplate, IDC_TEMPLATE_LABEL, "Template:"), batchGroup);
    m_templateLabel->setObjectName(QString::number(IDC_TEMPLATE_LABEL));
    m_template = pathStatic(batchGroup, IDC_TEMPLATE);
    // The file name is appended without a separator, so this counts on the folder setting ending
    // in a slash, the form OnBrowseTarget also gives the target folder.
    m_template->SetText(qrv::ui::PathText(folderSetting(kTemplateFolder) + "default.tem"));
    m_browseTemplate =
        browseButton(batchGroup, IDC_BROWSE_TEMPLATE, ResourceText(kTipChooseTemplate, "Choose a template"));
    grid->addWidget(m_templateLabel, 2, 0);
    grid->addWidget(m_template, 2, 1);
    grid->addWidget(m_browseTemplate, 2, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(batchGroup);
    if (userLevel == 0) {
        // The row is hidden, not left out: the field keeps its text, so OnOK still passes the
        // default template path to the import.
        m_templateLabel->hide();
        m_template->hide();
        m_browseTemplate->hide();
    }

    // One label column for every row of both groups.
    int labelWidth = 0;
    for (QLabel* l : {sourceLabel, m_targetLabel, m_templateLabel})
        labelWidth = std::max(labelWidth, l->sizeHint().width());
    // The two grids size their columns independently, so both get the widest label as their
    // minimum: with label widths of 50, 90 and 70, both first columns are at least 90 wide. The
    // template label counts even when it is hidden.
    sourceGrid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnMinimumWidth(0, labelWidth);

    // The progress text keeps its height while it changes.
    m_progress = new QLabel(this);
    m_progress->setObjectName(QString::number(IDC_PROGRESS));
    m_progress->setWordWrap(true);
    m_progress->setFixedHeight(fontMetrics().lineSpacing() * 2);
    layout->addWidget(m_progress);
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(DialogText(kDialogTemplate, 1, "OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName("1");
    QPushButton* cancel = buttons->addButton(DialogText(kDialogTemplate, 2, "Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("2");
    layout->addWidget(buttons);

    // OK goes to OnOK and not directly to accept(), so that the dialog can stay open when the
    // database is missing or cannot be opened.
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browseSource, &QPushButton::clicked, this, [this] { OnBrowseSource(); });
    connect(m_browseTarget, &QPushButton::clicked, this, [this] { OnBrowseTarget(); });
    connect(m_browseTemplate, &QPushButton::clicked, this, [this] { OnBrowseTemplate(); });
    connect(m_paintTypes, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(m_batches, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    // The boxes were checked before their signals were connected, so the first state has to be
    // applied by hand.
    UpdateControls();
    FitWindowTitle(this);
}

// Runs on every toggle of either box. Enabling does not show a widget, so a template row hidden
// for user level 0 stays hidden. With both boxes off there is nothing to import, and OK is
// disabled.
void CDlgImportRiloSoft::UpdateControls()
{
    const bool batches = m_batches->isChecked();
    // A row that is off is off as a whole: label, value and button.
    for (QWidget* w : {static_cast<QWidget*>(m_targetLabel), static_cast<QWidget*>(m_target),
                       static_cast<QWidget*>(m_browseTarget), static_cast<QWidget*>(m_templateLabel),
                       static_cast<QWidget*>(m_template), static_cast<QWidget*>(m_browseTemplate)})
        w->setEnabled(batches);
    m_ok->setEnabled(batches || m_paintTypes->isChecked());
}

void CDlgImportRiloSoft::OnBrowseSource()
{
    // The filter text is a row of description and pattern pairs, separated by bars and closed by
    // two bars.
    CFileDialogEx chooser(true, std::string(), std::string(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                          (ResourceText(kFilterDatabase, "RiloSoft/Brenix V2.X databases") + "|*.mdb|" +
                           ResourceText(kFilterAllFiles, "All files") + "|*||")
                              .toStdString(),
                          this);
    chooser.m_ofn.title = ResourceText(kTitleChooseDatabase, "Choose the database").toStdString();
    const std::string current = qrv::ui::PathBytes(m_source->GetText());
    chooser.m_ofn.initialDir = folderOfField(
        current, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    std::error_code ec;
    // The current file is handed to the chooser only if it exists; otherwise the chooser gets just
    // the starting folder. Cancelling leaves the field as it was.
    if (std::filesystem::is_regular_file(current, ec))
        chooser.m_ofn.file = std::filesystem::absolute(current, ec).string();
    if (chooser.DoModal() == IDOK_DIALOG && !chooser.m_ofn.file.empty())
        m_source->SetText(qrv::ui::PathText(chooser.m_ofn.file));
}

void CDlgImportRiloSoft::OnBrowseTarget()
{
    CBrowseDirectory chooser(folderOfField(qrv::ui::PathBytes(m_target->GetText()), folderSetting(kProfileFolder)),
                             this);
    chooser.setWindowTitle(ResourceText(kTitleChooseFolder, "Choose the target folder"));
    if (chooser.DoModal() == IDOK_DIALOG && !chooser.GetPath().empty()) {
        std::string folder = chooser.GetPath();
        // The target is kept with a closing slash: /data/jobs becomes /data/jobs/, while / stays
        // as it is. back() needs the non-empty test above.
        if (folder.back() != '/')
            folder += '/';
        m_target->SetText(qrv::ui::PathText(folder));
    }
}

void CDlgImportRiloSoft::OnBrowseTemplate()
{
    CFileDialogEx chooser(true, std::string(), std::string(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                          (ResourceText(1154, "Templates") + "|*.tem|" + ResourceText(kFilterAllFiles, "All files") +
                           "|*||")
                              .toStdString(),
                          this);
    chooser.m_ofn.title = ResourceText(kTitleChooseTemplate, "Choose a template").toStdString();
    // Starts in the folder of the template now shown, or in the template folder setting when that
    // folder cannot be found. Unlike the source chooser, it is not given the current file.
    chooser.m_ofn.initialDir =
        folderOfField(qrv::ui::PathBytes(m_template->GetText()), folderSetting(kTemplateFolder));
    if (chooser.DoModal() == IDOK_DIALOG && !chooser.m_ofn.file.empty())
        m_template->SetText(qrv::ui::PathText(chooser.m_ofn.file));
}

// Checks the file, collects the options, opens the database and imports, in that order. Both error
// returns come before the import starts and keep the dialog open with its choices, so the user can
// pick another file and press OK again.
void CDlgImportRiloSoft::OnOK()
{
    const std::string database = qrv::ui::PathBytes(m_source->GetText());
    std::error_code ec;
    // False for an empty field, a folder or a file that cannot be examined as well as for a
    // missing one; all of them get the same message.
    if (!std::filesystem::is_regular_file(database, ec)) {
        qrv::Ui().MessageBox(qrv::FormatResource(ResourceText(1293, "File '%s' does not exist. Please specify a valid "
                                                                    "RiloSoft/Brenix V2.X import file.")
                                                     .toStdString(),
                                                 database),
                             {}, qrv::MB_OK | qrv::MB_ICONERROR);
        return;
    }
    qrv::RiloImportOptions options;
    options.importPaintTypes = m_paintTypes->isChecked();
    options.importBatches = m_batches->isChecked();
    options.targetFolder = qrv::ui::PathBytes(m_target->GetText());
    options.paintTypeFolder = folderSetting(kPaintTypeFolder);
    options.templatePath = qrv::ui::PathBytes(m_template->GetText());
    options.databaseSize = std::filesystem::file_size(database, ec);
    // On failure file_size() returns the largest value of its type, which would pass for an
    // enormous database, so the size is set to 0 instead.
    if (ec)
        options.databaseSize = 0;
    // Declared outside the block below because the summary needs it after the wait cursor and the
    // database source have been destroyed at the block's end.
    qrv::RiloImportReport report;
    {
        qrv::WaitCursor wait;
        std::string error;
        std::unique_ptr<qrv::access::TableSource> source = qrv::access::openAccessDatabase(database, error);
        if (!source) {
            qrv::Ui().MessageBox(
                qrv::FormatResource(ResourceText(7901, "The database '%s' could not be opened.\n\n%s").toStdString(),
                                    database, error),
                {}, qrv::MB_OK | qrv::MB_ICONERROR);
            return;
        }
        // Remembered only once the database has opened, so a file that cannot be read does not
        // become the next starting point. It is written before the import and does not depend on
        // the import's outcome.
        qrv::WriteSettingString(kSection, kLastDatabase, database);
        LabelProgress progress(m_progress);
        report = qrv::ImportRiloSoftDatabase(*source, options, &progress);
    }
    // Which files were written, replaced and kept.
    qrv::Ui().MessageBox(qrv::RiloImportSummary(report), {}, qrv::MB_OK | qrv::MB_ICONINFORMATION);
    // Reached whatever the report contains: the summary tells the user the outcome, and the dialog
    // closes as accepted.
    accept();
}
