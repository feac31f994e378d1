#include "ui/common/filedialog.h"

#include "platform/text/pathtext.h"
#include "ui/controls/uitexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

namespace {

enum : int {
    IDS_UNLISTED_FILES = 60050,
    IDS_UNLISTED_CHOOSE = 60051,
    IDS_UNLISTED_SEVERAL = 60052,
    IDS_FILE_EXISTS_REPLACE = 7900,
};

constexpr char16_t kReplacement = 0xFFFD;

QString Shown(const std::string& bytes) { return QString::fromStdString(qrv::displayPath(bytes)); }

}  // namespace

CUnlistedFiles::CUnlistedFiles(QFileDialog* dialog) : QObject(dialog), m_dialog(dialog)
{
    m_edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    if (grid) {
        m_label = new QLabel(qrv::ui::ResourceText(IDS_UNLISTED_FILES, "Files with &unreadable names:"), dialog);
        m_list = new QComboBox(dialog);
        m_list->setObjectName(QStringLiteral("unlistedFiles"));
        m_list->setPlaceholderText(qrv::ui::ResourceText(IDS_UNLISTED_CHOOSE, "Choose a file"));
        m_list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_label->setBuddy(m_list);
        const int row = grid->rowCount();
        grid->addWidget(m_label, row, 0);
        auto* line = new QHBoxLayout;
        line->addWidget(m_list);
        line->addStretch(1);
        grid->addLayout(line, row, 1, 1, grid->columnCount() - 1);
        m_label->hide();
        m_list->hide();
        connect(m_list, &QComboBox::activated, this, [this](int index) {
            if (m_edit && index >= 0) {
                m_edit->setText(m_list->itemText(index));
                m_edit->setFocus();
            }
        });
    }
    connect(dialog, &QFileDialog::directoryEntered, this, [this] { Refresh(); });
    connect(dialog, &QFileDialog::filterSelected, this, [this] { Refresh(); });
    // The folder a dialog opens in is set after it is made.
    dialog->installEventFilter(this);
    // After the dialog's own update, which finds no such file in its listing.
    if (m_edit)
        connect(m_edit, &QLineEdit::textChanged, this, [this] { UpdateAcceptButton(); });
}

bool CUnlistedFiles::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialog && event->type() == QEvent::Show)
        Refresh();
    return QObject::eventFilter(watched, event);
}

std::string CUnlistedFiles::NativePath(const QString& path, int* matches)
{
    std::string bytes = qrv::ui::PathBytes(path);
    if (matches)
        *matches = 1;
    std::error_code ec;
    if (!path.contains(QChar(kReplacement)) || std::filesystem::symlink_status(bytes, ec).type() !=
                                                   std::filesystem::file_type::not_found)
        return bytes;
    const size_t slash = bytes.rfind('/');
    // The folder with its '/', or nothing for a bare name.
    const std::string folder = slash == std::string::npos ? std::string() : bytes.substr(0, slash + 1);
    const std::vector<std::string> names = qrv::namesShownAs(folder, bytes.substr(folder.size()));
    if (matches)
        *matches = int(names.size());
    if (names.size() != 1)
        return bytes;
    return folder + names.front();
}

CUnlistedFiles::Outcome CUnlistedFiles::Check(std::string& native)
{
    const QStringList files = m_dialog->selectedFiles();
    if (files.isEmpty() || !files.first().contains(QChar(kReplacement)))
        return Outcome::Plain;
    int matches = 0;
    native = NativePath(files.first(), &matches);
    if (matches == 0 || native == qrv::ui::PathBytes(files.first()))
        return Outcome::Plain;
    const QString name = QFileInfo(files.first()).fileName();
    if (matches > 1) {
        QMessageBox::warning(m_dialog, qrv::ui::ProgramTitle(),
                             qrv::ui::ResourceText(IDS_UNLISTED_SEVERAL,
                                                   "Several files in this folder show as \"%1\". Rename all but "
                                                   "one of them to open it here.")
                                 .arg(name));
        return Outcome::Stay;
    }
    if (m_dialog->acceptMode() == QFileDialog::AcceptSave && !m_dialog->testOption(QFileDialog::DontConfirmOverwrite)) {
        const QString question = qrv::ui::ResourceText(IDS_FILE_EXISTS_REPLACE,
                                                       "The file '%s' already exists.\n\nDo you want to replace it?")
                                     .replace(QStringLiteral("%s"), name);
        if (QMessageBox::question(m_dialog, qrv::ui::ProgramTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            return Outcome::Stay;
    }
    return Outcome::Resolved;
}

void CUnlistedFiles::Refresh()
{
    if (!m_list)
        return;
    m_list->clear();
    // Files only (a folder is entered, not chosen), of the file type chosen.
    const QString filter = m_dialog->selectedNameFilter();
    const qsizetype open = filter.lastIndexOf(QLatin1Char('(')), close = filter.lastIndexOf(QLatin1Char(')'));
    const QStringList patterns = open >= 0 && close > open
                                     ? filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                     : QStringList();
    std::string folder = qrv::ui::PathBytes(m_dialog->directory().absolutePath());
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    for (const std::string& name : qrv::namesNotUtf8(folder)) {
        std::error_code ec;
        if (std::filesystem::is_directory(folder + name, ec))
            continue;
        const QString shown = Shown(name);
        if (patterns.isEmpty() || QDir::match(patterns, shown))
            m_list->addItem(shown);
    }
    m_list->setCurrentIndex(-1);
    const bool any = m_list->count() > 0;
    m_label->setVisible(any);
    m_list->setVisible(any);
}

void CUnlistedFiles::UpdateAcceptButton()
{
    if (!m_edit || !m_edit->text().contains(QChar(kReplacement)))
        return;
    auto* box = m_dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* accept = box ? box->button(m_dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                              : QDialogButtonBox::Save)
                              : nullptr;
    const QStringList files = m_dialog->selectedFiles();
    int matches = 0;
    if (accept && !files.isEmpty()) {
        NativePath(files.first(), &matches);
        if (matches >= 1)
            accept->setEnabled(true);
    }
}

CFileDialogEx::CFileDialogEx(bool open, const std::string& defaultExt, const std::string& fileName, unsigned flags,
                             const std::string& filter, QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    m_Unlisted = new CUnlistedFiles(this);
    m_ofn.defaultExt = defaultExt;
    m_ofn.file = fileName;
    m_ofn.flags = flags;
    m_Filters = qrv::ui::FilterListFromResource(QString::fromStdString(filter));
    if (!m_Filters.isEmpty())
        setNameFilters(m_Filters);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString&) {
        syncFromDialog();
        OnFileNameChange();
    });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) {
        syncFromDialog();
        OnFolderChange();
    });
    connect(this, &QFileDialog::filterSelected, this, [this](const QString&) {
        syncFromDialog();
        OnTypeChange();
    });
}

