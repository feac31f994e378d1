/*
 * Shows a template's links and overlay files in two pages of controls and writes what the user
 * changes straight back into the template. Load fills the controls from a document, or empties and
 * disables them for null; the handlers fetch the document anew through Current() and do nothing
 * without one. Changes to links, overlay files and the cure line are followed by a Notify hint. A
 * browsed file passes through MakeLinkRequest, ChooseLinkFile and MakeLibraryLinkPath before it is
 * stored. Controls set by code must not write back, so the pages listen to user-only signals and
 * guard the overlay list with m_filling.
 */
#include "views/pages/templatepages.h"

#include "data/templatedocument.h"
#include "settings/settings.h"
#include "ui/common/editlist.h"
#include "ui/common/filedialog.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/uitexts.h"
#include "views/results/viewservices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using qrv::ui::CPathStatic;
using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Holds the installed chooser in a function-local static, built on first use, so it can be set at
// any point of program start. It stays empty until SetLinkFileChooser fills it.
LinkFileChooser& chooser()
{
    static LinkFileChooser c;
    return c;
}

// The link file dialog: the library's file dialog whose OK button reads "Link".
class CTemplateLinkFileDialog : public CFileDialogEx {
public:
    using CFileDialogEx::CFileDialogEx;

protected:
    // The '&' is taken out of the text, so the button shows plain "Link" without a keyboard
    // mnemonic.
    void OnInitDone() override { setLabelText(QFileDialog::Accept, ResourceText(1072, "&Link").remove('&')); }
};

// The overlay types: list k's name, library folder, extension, browse title.
struct OverlayType {
    int nameId;
    const char* name;
    // Serves twice: it finds the library folder on disk and becomes the n of the stored "$n$"
    // path.
    int folderSetting;
    const char* extension;
    int titleId;
    const char* title;
};
// The position in this table is the index in the type combo and also the list number k given to
// the document, so reordering the rows would show and store files under another type.
constexpr OverlayType kOverlayTypes[3] = {
    {1087, "Reference", 5, "qrv", 1090, "Browse for Reference files"},
    {1088, "Tarvel", 6, "tarvel", 1092, "Browse for Tarvel files"},
    {1089, "Tolerance", 7, "tolerance", 1091, "Browse for Tolerance files"},
};

// Link k's library: title, file-type name, extension, folder setting.
struct LinkKind {
    int titleId;
    const char* title;
    int typeNameId;
    const char* typeName;
    const char* extension;
    int folderSetting;
};
// The last number ends up in stored links, so a paint file from the library is saved as "$3$..."
// and a probe layout as "$1$...". Changing it would give new links another prefix than the ones
// already saved.
constexpr LinkKind kPaintLink = {1067, "Link to Paint-Types", 1068, "Paint-Types", "prd", 3};
constexpr LinkKind kProbeLink = {1070, "Link to Probe Layout", 1071, "Probe Layouts", "ply", 1};

QToolButton* clearButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_LineEditClearButton));
    button->setToolTip(ResourceText(64300, "Remove the link"));
    return button;
}

QPushButton* browseButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setToolTip(ResourceText(64301, "Choose the linked file"));
    // Caps the width at four dots plus 16 pixels, so the button stays small beside the path.
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    return button;
}

}  // namespace

// --- Links and file choosers ----------------------------------------------------------------

