/*
 * Lets the user edit a fixed set of custom fields: a list of them on the left, the details of the
 * selected one on the right. Row n of the list stands for m_Fields[n], and the handlers rely on
 * that match. LoadPage fills the fields and the rows, showDetails copies the selected field into
 * the controls, and the control handlers write each edit straight back into m_Fields. Nothing is
 * stored until SavePage, which does so only once the page has been shown.
 */
#include "app/options/programoptions.h"

#include "ui/controls/editcontrols.h"
#include "ui/controls/ownerbuttons.h"
#include "lang/languagelibrary.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

constexpr int kDialog = 8610;
constexpr int kInsertMenu = 211;
constexpr int kInsertPopup = 4;

// The insert commands and what each appends (the company's name and site
// come from the company details).
struct Insert {
    int command;
    const char* english;
    // Null where the text must be looked up in the company details at the moment of the insert.
    const char* code;
};
// OnInsert tells the entries without a code apart by the command alone: 33000 gives the company
// name, any other the site name. A further entry of that kind needs its own case there.
constexpr Insert kInserts[] = {
    {32995, "Current &Date", "$D0"},     {32996, "Current &Time", "$T0"},   {32997, "Current &User", "$U"},
    {32998, "Current &Computer", "$C"},  {32999, "Data &Field...", "$F(0,0)"}, {33000, "Company &Name", nullptr},
    {33001, "&Site Name", nullptr},
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CProgramOptionsCustomFields::CProgramOptionsCustomFields(QWidget* parent)
    : CPropertyPage(DialogText(kDialog, 0, "Custom Fields"), parent)
{
    auto* layout = new QHBoxLayout(this);
    auto* fields = new QGroupBox(DialogText(kDialog, 65535, "Fields"), this);
    auto* fieldsLayout = new QVBoxLayout(fields);
    m_pList = new QListWidget(fields);
    m_pList->setObjectName(QStringLiteral("FieldList"));
    m_pList->setMinimumWidth(180);
    fieldsLayout->addWidget(m_pList);
    layout->addWidget(fields, 1);

    auto* details = new QGroupBox(DialogText(kDialog, 65534, "Details"), this);
    auto* form = new QFormLayout(details);
    m_pSystemName = new QLabel(details);
    m_pEnabled = new QCheckBox(details);
    m_pLabel = new qrv::ui::CEditDefault(details);
    m_pLabel->setObjectName(QStringLiteral("FieldLabel"));
    m_pDefault = new qrv::ui::CEditDefault(details);
    m_pDefault->setObjectName(QStringLiteral("FieldDefault"));
    m_pDefault->setMinimumWidth(220);
    m_pLabel->setMaximumWidth(420);
    m_pDefault->setMaximumWidth(420);
    m_pArrow = new qrv::ui::CDropArrowButton(details);
    m_pArrow->ToggleState();  // the arrow
    m_pArrow->setToolTip(ResourceText(56004, "Insert a code or a company detail"));
    m_pReadOnly = new QCheckBox(details);
    form->addRow(DialogLabel(kDialog, 65533, "System Name:", details, m_pSystemName), m_pSystemName);
    // The label is made for the field itself even when the row holds a layout around it, as with
    // the default text and its arrow button.
    auto addRow = [&](int control, const char* english, QWidget* field, QLayout* fieldLayout = nullptr) {
        QLabel* l = DialogLabel(kDialog, control, english, details, field);
        if (fieldLayout)
            form->addRow(l, fieldLayout);
        else
            form->addRow(l, field);
    };
    addRow(1057, "&Enabled:", m_pEnabled);
    addRow(1216, "&Label:", m_pLabel);
    auto* defaultRow = new QHBoxLayout;
    defaultRow->addWidget(m_pDefault, 1);
    defaultRow->addWidget(m_pArrow);
    defaultRow->addStretch(0);
    addRow(1217, "&Default:", m_pDefault, defaultRow);
    addRow(1220, "&Read Only:", m_pReadOnly);
    layout->addWidget(details, 2);

    // The insert menu below the arrow button.
    auto* menu = new QMenu(m_pArrow);
    const std::vector<qrv::LangMenuItem> items = qrv::LoadMenu(kInsertMenu);
    for (const Insert& insert : kInserts) {
        QString text = QString::fromUtf8(insert.english);
        // The text from the language's menu wins; the English one stays when the menu has no item
        // with this command.
        for (const qrv::LangMenuItem& item : items)
            if (int(item.command) == insert.command)
                text = QString::fromUtf8(item.text);
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, command = insert.command] { OnInsert(command); });
    }
    m_pInsertMenu = menu;
    // The menu opens with its top left at the button's bottom left.
    connect(m_pArrow, &QPushButton::clicked, this,
            [this] { m_pInsertMenu->popup(m_pArrow->mapToGlobal(QPoint(0, m_pArrow->height()))); });

    // Clearing the list also reports a row change, with no row current; showDetails returns early
    // then.
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { showDetails(); });
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] {
        const int n = m_pList->currentRow();
        if (n < 0)
            return;
        m_Fields[size_t(n)].m_bEnabled = m_Fields[size_t(n)].m_bEnabled ? 0 : 1;
        // setChecked does not emit clicked, so the handler of the check box does not run and the
        // row has to be refreshed here.
        m_pEnabled->setChecked(m_Fields[size_t(n)].m_bEnabled != 0);
        setItem(n);
    });
    // textEdited comes from typing and not from setText, so filling the controls for another row
    // does not write back into a field.
    connect(m_pLabel, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int n = m_pList->currentRow();
        if (m_bSuppressLabel || n < 0)
            return;
        m_Fields[size_t(n)].m_strLabel = text.toStdString();
        setItem(n);
    });
    connect(m_pDefault, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int n = m_pList->currentRow();
        if (n >= 0)
            m_Fields[size_t(n)].SetTemplate(text.toStdString());
    });
    connect(m_pEnabled, &QCheckBox::clicked, this, [this](bool on) {
        const int n = m_pList->currentRow();
        if (n < 0)
            return;
        m_Fields[size_t(n)].m_bEnabled = on ? 1 : 0;
        setItem(n);
    });
    connect(m_pReadOnly, &QCheckBox::clicked, this, [this](bool on) {
        const int n = m_pList->currentRow();
        if (n >= 0)
            m_Fields[size_t(n)].m_bReadOnly = on ? 1 : 0;
    });
}

