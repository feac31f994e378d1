#include "ui/import/importdlg.h"

#include "data/importcommand.h"
#include "data/importcommon.h"
#include "settings/settings.h"
#include "ui/common/filedialog.h"
#include "ui/controls/uitexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {
constexpr const char* kSection = "Import";
constexpr const char* kTemplateValue = "Template";
constexpr int kImportFolder = 9;
constexpr int kTemplateFolder = 4;
constexpr int kTipChooseTemplate = 55024;
}  // namespace

CImportDlg::CImportDlg(QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ReadOnly, false);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setWindowTitle(ResourceText(1151, "Import"));
    setLabelText(QFileDialog::Accept, ResourceText(1152, "&Import"));
    setNameFilters(qrv::ui::FilterListFromResource(ResourceText(
        1150, "Profiles (*.csv,*.bch,*.txt)|*.csv;*.txt;*.bch;;*.qrv|RiloSoft/Brenix V2.X Export(*.bch)|*.bch|"
              "Comma-separated values (*.csv)|*.csv|Text files (*.txt)|*.txt|All Files (*.*)|*.*||")));
    std::string folder;
    qrv::GetFolderSetting(kImportFolder, folder);
    setDirectory(QString::fromStdString(folder));

    // The extra controls below the standard ones.
    m_name = new QLineEdit(this);
    m_name->setObjectName(QString::number(IDC_NEW_FILE_NAME));
    m_name->setEnabled(false);
    m_template = new qrv::ui::CPathStatic(this);
    m_template->setObjectName(QString::number(IDC_TEMPLATE_PATH));
    m_template->SetText(QString::fromStdString(qrv::ReadSettingString(kSection, kTemplateValue, {})));
    m_choose = new QPushButton(DialogText(kDialogTemplate, IDC_CHOOSE_TEMPLATE, "..."), this);
    m_choose->setToolTip(ResourceText(kTipChooseTemplate, "Choose a template"));
    m_choose->setObjectName(QString::number(IDC_CHOOSE_TEMPLATE));
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(DialogText(kDialogTemplate, 65535, "New file name:"), this), row, 0);
        grid->addWidget(m_name, row, 1, 1, grid->columnCount() - 1);
        grid->addWidget(new QLabel(DialogText(kDialogTemplate, 65534, "Template:"), this), row + 1, 0);
        auto* line = new QHBoxLayout;
        line->addWidget(m_template, 1);
        line->addWidget(m_choose);
        grid->addLayout(line, row + 1, 1, 1, grid->columnCount() - 1);
    }
    m_unlisted = new CUnlistedFiles(this);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { UpdatePreview(path); });
    // A file the listing leaves out is chosen by its shown name.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text.contains(QChar(0xFFFD)) && !selectedFiles().isEmpty())
                UpdatePreview(selectedFiles().front());
        });
    connect(m_choose, &QPushButton::clicked, this, [this] { OnChooseTemplate(); });
}

std::string CImportDlg::GetSourcePath() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : CUnlistedFiles::NativePath(files.front());
}

void CImportDlg::UpdatePreview(const QString& path)
{
    const std::string source = CUnlistedFiles::NativePath(path);
    std::error_code ec;
    std::string name;
    if (!source.empty() && std::filesystem::is_regular_file(source, ec)) {
        name = qrv::ProposeImportFileName(source);
        // A name already taken in the target folder gives way to a free one.
        if (!name.empty() && !m_targetFolder.empty())
            name = std::filesystem::path(qrv::FreeFilePath(m_targetFolder, name)).filename().string();
    }
    m_name->setText(QString::fromStdString(name));
    m_name->setEnabled(!name.empty());
}

void CImportDlg::OnChooseTemplate()
{
    QFileDialog chooser(this);
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setWindowTitle(ResourceText(1153, "Select template"));
    // "%s (*.%s)|*.%s|...": the kind's name, then its extension twice.
    QString filled = ResourceText(1069, "%s (*.%s)|*.%s|All Files (*.*)|*.*||");
    if (const int first = filled.indexOf("%s"); first >= 0)
        filled.replace(first, 2, ResourceText(1154, "Templates"));
    filled.replace("%s", "tem");
    chooser.setNameFilters(qrv::ui::FilterListFromResource(filled));
    const QString current = m_template->GetText();
    if (!current.isEmpty() && QFileInfo(current).exists()) {
        chooser.selectFile(current);
    } else {
        std::string folder;
        qrv::GetFolderSetting(kTemplateFolder, folder);
        chooser.setDirectory(QString::fromStdString(folder));
    }
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        m_template->SetText(chooser.selectedFiles().front());
    else
        setFocus();
}

void CImportDlg::accept()
{
    std::string native;
    const CUnlistedFiles::Outcome outcome = m_unlisted->Check(native);
    if (outcome == CUnlistedFiles::Outcome::Stay)
        return;
    m_newFileName = m_name->text().toStdString();
    m_templatePath = m_template->GetText().toStdString();
    // The toolkit does not know the file behind the shown name.
    if (outcome == CUnlistedFiles::Outcome::Resolved)
        QDialog::accept();
    else
        QFileDialog::accept();
}

void CImportDlg::done(int result)
{
    if (!m_settingWritten) {
        m_settingWritten = true;
        qrv::WriteSettingString(kSection, kTemplateValue, m_template->GetText().toStdString());
    }
    QFileDialog::done(result);
}