std::string MakeLibraryLinkPath(const std::string& chosen, const std::string& folder, int folderSetting)
{
    // Byte comparison over the folder's length, as stored links have always been made.
    if (!folder.empty() && chosen.size() > folder.size() && chosen.compare(0, folder.size(), folder) == 0) {
        // With folder "/lib/paint/", setting 3 and the file "/lib/paint/x/y.prd", the rest is
        // "x/y.prd", which becomes "x\y.prd" and is returned as "$3$x\y.prd".
        std::string rest = chosen.substr(folder.size());
        // Leading separators go, so the result is the same whether or not the folder setting ends
        // in one.
        while (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
            rest.erase(0, 1);
        // Library paths keep the stored form with backslashes.
        for (char& c : rest)
            if (c == '/')
                c = '\\';
        return "$" + std::to_string(folderSetting) + "$" + rest;
    }
    // A path outside the folder, the folder's own path, or any path when no folder is set, is
    // stored unchanged.
    return chosen;
}

// Passing an empty function brings back the program's own dialog, because ChooseLinkFile tests the
// chooser before calling it.
void SetLinkFileChooser(LinkFileChooser c) { chooser() = std::move(c); }

// Returns an empty string on cancel, which callers must take as "change nothing". An installed
// chooser replaces the dialog completely and gets the same request.
QString ChooseLinkFile(QWidget* parent, const LinkFileRequest& request)
{
    if (chooser())
        return chooser()(parent, request);
    // The filter argument is left empty because the request already carries its filters as a list,
    // which is set on the dialog below.
    CTemplateLinkFileDialog dialog(true, request.extension.toStdString(), qrv::ui::PathBytes(request.startPath),
                                   OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, std::string(), parent);
    dialog.setNameFilters(request.filters);
    dialog.m_ofn.title = request.title.toStdString();
    dialog.m_ofn.initialDir = qrv::ui::PathBytes(request.folder);
    if (dialog.DoModal() != IDOK_DIALOG)
        return {};
    return qrv::ui::PathText(dialog.m_ofn.file);
}

// Gathers what the dialog needs without opening it. The request also keeps the library folder,
// which callers pass on to MakeLibraryLinkPath so that the chosen file is compared with the same
// folder the dialog was opened with.
LinkFileRequest MakeLinkRequest(int titleId, const char* title, int typeNameId, const char* typeName,
                                const char* extension, int folderSetting, const std::string& currentFull)
{
    LinkFileRequest r;
    std::string folder;
    qrv::GetFolderSetting(folderSetting, folder);
    r.title = ResourceText(titleId, title);
    r.folder = qrv::ui::PathText(folder);
    r.startPath = currentFull.empty() ? r.folder : qrv::ui::PathText(currentFull);
    r.extension = QString::fromLatin1(extension);
    // String 1069 is "%s (*.%s)|*.%s|All Files (*.*)|*.*||": the type name and the extension twice.
    QString filters = ResourceText(1069, "%s (*.%s)|*.%s|All Files (*.*)|*.*||");
    const QString name = ResourceText(typeNameId, typeName);
    // Each pass replaces the first "%s" still left, so the order of the three values matters:
    // "Paint-Types", "prd", "prd" give "Paint-Types (*.prd)|*.prd|All Files (*.*)|*.*||". A text
    // with fewer places simply ignores the surplus values.
    for (const QString& arg : {name, r.extension, r.extension}) {
        const int at = filters.indexOf(QStringLiteral("%s"));
        if (at >= 0)
            filters.replace(at, 2, arg);
    }
    r.filters = qrv::ui::FilterListFromResource(filters);
    return r;
}

bool SplitOvenSetupLink(const std::string& link, std::string& oven, std::string& setup)
{
    oven.clear();
    setup.clear();
    if (link.empty() || link[0] != '$')
        return false;
    const size_t second = link.find('$', 1);
    // A missing second '$' is carried over as npos; searching from npos + 1 would wrap to 0 and
    // scan the link from its beginning.
    const size_t slash = second == std::string::npos ? second : link.find('\\', second + 1);
    if (slash == std::string::npos)
        return false;
    oven = link.substr(second + 1, slash - second - 1);
    setup = link.substr(slash + 1);
    // Only the extension goes: a set-up may be called "1.2 m per min".
    if (const size_t dot = setup.rfind('.'); dot != std::string::npos)
        setup.erase(dot);
    return true;
}

// --- Page base ---------------------------------------------------------------------------

CTemplatePage::CTemplatePage(const QString& title, TemplatePageContext context, int helpId, QWidget* parent)
    : CDocumentPage<CTemplateDocument>(title, std::move(context.source), std::move(context.notify), parent),
      m_modeAvailable(std::move(context.modeAvailable)), m_helpId(helpId)
{
}

// Loaded runs after the base class has finished, also for a null document, so a page can refresh
// there whatever depends on the document being in place.
void CTemplatePage::SetDocument(CSubDocument* document)
{
    CDocumentPage<CTemplateDocument>::SetDocument(document);
    Loaded();
}

bool CTemplatePage::ModeAvailable(int command) const
{
    return !m_modeAvailable || m_modeAvailable(command);
}

void CTemplatePage::keyPressEvent(QKeyEvent* event)
{
    // F1 is not passed to the base class. A key event starts out accepted, so it ends here and the
    // surrounding windows do not react to it as well.
    if (event->key() == Qt::Key_F1) {
        qrv::views::ShowHelpTopic(m_helpId);
        return;
    }
    CPropertyPage::keyPressEvent(event);
}

// --- Links ---------------------------------------------------------------------------------

CTemplateLinksPage::CTemplateLinksPage(TemplatePageContext context, QWidget* parent)
    : CTemplatePage(DialogText(185, 0, "Links"), std::move(context), 72390, parent)
{
    m_ovenGroup = new QGroupBox(DialogText(185, 65535, "Oven"), this);
    m_oven = new QComboBox(m_ovenGroup);
    m_oven->setObjectName(QStringLiteral("oven"));
    m_setup = new QComboBox(m_ovenGroup);
    m_setup->setObjectName(QStringLiteral("setup"));
    m_ovenStart = new QComboBox(m_ovenGroup);
    m_ovenStart->addItem(ResourceText(64302, "Automatic"));
    m_ovenStart->addItem(ResourceText(64303, "Start of data"));
    m_ovenClear = clearButton(m_ovenGroup);
    // Reserves room for 20 characters, since the set-up combo is empty until an oven is known and
    // would otherwise be sized for no text.
    for (QComboBox* c : {m_oven, m_setup})
        c->setMinimumContentsLength(20);
    auto* ovenForm = new QFormLayout(m_ovenGroup);
    auto* ovenRow = new QHBoxLayout;
    ovenRow->addWidget(m_oven, 1);
    ovenRow->addWidget(m_ovenClear);
    auto label = [](const QString& text, QWidget* buddy, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setBuddy(buddy);
        return l;
    };
    ovenForm->addRow(label(DialogText(185, 65534, "O&ven:"), m_oven, m_ovenGroup), ovenRow);
    ovenForm->addRow(label(DialogText(185, 65533, "&Setup:"), m_setup, m_ovenGroup), m_setup);
    ovenForm->addRow(label(DialogText(185, 65532, "Oven s&tart:"), m_ovenStart, m_ovenGroup), m_ovenStart);

    // Builds one path row and hands its three widgets back through references to the member
    // pointers, so the paint and probe groups share one layout.
    auto pathGroup = [this](const QString& title, CPathStatic*& path, QPushButton*& browse, QToolButton*& clear) {
        auto* group = new QGroupBox(title, this);
        path = new CPathStatic(group);
        path->setMinimumWidth(320);
        browse = browseButton(group);
        clear = clearButton(group);
        auto* row = new QHBoxLayout(group);
        row->addWidget(path, 1);
        row->addWidget(browse);
        row->addWidget(clear);
        return group;
    };
    m_paintGroup = pathGroup(DialogText(185, 65531, "Paint-Type"), m_paintPath, m_paintBrowse, m_paintClear);
    m_probeGroup = pathGroup(DialogText(185, 65530, "Probe"), m_probePath, m_probeBrowse, m_probeClear);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ovenGroup);
    layout->addWidget(m_paintGroup);
    layout->addWidget(m_probeGroup);
    layout->addStretch(1);

    // The activated signal comes only from a choice by the user. Load can therefore set the combos
    // without a link being written back.
    connect(m_oven, &QComboBox::activated, this, [this] { ovenChosen(); });
    connect(m_setup, &QComboBox::activated, this, [this] { setupChosen(); });
    // The combo index is the stored value itself: 0 is automatic and 1 the start of data. New
    // items must go at the end to keep the meaning of stored templates.
    connect(m_ovenStart, &QComboBox::activated, this, [this](int index) {
        if (CTemplateDocument* doc = Current())
            doc->SetOption(0, index);
    });
    // Links are numbered as in the document: 0 is the oven set-up, 1 the paint type and 2 the
    // probe layout.
    connect(m_paintBrowse, &QPushButton::clicked, this, [this] { BrowseLink(1); });
    connect(m_probeBrowse, &QPushButton::clicked, this, [this] { BrowseLink(2); });
    connect(m_ovenClear, &QToolButton::clicked, this, [this] { ClearLink(0); });
    connect(m_paintClear, &QToolButton::clicked, this, [this] { ClearLink(1); });
    connect(m_probeClear, &QToolButton::clicked, this, [this] { ClearLink(2); });
    // Puts the page into its empty, disabled state. Inside the constructor this virtual call runs
    // this class's own Load, so every widget must exist by now.
    Load(nullptr);
}

