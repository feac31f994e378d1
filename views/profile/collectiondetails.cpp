/*
 * Shows the facts of a run in a modal sheet and lets the user link library files to a profile. The
 * sheet hands the document's current profile to whichever page becomes active, and the details
 * page copies the profile's values into labels as plain text. Linking runs from the present link
 * through a file dialog to the stored link, then to a view update. The command methods at the end
 * find a document and a parent widget, then call the free functions that do the work.
 */
#include "views/profile/collectiondetails.h"
#include "views/templates/templatedlg.h"

#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"
#include "views/results/resultstable.h"
#include "views/results/viewservices.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

// The control number is both the resource id of the label text and the key under which the value
// is found later.
struct Field {
    int control;
    const char* label;
};

// The order here is the order of the rows. 1222 has an empty label because its value is a whole
// sentence.
const Field kFields[] = {{1176, "Active probes:"},   {1177, "Sample rate:"},     {1178, "Number of readings:"},
                         {1179, "Serial Id:"},       {1180, "Firmware Version:"}, {1181, "Type:"},
                         {1222, ""},                 {1182, "Downloaded:"},       {1183, "Start of run:"},
                         {1184, "Batch Id:"},        {1185, "Paint-Type:"},       {1186, "Filename of profile:"},
                         {1187, "Calibration Date:"}, {1164, "Download Software:"}};

// The date starts at 0, so a profile that supplies none yields the "***" placeholder text instead
// of a formatted zero date.
QString DateText(CProfileDocument& profile, int n, bool longDate)
{
    double date = 0;
    profile.GetDateTime(n, date);
    if (date == 0)
        return ResourceText(1229, "***");
    return QString::fromStdString(longDate ? qrv::views::FormatLongDate(date) : qrv::views::FormatLongDateAndTime(date));
}

// Origin 1 gives an empty text, so its row stays blank; an unlisted number such as 9 gets the
// "unknown procedure" text.
QString OriginText(int how)
{
    switch (how) {
    case 1: return {};
    case 4: return ResourceText(1254, "File created from import of RiloSoft/Brenix V2");
    case 5: return "RealTime";
    case 2: return ResourceText(1226, "File created by import procedure");
    case 3: return ResourceText(1227, "File created by importing standard Curaval V3 file");
    // Any other origin is unknown (the strings after these say other things).
    default: return ResourceText(1224, "** File created by unknown procedure");
    }
}

}  // namespace

CProfileCollectionPage::CProfileCollectionPage(QWidget* parent)
    : CProfilePage(DialogText(8604, 0, "Details"), 0, parent)
{
    auto* form = new QFormLayout(this);
    for (const Field& f : kFields) {
        auto* value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(240);
        m_fields.emplace_back(f.control, value);
        // Only the label of the paint-type row comes from another id, 1299; its value is still
        // looked up as 1185.
        const int labelId = f.control == 1185 ? 1299 : f.control;
        // A row added without a label spans both columns of the form.
        if (f.label[0] == 0) {
            form->addRow(value);
            continue;
        }
        auto* label = new QLabel(DialogText(8604, labelId, f.label), this);
        form->addRow(label, value);
        // The row is hidden rather than left out, so filling and reading field 1185 work the same
        // without the feature.
        if (f.control == 1185 && !qrv::HasProductFeature(8)) {
            label->hide();
            value->hide();
        }
    }
}

// An unknown id and a blank field both give an empty string.
QString CProfileCollectionPage::FieldText(int control) const
{
    for (const auto& [id, label] : m_fields)
        if (id == control)
            return label->text();
    return {};
}

void CProfileCollectionPage::SetProfile(CProfileDocument* profile)
{
    m_pProfile = profile;
    fillFields(profile);
}

void CProfileCollectionPage::fillFields(CProfileDocument* profile)
{
    // Clearing comes first so that a null profile leaves blank rows, not the values of the
    // previous one.
    for (const auto& [id, label] : m_fields)
        label->clear();
    if (!profile)
        return;
    // This object lives until the function returns and so spans every read of the profile below.
    CSubDocument::PreserveModified keep(*profile);
    auto set = [this](int control, const QString& text) {
        for (const auto& [id, label] : m_fields)
            if (id == control)
                label->setText(text);
    };
    auto info = [profile](int n) {
        std::string text;
        profile->GetInfoText(n, text);
        return QString::fromStdString(text);
    };
    set(1176, QString::number(profile->CountResultProbes()));
    set(1177, QString::fromStdString(qrv::views::FormatSampleRate(profile->GetSampleInterval())));
    set(1178, QString::number(profile->GetRowCount()));
    set(1179, info(ZLM_LOGGER_SERIAL_ID));
    set(1180, info(ZLM_LOGGER_FIRMWARE_VERSION));
    set(1181, info(ZLM_LOGGER_TYPE));
    set(1222, OriginText(profile->GetInfo(ZLM_METHOD_OF_FILE_CREATION)));
    set(1182, DateText(*profile, ZLM_DOWNLOAD_DATE_TIME, false));
    set(1183, DateText(*profile, ZLM_START_RUN_DATE_TIME, false));
    set(1184, info(ZLM_LOGGER_BATCH_ID));
    // Link 1 is the one SelectPaintTypeLink writes. The token is stripped from this local copy
    // only, for display.
    std::string paint;
    profile->GetLinkPath(1, paint);
    qrv::StripResourceToken(paint);
    set(1185, QString::fromStdString(paint));
    set(1186, QString::fromStdString(profile->GetTitle()));
    set(1187, DateText(*profile, 8, true));
    // The version is shown only behind a title: "Tool" and "2.1" become "Tool 2.1", while an empty
    // title leaves the field empty.
    const QString program = info(ZLM_PROGRAM_TITLE);
    set(1164, program.isEmpty() ? program : program + " " + info(ZLM_PROGRAM_VERSION));
}