void CFileDialogEx::syncFromDialog()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty())
        m_ofn.file = CUnlistedFiles::NativePath(files.first());
    m_ofn.initialDir = directory().absolutePath().toStdString();
    const int index = int(m_Filters.indexOf(selectedNameFilter()));
    m_ofn.filterIndex = index < 0 ? 0 : index + 1;
}

int CFileDialogEx::DoModal()
{
    if (!m_ofn.defaultExt.empty())
        setDefaultSuffix(QString::fromStdString(m_ofn.defaultExt));
    if (!m_ofn.title.empty())
        setWindowTitle(QString::fromStdString(m_ofn.title));
    if (!m_ofn.initialDir.empty())
        setDirectory(QString::fromStdString(m_ofn.initialDir));
    if (!m_ofn.file.empty())
        selectFile(QString::fromStdString(m_ofn.file));
    if (m_ofn.filterIndex >= 1 && m_ofn.filterIndex <= m_Filters.size())
        selectNameFilter(m_Filters[m_ofn.filterIndex - 1]);
    if (acceptMode() == QFileDialog::AcceptOpen)
        setFileMode((m_ofn.flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                    : (m_ofn.flags & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.flags & OFN_OVERWRITEPROMPT));
    setOption(QFileDialog::ReadOnly, false);
    OnInitDone();
    const int result = exec();
    syncFromDialog();
    if (result != QDialog::Accepted)
        return IDCANCEL_DIALOG;
    // In the program's path form, which keeps a name's bytes.
    m_Chosen.clear();
    for (const QString& file : selectedFiles())
        m_Chosen << qrv::ui::PathText(CUnlistedFiles::NativePath(file));
    if (!m_Chosen.isEmpty())
        m_ofn.file = qrv::ui::PathBytes(m_Chosen.first());
    return IDOK_DIALOG;
}

void CFileDialogEx::accept()
{
    std::string native;
    const CUnlistedFiles::Outcome outcome = m_Unlisted->Check(native);
    if (outcome == CUnlistedFiles::Outcome::Stay)
        return;
    syncFromDialog();
    if (OnFileNameOK())
        return;
    // The toolkit does not know the file behind the shown name: it is
    // accepted here, as found.
    if (outcome == CUnlistedFiles::Outcome::Resolved)
        QDialog::accept();
    else
        QFileDialog::accept();
}

CBrowseDirectory::CBrowseDirectory(const std::string& initialFolder, QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(qrv::ui::ResourceText(1085, "Modify Location"));
    setLabelText(QFileDialog::FileName, qrv::ui::DialogText(187, 65535, "Folder &name:"));
    setLabelText(QFileDialog::Accept, qrv::ui::ResourceText(1084, "OK"));
    if (!initialFolder.empty())
        setDirectory(QString::fromStdString(initialFolder));
}

int CBrowseDirectory::DoModal()
{
    if (exec() != QDialog::Accepted)
        return IDCANCEL_DIALOG;
    const QStringList chosen = selectedFiles();
    m_strPath = qrv::ui::PathBytes(chosen.isEmpty() ? directory().absolutePath() : chosen.first());
    return IDOK_DIALOG;
}

bool BrowseForFolder(std::string& path, QWidget* parent)
{
    CBrowseDirectory dialog(path, parent);
    if (dialog.DoModal() != IDOK_DIALOG)
        return false;
    path = dialog.GetPath();
    if (path.empty() || path.back() != '/')
        path += '/';
    return true;
}