// Any number other than 0 and 1 gives the probe's button, so callers have to keep to 0, 1 and 2.
QToolButton* CTemplateLinksPage::ClearButton(int link) const
{
    return link == 0 ? m_ovenClear : link == 1 ? m_paintClear : m_probeClear;
}

QGroupBox* CTemplateLinksPage::Group(int link) const
{
    return link == 0 ? m_ovenGroup : link == 1 ? m_paintGroup : m_probeGroup;
}

void CTemplateLinksPage::Load(CTemplateDocument* document)
{
    // What the product offers, tested at every load.
    m_ovenGroup->setVisible(qrv::HasProductFeature(7));
    m_paintGroup->setVisible(qrv::HasProductFeature(8));
    m_probeGroup->setVisible(qrv::HasProductFeature(9));
    const bool on = document != nullptr;
    const bool ovens = ModeAvailable(32828);
    // The library is scanned only while the combo is empty. Once an oven has been found, later
    // loads reuse the list; a scan that found none is repeated at the next load.
    if (m_oven->count() == 0)
        fillOvens();
    // Filling an empty combo selects its first item, so the selection is removed here; a template
    // without an oven link would otherwise appear to have one.
    m_oven->setCurrentIndex(-1);
    std::string links[3];
    if (document)
        for (int k = 0; k < 3; ++k)
            document->GetLinkPath(k, links[k]);
    m_paintPath->SetText(qrv::ui::PathText(links[1]));
    m_probePath->SetText(qrv::ui::PathText(links[2]));
    // Without its mode a link is shown disabled and cannot be chosen.
    m_paintPath->setEnabled(on && ModeAvailable(32831));
    m_paintBrowse->setVisible(ModeAvailable(32831));
    m_probePath->setEnabled(on && ModeAvailable(32830));
    m_probeBrowse->setVisible(ModeAvailable(32830));
    for (QWidget* w : {static_cast<QWidget*>(m_paintBrowse), static_cast<QWidget*>(m_probeBrowse),
                       static_cast<QWidget*>(m_paintClear), static_cast<QWidget*>(m_probeClear),
                       static_cast<QWidget*>(m_ovenClear)})
        w->setEnabled(on);
    std::string oven, setup;
    // The result need not be tested: for a link of another form the oven comes back empty and the
    // block below is skipped.
    SplitOvenSetupLink(links[0], oven, setup);
    m_setup->clear();
    m_setup->setEnabled(false);
    if (!oven.empty()) {
        // The match ignores case. An oven that is no longer in the library gives -1, so the combo
        // shows nothing while the stored link stays as it is.
        m_oven->setCurrentIndex(m_oven->findText(q(oven), Qt::MatchFixedString));
        fillSetups(q(oven));
        // fillSetups has just selected the first set-up. This replaces it with the linked one, or
        // with no selection if that file is gone, so that a wrong set-up is not shown.
        m_setup->setCurrentIndex(m_setup->findText(q(setup), Qt::MatchFixedString));
    }
    m_oven->setEnabled(on && ovens);
    if (!on || !ovens)
        m_setup->setEnabled(false);
    // A stored value out of range is shown as the nearest item, for example 5 as the start of
    // data, but is not rewritten in the template.
    m_ovenStart->setCurrentIndex(document ? std::clamp(document->GetOption(0), 0, 1) : 0);
    m_ovenStart->setEnabled(on);
}