CDlgCollectionDetails::CDlgCollectionDetails(CSrcDoc* document, QWidget* parent)
    : QDialog(parent), m_sheet(new CPropertySheet(this)), m_details(new CProfileCollectionPage)
{
    setWindowTitle(ResourceText(1164, "Collection Details"));
    m_details->SetSourceDocument(document);
    m_sheet->AddPage(m_details);
    if (qrv::views::GetUserLevel() != 0) {
        TemplatePageContext context;
        // The profile is fetched from the document on each call, not captured, so the links page
        // follows a change of profile. The document must outlive the dialog.
        context.source = [document]() -> CTemplateDocument* {
            return document ? document->GetProfileDocument() : nullptr;
        };
        context.notify = [document](const UpdateHint& hint) {
            if (document)
                document->UpdateAllViews(nullptr, hint);
        };
        context.modeAvailable = qrv::views::Services().modeCommandAvailable;
        m_links = new CTemplateLinksPage(std::move(context));
        m_sheet->AddPage(m_links);
    }
    // Each page takes the frame's profile when it becomes active.
    auto activate = [this, document](int index) {
        if (CPropertyPage* page = m_sheet->GetPage(index))
            page->SetDocument(document ? document->GetProfileDocument() : nullptr);
    };
    connect(m_sheet, &QTabWidget::currentChanged, this, activate);
    m_sheet->setCurrentIndex(0);
    // Setting index 0 emits no signal when that page is already current, so the first page is
    // filled by a direct call.
    activate(0);
    // Only OK: there is nothing to cancel, every change is stored at once.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet, 1);
    layout->addWidget(buttons);
}

void ShowCollectionDetails(CSrcDoc* document, QWidget* parent)
{
    CDlgCollectionDetails dialog(document, parent);
    dialog.exec();
}

std::string PickLibraryLink(CSrcDoc* document, CProfileDocument& profile, const char* extension, int titleId,
                            const char* title, int filterNameId, const char* filterName, int folderSetting, int link,
                            QWidget* parent)
{
    std::string current;
    // The present link, expanded to a path, goes into the request for the file dialog.
    profile.GetLinkPath(link, current);
    profile.ExpandPath(current);
    const LinkFileRequest request =
        MakeLinkRequest(titleId, title, filterNameId, filterName, extension, folderSetting, current);
    const QString chosen = ChooseLinkFile(parent, request);
    // Cancelling returns before anything is stored, so the old link stays and no view is updated.
    if (chosen.isEmpty())
        return {};
    // The folder setting must be the one used for the request, since the stored path is built from
    // the chosen file and that request's folder.
    profile.SetLink(link, MakeLibraryLinkPath(qrv::ui::PathBytes(chosen), qrv::ui::PathBytes(request.folder), folderSetting));
    if (document)
        document->UpdateAllViews(nullptr, 320);
    // The link is read back so that the caller gets what the profile holds, which may differ from
    // the chosen path.
    std::string stored;
    profile.GetLinkPath(link, stored);
    return stored;
}

std::string SelectPaintTypeLink(CSrcDoc* document, CProfileDocument& profile, QWidget* parent)
{
    return PickLibraryLink(document, profile, "prd", 1067, "Link to Paint-Types", 1068, "Paint-Types", 3, 1, parent);
}

std::string SelectProbeLayoutLink(CSrcDoc* document, CProfileDocument& profile, QWidget* parent)
{
    // Probe layouts use folder setting 1 and link 2, paint types folder setting 3 and link 1;
    // mixing them up would overwrite the other link.
    return PickLibraryLink(document, profile, "ply", 1070, "Link to Probe Layout", 1071, "Probe Layouts", 1, 2, parent);
}

// The result is null when the owner is not a CSrcDoc. A link is then still stored, but no view is
// notified.
CSrcDoc* CProfileCommandUi::documentOf(CProfileDocument& profile) const
{
    return m_pDocument ? m_pDocument : dynamic_cast<CSrcDoc*>(profile.GetOwner());
}

QWidget* CProfileCommandUi::parent() const
{
    return m_pParent ? m_pParent : QApplication::activeWindow();
}

// The profile only serves to find the document; the sheet shows the profile that document holds.
bool CProfileCommandUi::ShowCollectionDetails(CProfileDocument& profile)
{
    ::ShowCollectionDetails(documentOf(profile), parent());
    return true;
}

bool CProfileCommandUi::ChooseProfileTemplate(CProfileDocument& profile)
{
    return ::ChooseProfileTemplate(profile, documentOf(profile), parent());
}

bool CProfileCommandUi::SelectPaintTypeLink(CProfileDocument& profile)
{
    // False means that no link came back, as after a cancelled dialog.
    return !::SelectPaintTypeLink(documentOf(profile), profile, parent()).empty();
}

bool CProfileCommandUi::SelectProbeLayoutLink(CProfileDocument& profile)
{
    return !::SelectProbeLayoutLink(documentOf(profile), profile, parent()).empty();
}