// Brings row n in line with its field. The row must already exist: for a missing one item() gives
// null and nothing happens.
void CProgramOptionsCustomFields::setItem(int n)
{
    QListWidgetItem* item = m_pList->item(n);
    if (!item)
        return;
    const CCustomField& field = m_Fields[size_t(n)];
    item->setText(Q(field.m_strLabel));
    // A click never toggles the check: it follows "Enabled".
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::CheckStateRole, field.m_bEnabled ? Qt::Checked : Qt::Unchecked);
}

// Reloads every field, so edits not yet saved are lost. Each row is added before setItem, which
// can only fill an existing one.
void CProgramOptionsCustomFields::LoadPage()
{
    m_pList->clear();
    for (int n = 0; n < CCustomField::kFieldCount; ++n) {
        m_Fields[size_t(n)].Load(n);
        m_pList->addItem(QString());
        setItem(n);
    }
    m_pList->setCurrentRow(0);
    showDetails();
}

void CProgramOptionsCustomFields::showDetails()
{
    const int n = m_pList->currentRow();
    if (n < 0)
        return;
    const CCustomField& field = m_Fields[size_t(n)];
    // The number is passed as text, so the placeholder is changed to the one for strings. Rows
    // count from 0 and the names from 1: row 0 reads "Custom field 1" with the English text.
    m_pSystemName->setText(FillTexts(ResourceText(1221, "Custom field %d").replace(QLatin1String("%d"), QLatin1String("%s")),
                                     {QString::number(n + 1)}));
    m_pEnabled->setChecked(field.m_bEnabled != 0);
    m_pReadOnly->setChecked(field.m_bReadOnly != 0);
    // While this is set, the label handler returns before it stores anything.
    m_bSuppressLabel = true;
    m_pLabel->setText(Q(field.m_strLabel));
    m_bSuppressLabel = false;
    m_pDefault->setText(Q(field.GetTemplate()));
}

// Adds the chosen code at the end of the template, wherever the cursor stands: "Made " becomes
// "Made $D0" with the current date. The field is updated explicitly, because the setText at the
// end does not trigger the handler that stores typed text.
void CProgramOptionsCustomFields::OnInsert(int command)
{
    const int n = m_pList->currentRow();
    if (n < 0)
        return;
    std::string text;
    for (const Insert& insert : kInserts)
        if (insert.command == command) {
            if (insert.code) {
                text = insert.code;
            } else {
                CCompanyDetails details;
                LoadCompanyDetails(details);
                // The name itself goes into the template, not a code, so a later change of the
                // company details does not alter it.
                text = command == 33000 ? details.m_strCompany : details.m_strSite;
            }
        }
    CCustomField& field = m_Fields[size_t(n)];
    field.SetTemplate(field.GetTemplate() + text);
    m_pDefault->setText(Q(field.GetTemplate()));
}

void CProgramOptionsCustomFields::showEvent(QShowEvent* event)
{
    m_bShown = true;
    CPropertyPage::showEvent(event);
}

void CProgramOptionsCustomFields::SavePage()
{
    // A page that was never shown leaves the stored fields alone. After the first showing all
    // fields are written, whether edited or not.
    if (!m_bShown)
        return;
    for (const CCustomField& field : m_Fields)
        field.Save();
}