void CTemplateLinksPage::fillOvens()
{
    // Every oven folder with its "oven.ovn" and at least one set-up.
    std::string root;
    qrv::GetFolderSetting(0, root);
    const QDir dir(q(root));
    // The folder names are taken over unchanged because they become the oven part of the stored
    // link.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir oven(dir.filePath(name));
        if (QFileInfo::exists(oven.filePath(QStringLiteral("oven.ovn"))) &&
            !oven.entryList({QStringLiteral("*.ost")}, QDir::Files).isEmpty())
            m_oven->addItem(name);
    }
}

void CTemplateLinksPage::fillSetups(const QString& ovenName)
{
    // Returns before clearing, so the combo keeps what it had; Load has already emptied it by the
    // time it calls this.
    if (!ModeAvailable(32828))
        return;
    m_setup->clear();
    std::string root;
    qrv::GetFolderSetting(0, root);
    // Root and name are joined without a separator, so this counts on the folder setting ending in
    // one.
    const QDir oven(q(root) + ovenName);
    // completeBaseName drops only the last extension: "1.2 m per min.ost" is listed as "1.2 m per
    // min", the same form SplitOvenSetupLink produces, so the two can be matched.
    for (const QFileInfo& info : oven.entryInfoList({QStringLiteral("*.ost")}, QDir::Files, QDir::Name))
        m_setup->addItem(info.completeBaseName());
    m_setup->setCurrentIndex(m_setup->count() > 0 ? 0 : -1);
    // One set-up is chosen at once: nothing to choose from.
    m_setup->setEnabled(m_setup->count() > 1);
}

