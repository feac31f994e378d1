#include "library/treebar.h"

#include "library/librarynames.h"
#include "library/librarytexts.h"
#include "ui/controls/uitexts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

CTreeBar::CTreeBar(int dialog, int mode, std::vector<TreeBarCommand> commands, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_commands(std::move(commands))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    m_toggle = new QToolButton(this);
    m_toggle->setCheckable(true);
    m_toggle->setArrowType(Qt::UpArrow);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolTip(ResourceText(qrv::library::IDS_BAR_TOGGLE_TIP, "Show a compact tool bar or the buttons"));
    m_toggle->setAccessibleName(DialogText(dialog, 32769, "Big"));
    top->addWidget(m_toggle);
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    top->addWidget(m_toolBar);
    top->addStretch(1);
    layout->addLayout(top);

    m_buttonRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    for (const TreeBarCommand& c : m_commands) {
        auto* button = new QPushButton(DialogText(dialog, c.buttonId, c.english), m_buttonRow);
        button->setProperty("commandId", c.buttonId);
        connect(button, &QPushButton::clicked, this, [this, id = c.buttonId] { emit command(id); });
        row->addWidget(button);
        m_buttons.push_back(button);
        QString tip = ResourceText(c.toolId, c.toolEnglish);
        if (const qsizetype nl = tip.indexOf(QLatin1Char('\n')); nl >= 0)
            tip = tip.mid(nl + 1);
        QAction* action = m_toolBar->addAction(style()->standardIcon(QStyle::StandardPixmap(c.icon)), tip);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, [this, id = c.toolId] { emit command(id); });
        m_actions.push_back(action);
    }
    row->addStretch(1);
    layout->addWidget(m_buttonRow);

    connect(m_toggle, &QToolButton::toggled, this, &CTreeBar::SetCompact);
    SetCompact(false);
    if (qrv::library::ReadBarToggle(m_mode) != 0)
        m_toggle->setChecked(true);
}

CTreeBar::~CTreeBar()
{
    qrv::library::WriteBarToggle(m_mode, IsCompact() ? 1 : 0);
}

bool CTreeBar::IsCompact() const
{
    return m_toggle->isChecked();
}

void CTreeBar::SetCompact(bool on)
{
    if (m_toggle->isChecked() != on) {
        m_toggle->setChecked(on);  // comes back here
        return;
    }
    m_toggle->setArrowType(on ? Qt::DownArrow : Qt::UpArrow);
    m_toolBar->setVisible(on);
    m_buttonRow->setVisible(!on);
}

QPushButton* CTreeBar::Button(int id) const
{
    for (QPushButton* b : m_buttons)
        if (b->property("commandId").toInt() == id)
            return b;
    return nullptr;
}

void CTreeBar::RouteTo(qrv::cmd::CmdTarget* target)
{
    SetUpdateHandler([target](int id) {
        qrv::cmd::CmdUI ui;
        ui.id = id;
        auto msg = qrv::cmd::CmdMsg::Update(ui);
        return target->OnCmdMsg(id, msg) && ui.enabled;
    });
    connect(this, &CTreeBar::command, this, [target](int id) {
        auto msg = qrv::cmd::CmdMsg::Execute();
        target->OnCmdMsg(id, msg);
    });
    UpdateState();
}

void CTreeBar::UpdateState()
{
    if (!m_update)
        return;
    for (size_t i = 0; i < m_commands.size(); ++i) {
        m_buttons[i]->setEnabled(m_update(m_commands[i].buttonId));
        m_actions[i]->setEnabled(m_update(m_commands[i].toolId));
    }
}
