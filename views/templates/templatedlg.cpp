/*
 * Seeds a dialog with a profile's current template name and the saved flags, runs it, and on OK
 * copies the chosen parts of the template file into the profile. ChooseProfileTemplate drives the
 * sequence: Init, then the runner or exec(), then ApplyTemplate with what accept() collected. Each
 * list entry carries its flag bit as user data, so Init and accept() work from bits and do not
 * depend on row order.
 */
#include "views/templates/templatedlg.h"

#include "data/profilechannels.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"
#include "views/pages/templatepages.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using qrv::ui::ResourceText;

// The bits are separate powers of two and combine with OR: oven setup, probe setup and notes
// together give 1 + 4 + 256 = 261.
const TemplatePart kTemplateParts[5] = {
    {1, 51330, " Oven setup"},
    {2, 51331, "Paint-Type setup"},
    {4, 51332, " Probe setup"},
    {64, 51333, " Definition of results"},
    {256, 51334, "Notes"},
};

namespace {

// The static is built on first use, so a runner can be set at any point of start-up. While it is
// empty, the dialog runs through exec().
TemplateDialogRunner& runner()
{
    static TemplateDialogRunner r;
    return r;
}

}  // namespace

void SetTemplateDialogRunner(TemplateDialogRunner r) { runner() = std::move(r); }

CDlgProfileTemplate::CDlgProfileTemplate(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ResourceText(51335, "Template"));
    auto* label = new QLabel(ResourceText(51336, "Profile &template:"), this);
    m_path = new QLineEdit(this);
    m_path->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
    label->setBuddy(m_path);
    m_attach = new QPushButton(ResourceText(51337, "&Attach..."), this);
    m_attach->setToolTip(ResourceText(1153, "Select template"));
    m_copyAll = new QRadioButton(ResourceText(51338, "&Copy all details"), this);
    m_specify = new QRadioButton(ResourceText(51339, "&Specify details"), this);
    m_list = new QListWidget(this);
    for (const TemplatePart& part : kTemplateParts) {
        auto* item = new QListWidgetItem(ResourceText(part.textId, part.text).trimmed(), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setData(Qt::UserRole, part.bit);
        item->setCheckState(Qt::Checked);
    }
    // Has to follow the loop above: sizeHintForRow gives -1 for a row that does not exist.
    m_list->setMinimumHeight(m_list->sizeHintForRow(0) * 6);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgProfileTemplate::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_attach, &QPushButton::clicked, this, [this] { Attach(); });
    // The two radio buttons share a parent and exclude each other, so this one signal covers a
    // switch in either direction.
    connect(m_copyAll, &QRadioButton::toggled, this, [this] { radioChanged(); });

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_attach);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(pathRow);
    layout->addWidget(m_copyAll);
    layout->addWidget(m_specify);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
}

// With flags 5, the entries for bits 1 and 4 are ticked. With -1 all bits are set, so the whole
// list is ticked although it is disabled.
void CDlgProfileTemplate::Init(const QString& path, int flags)
{
    m_strPath = path;
    m_nFlags = flags;
    m_path->setText(path);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        item->setCheckState((flags & item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    (flags == -1 ? m_copyAll : m_specify)->setChecked(true);
    // toggled is not sent when the button already had its state, so the list is brought into step
    // here.
    radioChanged();
}

void CDlgProfileTemplate::radioChanged() { m_list->setEnabled(!m_copyAll->isChecked()); }

bool CDlgProfileTemplate::Attach()
{
    std::string folder;
    qrv::GetFolderSetting(4, folder);
    LinkFileRequest request;
    request.title = ResourceText(1153, "Select template");
    request.folder = QString::fromStdString(folder);
    request.startPath = m_path->text().isEmpty() ? request.folder : m_path->text();
    request.extension = QStringLiteral("tem");
    const QString name = ResourceText(1154, "Templates");
    request.filters << QStringLiteral("%1 (*.tem)").arg(name) << ResourceText(51340, "All Files (*)");
    const QString chosen = ChooseLinkFile(this, request);
    if (chosen.isEmpty()) {
        setFocus();
        return false;
    }
    // Changes the edit field alone; m_strPath follows in accept().
    m_path->setText(chosen);
    return true;
}

void CDlgProfileTemplate::accept()
{
    m_strPath = m_path->text();
    if (m_copyAll->isChecked()) {
        m_nFlags = -1;
    } else {
        // Starts from zero because the loop adds bits with OR. All five entries give 327, which
        // stays distinct from -1.
        m_nFlags = 0;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->checkState() == Qt::Checked)
                m_nFlags |= m_list->item(i)->data(Qt::UserRole).toInt();
    }
    QDialog::accept();
}

bool ChooseProfileTemplate(CProfileDocument& profile, CSrcDoc* document, QWidget* parent)
{
    CDlgProfileTemplate dialog(parent);
    dialog.Init(QString::fromStdString(profile.CTemplateDocument::GetName()),
                qrv::ReadSettingInt("Template", "flag", -1));
    const int answer = runner() ? runner()(dialog) : dialog.exec();
    if (answer != QDialog::Accepted)
        return false;
    // The profile is changed before the views are told, so that they read the new content. Without
    // a document there is no view update, but the flags are still saved.
    CProfileChannels::ApplyTemplate(profile, true, dialog.GetFlags(), dialog.GetPath().toStdString());
    if (document)
        document->UpdateAllViews(nullptr, UpdateHint(320, 0));
    qrv::WriteSettingInt("Template", "flag", dialog.GetFlags());
    return true;
}