// fillSetups selects the first set-up, so choosing an oven stores a complete link at once. An oven
// without set-ups leaves no selection, and setupChosen then keeps the old link.
void CTemplateLinksPage::ovenChosen()
{
    fillSetups(m_oven->currentText());
    setupChosen();
}

void CTemplateLinksPage::setupChosen()
{
    CTemplateDocument* doc = Current();
    if (!doc || m_oven->currentIndex() < 0 || m_setup->currentIndex() < 0)
        return;
    const std::string link =
        "$0$" + m_oven->currentText().toStdString() + "\\" + m_setup->currentText().toStdString() + ".ost";
    doc->SetLink(0, link);
    Notify(UpdateHint(HINT_LIBRARY_LINKS, 1));
}

void CTemplateLinksPage::BrowseLink(int link)
{
    CTemplateDocument* doc = Current();
    // Link 0 is refused because the oven set-up is chosen through the combos and has no file
    // dialog.
    if (!doc || (link != 1 && link != 2))
        return;
    const LinkKind& kind = link == 1 ? kPaintLink : kProbeLink;
    std::string current;
    doc->GetLinkPath(link, current);
    // The link may be stored in its "$n$" form, so it is expanded for the dialog to start at the
    // present file.
    doc->ExpandPath(current);
    const LinkFileRequest request = MakeLinkRequest(kind.titleId, kind.title, kind.typeNameId, kind.typeName,
                                                    kind.extension, kind.folderSetting, current);
    const QString chosen = ChooseLinkFile(this, request);
    // Events still run while the dialog is open and another template may have become current. The
    // answer is then dropped, so it cannot land in the wrong template.
    if (chosen.isEmpty() || Current() != doc)
        return;
    const std::string stored =
        MakeLibraryLinkPath(qrv::ui::PathBytes(chosen), qrv::ui::PathBytes(request.folder), kind.folderSetting);
    doc->SetLink(link, stored);
    (link == 1 ? m_paintPath : m_probePath)->SetText(qrv::ui::PathText(stored));
    Notify(UpdateHint(HINT_LIBRARY_LINKS, 1));
}

void CTemplateLinksPage::ClearLink(int link)
{
    CTemplateDocument* doc = Current();
    if (!doc || link < 0 || link > 2)
        return;
    // The stored path goes too, so a cleared link stays cleared when the
    // template is read again.
    doc->SetLink(link, std::string());
    doc->ClearLink(link);
    if (link == 0) {
        // Deselecting in code does not raise activated, so setupChosen is not run and cannot store
        // a link again. The set-ups are emptied too, since they belong to the oven just removed.
        m_oven->setCurrentIndex(-1);
        m_setup->clear();
        m_setup->setEnabled(false);
    } else {
        (link == 1 ? m_paintPath : m_probePath)->SetText(QString());
    }
    Notify(UpdateHint(HINT_LIBRARY_LINKS, 1));
}

// --- Overlay -------------------------------------------------------------------------------

namespace {

// The overlay files of the type the page shows, each edited where it stands
// with a "..." button to a file of the type's library; every change goes back
// to the page.
class COverlayFileList : public CEditList {
public:
    // The type is passed as a function and asked at each use, so folder, title and filter follow
    // the type combo without the list being told of a change.
    COverlayFileList(std::function<int()> type, std::function<void()> changed, QWidget* parent)
        : CEditList(parent), m_type(std::move(type)), m_changed(std::move(changed))
    {
    }
    void OnListChanged() override { m_changed(); }
    QString GetBrowseFolder() const override
    {
        std::string folder;
        qrv::GetFolderSetting(kind().folderSetting, folder);
        return qrv::ui::PathText(folder);
    }
    QString GetBrowseTitle() const override { return ResourceText(kind().titleId, kind().title); }
    QString GetBrowseTypeName() const override { return ResourceText(kind().nameId, kind().name); }
    QString GetBrowseExtension() const override { return QString::fromLatin1(kind().extension); }

private:
    // The clamp turns the combo's -1 for "no selection" into the first type, which keeps the table
    // index valid.
    const OverlayType& kind() const { return kOverlayTypes[std::clamp(m_type(), 0, 2)]; }
    std::function<int()> m_type;
    std::function<void()> m_changed;
};

}  // namespace

CTemplateOveralPage::CTemplateOveralPage(TemplatePageContext context, int helpId, QWidget* parent)
    : CTemplatePage(DialogText(186, 0, "Overlay"), std::move(context), helpId, parent)
{
    m_type = new QComboBox(this);
    for (const OverlayType& t : kOverlayTypes)
        m_type->addItem(t.nameId == 1087 ? DialogText(186, 1129, t.name) : ResourceText(t.nameId, t.name));
    m_list = new COverlayFileList([this] { return m_type->currentIndex(); }, [this] { listChanged(); }, this);
    m_list->setObjectName(QStringLiteral("overlays"));
    m_list->setMinimumSize(360, 120);
    auto* bar = new CQR_ToolBar(this);
    m_bar = bar;
    struct Tool {
        int id;
        const char* english;
    };
    const Tool tools[] = {
        {ID_OVERLAY_NEW, "New Overlay File"},
        {ID_OVERLAY_DELETE, "Delete Overlay File"},
        {ID_OVERLAY_DELETE_ALL, "Delete All Overlay Files"},
        {ID_OVERLAY_UP, "Move Overlay File Up"},
        {ID_OVERLAY_DOWN, "Move Overlay File Down"},
    };
    // The id is copied into the handler, because the tools array is gone when the constructor
    // returns.
    for (const Tool& t : tools) {
        QAction* action = bar->AddCommand(t.id);
        action->setText(ResourceText(t.id, t.english));
        connect(action, &QAction::triggered, this, [this, id = t.id] { runCommand(id); });
    }
    // Not a command: the picture of File > Open.
    QAction* browse = m_bar->addAction(QIcon(QStringLiteral(":/IMAGES/340.png")), QStringLiteral("..."));
    browse->setToolTip(ResourceText(64304, "Choose the overlay file"));
    // The 0 marks an action that is not a command; updateBar enables it by the selected row
    // instead of asking commandEnabled.
    browse->setData(0);
    connect(browse, &QAction::triggered, this, [this] { BrowseEntry(); });

    m_cure = new QCheckBox(DialogText(186, 1235, "&Overlay Graphical Cure"), this);
    m_style = new CLineStyleComboBox(this);
    m_style->SetStyleSet(2);
    m_thickness = new QComboBox(this);
    // The index is the stored thickness, and the line is drawn one wider: 0, 1 and 2 give widths
    // 1, 2 and 3.
    m_thickness->addItem(ResourceText(64305, "Normal"));
    m_thickness->addItem(ResourceText(64306, "Thick"));
    m_thickness->addItem(ResourceText(64307, "Very Thick"));

    auto* typeLabel = new QLabel(DialogText(186, 65535, "T&ype:"), this);
    typeLabel->setBuddy(m_type);
    auto* top = new QHBoxLayout;
    top->addWidget(typeLabel);
    top->addWidget(m_type, 1);
    top->addWidget(m_bar);
    auto* cureRow = new QHBoxLayout;
    cureRow->addWidget(m_cure);
    auto* styleLabel = new QLabel(DialogText(186, 65534, "&Style:"), this);
    styleLabel->setBuddy(m_style);
    auto* thickLabel = new QLabel(DialogText(186, 65533, "T&hickness:"), this);
    thickLabel->setBuddy(m_thickness);
    cureRow->addSpacing(12);
    cureRow->addWidget(styleLabel);
    cureRow->addWidget(m_style);
    cureRow->addWidget(thickLabel);
    cureRow->addWidget(m_thickness);
    cureRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(cureRow);

    // This signal also comes from changes made in code. It is connected after the items are added
    // and the list and bar exist, because OnTypeChange uses both.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { OnTypeChange(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateBar(); });
    // The clicked signal is not raised by setChecked, so Load can set the box without writing the
    // option or sending a hint.
    connect(m_cure, &QCheckBox::clicked, this, [this](bool on) {
        if (CTemplateDocument* doc = Current()) {
            doc->SetOption(14, on ? 1 : 0);
            Notify(UpdateHint(HINT_OVERLAY_CURE));
        }
    });
    connect(m_style, &QComboBox::activated, this, [this] { styleChosen(); });
    connect(m_thickness, &QComboBox::activated, this, [this] { styleChosen(); });
    Load(nullptr);
}

// Qt cuts an object's connections in the QObject destructor, but QWidget's destructor deletes the
// child widgets before that. Without cutting them here, signals from the dying list would call
// handlers of a page already partly destroyed.
CTemplateOveralPage::~CTemplateOveralPage()
{
    // The list empties itself as it goes, after this page's own part is gone.
    m_list->disconnect(this);
    m_type->disconnect(this);
}

void CTemplateOveralPage::Load(CTemplateDocument* document)
{
    const bool on = document != nullptr;
    if (on)
        m_style->SetStyleSet(2);
    if (m_type->currentIndex() < 0)
        m_type->setCurrentIndex(0);
    int thickness = 0, style = 0;
    if (document) {
        m_cure->setChecked(document->GetOption(14) != 0);
        document->GetPackedOption(1, thickness, style);
    } else {
        m_cure->setChecked(false);
    }
    m_style->SetLineWidth(thickness + 1);
    // The inner max keeps the upper bound from falling to -1 when the style list is empty, as
    // std::clamp needs a lower bound no greater than the upper one.
    m_style->setCurrentIndex(std::clamp(style, 0, std::max(0, m_style->count() - 1)));
    m_thickness->setCurrentIndex(std::clamp(thickness, 0, 2));
    for (QWidget* w : {static_cast<QWidget*>(m_type), static_cast<QWidget*>(m_style),
                       static_cast<QWidget*>(m_thickness), static_cast<QWidget*>(m_cure)})
        w->setEnabled(on);
    fillList(document);
}

// fillList has set the bar during the load, but the enabling rules ask Current(), so the bar is
// set once more when the load is complete.
void CTemplateOveralPage::Loaded()
{
    updateBar();
}

void CTemplateOveralPage::OnTypeChange()
{
    fillList(Current());
}

void CTemplateOveralPage::fillList(CTemplateDocument* document)
{
    // While this is set, listChanged returns at once. Otherwise clearing or adding rows could
    // store a half-filled list over the document's files.
    m_filling = true;
    m_list->clear();
    const int k = std::max(0, m_type->currentIndex());
    if (document) {
        const int count = document->GetOverlayFileCount(k);
        for (int n = 0; n < count; ++n) {
            std::string path;
            // Row numbers can thus differ from the document's entry numbers. If entry 1 of three
            // is unreadable, entries 0 and 2 appear as rows 0 and 1, and the next StoreList writes
            // them under those numbers.
            if (!document->GetOverlayFile(k, n, path))
                continue;  // an entry that cannot be read is skipped
            m_list->AddString(q(path));
        }
    }
    m_list->setEnabled(document != nullptr);
    // Selecting the first row lets the delete and browse buttons work without a click in the list.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_filling = false;
    updateBar();
}

// Writes the rows to the type the combo shows now, so the list must have been filled for that
// type; OnTypeChange sees to this by refilling on each change.
void CTemplateOveralPage::StoreList()
{
    CTemplateDocument* doc = Current();
    if (!doc)
        return;
    const int k = std::max(0, m_type->currentIndex());
    // In list order, so that the count ends as the number of entries.
    for (int n = 0; n < m_list->count(); ++n)
        doc->SetOverlayFile(k, n, m_list->item(n)->text().toStdString());
    // When three entries have become two, entries 0 and 1 are rewritten above and the count of 2
    // then leaves out the old third one.
    doc->SetOverlayFileCount(k, m_list->count());
    Notify(UpdateHint(HINT_OVERLAY_FILES));
}

void CTemplateOveralPage::BrowseEntry()
{
    CTemplateDocument* doc = Current();
    QListWidgetItem* item = m_list->currentItem();
    if (!doc || !item)
        return;
    const OverlayType& t = kOverlayTypes[std::max(0, m_type->currentIndex())];
    std::string current = item->text().toStdString();
    doc->ExpandPath(current);
    const LinkFileRequest request =
        MakeLinkRequest(t.titleId, t.title, t.nameId, t.name, t.extension, t.folderSetting, current);
    const QString chosen = ChooseLinkFile(this, request);
    if (chosen.isEmpty() || Current() != doc)
        return;
    item->setText(q(MakeLibraryLinkPath(qrv::ui::PathBytes(chosen), qrv::ui::PathBytes(request.folder), t.folderSetting)));
    // Stored directly, so the new path is kept whether or not setting the item's text makes the
    // list report a change.
    StoreList();
}

void CTemplateOveralPage::listChanged()
{
    // Ignores changes made by the page itself, both while fillList runs and while the loop below
    // rewrites paths; the latter could otherwise call this method again.
    if (m_filling || !Current())
        return;
    // A file chosen in the list's own file dialog is kept relative to the
    // type's library folder where it lies inside it.
    const OverlayType& t = kOverlayTypes[std::max(0, m_type->currentIndex())];
    std::string folder;
    qrv::GetFolderSetting(t.folderSetting, folder);
    m_filling = true;
    for (int n = 0; n < m_list->count(); ++n) {
        const QString text = m_list->item(n)->text();
        // Entries already in the "$n$" form are not absolute and are left alone. With type 1 and
        // library folder "/lib/t/", "/lib/t/a.tarvel" becomes "$6$a.tarvel", while a file
        // elsewhere keeps its full path.
        if (QDir::isAbsolutePath(text))
            m_list->item(n)->setText(q(MakeLibraryLinkPath(qrv::ui::PathBytes(text), folder, t.folderSetting)));
    }
    m_filling = false;
    StoreList();
    updateBar();
}

// The one set of rules behind the tool bar, the routed commands and runCommand. With three rows
// and row 2 selected, moving up is possible and moving down is not; with no selection (-1) only a
// new entry can be made.
bool CTemplateOveralPage::commandEnabled(int id) const
{
    const int row = m_list->currentRow();
    const bool doc = Current() != nullptr;
    switch (id) {
    case ID_OVERLAY_NEW: return doc;
    case ID_OVERLAY_DELETE:
    case ID_OVERLAY_DELETE_ALL: return doc && row >= 0;
    case ID_OVERLAY_UP: return doc && row > 0;
    case ID_OVERLAY_DOWN: return doc && row >= 0 && row < m_list->count() - 1;
    default: return false;
    }
}

void CTemplateOveralPage::runCommand(int id)
{
    // Checked again here because a routed command reaches this method without passing through the
    // state of a tool bar button.
    if (!commandEnabled(id))
        return;
    // The list stores itself through listChanged; a new entry once it has
    // a path.
    switch (id) {
    case ID_OVERLAY_NEW: m_list->AddItem(); break;
    case ID_OVERLAY_DELETE: m_list->DeleteSelection(); break;
    case ID_OVERLAY_DELETE_ALL: m_list->DeleteAll(); break;
    case ID_OVERLAY_UP: m_list->MoveSelectionUp(); break;
    case ID_OVERLAY_DOWN: m_list->MoveSelectionDown(); break;
    default: break;
    }
    updateBar();
}

void CTemplateOveralPage::updateBar()
{
    for (QAction* action : m_bar->actions()) {
        const int id = action->data().toInt();
        // The browse button works on the selected entry.
        action->setEnabled(id ? commandEnabled(id) : Current() != nullptr && m_list->currentRow() >= 0);
    }
}

// Returns true for the page's five commands even when one is disabled and nothing happens, which
// marks it as handled. Update requests only set the enabled state and must not run the command.
bool CTemplateOveralPage::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    if (id != ID_OVERLAY_NEW && id != ID_OVERLAY_DELETE && id != ID_OVERLAY_DELETE_ALL && id != ID_OVERLAY_UP &&
        id != ID_OVERLAY_DOWN)
        return false;
    if (msg.IsUpdate()) {
        if (msg.ui)
            msg.ui->Enable(commandEnabled(id));
    } else {
        runCommand(id);
    }
    return true;
}

// Handles both the style and the thickness combo. The preview width is set before the document is
// looked up, so the drawing follows the choice in either case.
void CTemplateOveralPage::styleChosen()
{
    const int thickness = std::max(0, m_thickness->currentIndex());
    // The style list draws its lines as thick as they will be.
    m_style->SetLineWidth(thickness + 1);
    CTemplateDocument* doc = Current();
    if (!doc)
        return;
    // Thickness and style share one packed option, so both are written even if only one was
    // changed. A combo without a selection (-1) is stored as 0.
    doc->SetPackedOption(1, thickness, std::max(0, m_style->currentIndex()));
    Notify(UpdateHint(HINT_OVERLAY_CURE_STYLE));
}
