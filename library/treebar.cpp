/*
 * Builds a row of commands that exists twice, as push buttons and as tool bar actions, and shows
 * one form at a time. The two vectors run parallel to m_commands, so one index reaches a command's
 * ids, its button and its action. The toggle's checked state is the single record of the mode:
 * SetCompact turns it into visibility, and the wrapping layout then gives the hidden form no room.
 * Clicks leave through the command signal, and enabled states come back through m_update, which
 * RouteTo ties to one command target.
 */
#include "library/treebar.h"

#include "library/librarynames.h"
#include "library/librarytexts.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/uitexts.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

// A push button as wide as its text: the style's minimum width for text
// buttons would let no two of the bar's buttons share a line in a narrow pane.
class CBarButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The text is measured first and then cleared from the option, so the style adds its frame and
    // padding around the given size but sees no text to apply its minimum width to.
    QSize sizeHint() const override
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
        option.text.clear();
        return style()->sizeFromContents(QStyle::CT_PushButton, &option, text, this);
    }
    // The same size as the hint, so the layout's minimum width leaves room for the whole text.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Lays its widgets out left to right at their preferred sizes and starts a
// new line where the next one would not fit.
class CWrappingLayout : public QLayout {
public:
    explicit CWrappingLayout(QWidget* parent) : QLayout(parent) {}
    ~CWrappingLayout() override
    {
        // QLayout does not delete the items of a subclass, so they are taken out and deleted here.
        // The widgets stay with their parent. The loop ends when takeAt returns null on the empty
        // list.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.push_back(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override
    {
        // Qt walks a layout by counting up until it gets null, so an index past the end must be
        // answered, not asserted.
        return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override
    {
        // Removes the item without deleting it; the caller owns it from here on.
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem* item = m_items[size_t(index)];
        m_items.erase(m_items.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of place: it breaks the lines as setGeometry would but moves nothing, so the
    // height asked for and the final arrangement agree.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        // All on one line.
        QSize size;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            size.rwidth() += (size.width() > 0 ? spacing() : 0) + hint.width();
            size.setHeight(std::max(size.height(), hint.height()));
        }
        const QMargins m = contentsMargins();
        return size.grownBy(m);
    }
    QSize minimumSize() const override
    {
        // The widest widget on a line of its own.
        QSize size;
        for (QLayoutItem* item : m_items)
            if (!item->isEmpty())
                size = size.expandedTo(item->minimumSize());
        return size.grownBy(contentsMargins());
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // The height the widgets take in `rect`'s width; sets their geometry
    // when `apply`, each centred in the height of its line.
    int place(const QRect& rect, bool apply) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        std::vector<std::pair<QLayoutItem*, QSize>> line;
        int y = area.y();
        int lineWidth = 0;
        int lineHeight = 0;
        // Places the collected line when applying, then moves y down and empties the line.
        // Centring needs the line's full height, so placing has to wait until the line is
        // complete.
        auto finishLine = [&] {
            if (apply) {
                int x = area.x();
                for (const auto& [item, size] : line) {
                    item->setGeometry(QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size));
                    x += size.width() + spacing();
                }
            }
            y += lineHeight + spacing();
            line.clear();
            lineWidth = lineHeight = 0;
        };
        for (QLayoutItem* item : m_items) {
            // An item whose widget is hidden counts as empty; skipping it closes the gap left by
            // the form not shown.
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            // The first widget of a line is accepted whatever its width. One wider than the area
            // sticks out instead of leaving an empty line before it.
            if (!line.empty() && lineWidth + spacing() + hint.width() > area.width())
                finishLine();
            lineWidth += (line.empty() ? 0 : spacing()) + hint.width();
            lineHeight = std::max(lineHeight, hint.height());
            line.emplace_back(item, hint);
        }
        // The last line has no follower to trigger its end.
        if (!line.empty())
            finishLine();
        // Each finished line added a spacing below itself; the last one is taken off again.
        // Without visible items only the margins remain.
        const int used = y > area.y() ? y - spacing() - area.y() : 0;
        return used + contentsMargins().top() + contentsMargins().bottom();
    }

    std::vector<QLayoutItem*> m_items;
};

}  // namespace

CTreeBar::CTreeBar(int dialog, int mode, std::vector<TreeBarCommand> commands, QWidget* parent)
    : QWidget(parent), m_dialog(dialog), m_mode(mode), m_commands(std::move(commands))
{
    // One wrapping row: the toggle, then the tool bar or the buttons.
    auto* layout = new CWrappingLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // A style may answer with a negative value when it has no uniform spacing; 4 is used then.
    const int spacing = style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
    layout->setSpacing(spacing >= 0 ? spacing : 4);
    m_toggle = new QToolButton(this);
    m_toggle->setCheckable(true);
    m_toggle->setArrowType(Qt::UpArrow);
    m_toggle->setAutoRaise(true);
    m_toggle->setIconSize(QSize(10, 10));
    layout->addWidget(m_toggle);
    m_toolBar = new CQR_ToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(false);
    // Room for the toggle and every button on one line of the narrow pane.
    m_toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    for (const TreeBarCommand& c : m_commands) {
        auto* button = new CBarButton(this);
        // Button() finds the widget again by this property.
        button->setProperty("commandId", c.buttonId);
        // The id is copied into the lambda, since c refers to a loop element. The button and the
        // action send different ids, so the receiver has to answer both ids of a command.
        connect(button, &QPushButton::clicked, this, [this, id = c.buttonId] { emit command(id); });
        layout->addWidget(button);
        m_buttons.push_back(button);
        QAction* action = m_toolBar->AddCommand(c.toolId);
        connect(action, &QAction::triggered, this, [this, id = c.toolId] { emit command(id); });
        m_actions.push_back(action);
    }
    setTexts();

    // Connected before the saved state is applied, because checking the toggle changes the bar
    // only through this signal. SetCompact(false) matches the unchecked toggle and so sets the
    // first visibility directly.
    connect(m_toggle, &QToolButton::toggled, this, &CTreeBar::SetCompact);
    SetCompact(false);
    if (qrv::library::ReadBarToggle(m_mode) != 0)
        m_toggle->setChecked(true);
}

CTreeBar::~CTreeBar()
{
    // The toggle still exists here: child widgets are deleted later, in the base class destructor.
    qrv::library::WriteBarToggle(m_mode, IsCompact() ? 1 : 0);
}

void CTreeBar::setTexts()
{
    m_toggle->setToolTip(ResourceText(qrv::library::IDS_BAR_TOGGLE_TIP, "Show a compact tool bar or the buttons"));
    m_toggle->setAccessibleName(DialogText(m_dialog, 32769, "Big"));
    for (size_t i = 0; i < m_commands.size(); ++i) {
        const TreeBarCommand& c = m_commands[i];
        m_buttons[i]->setText(DialogText(m_dialog, c.buttonId, c.english));
        // A tool bar button's tip is the part of its string after the line break.
        QString tip = ResourceText(c.toolId, c.toolEnglish);
        // "Adds a page\nAdd" gives "Add"; a string without a line break is used whole.
        if (const qsizetype nl = tip.indexOf(QLatin1Char('\n')); nl >= 0)
            tip = tip.mid(nl + 1);
        m_actions[i]->setText(tip);
        m_actions[i]->setToolTip(tip);
    }
}

void CTreeBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setTexts();
    QWidget::changeEvent(event);
}
bool CTreeBar::IsCompact() const
{
    return m_toggle->isChecked();
}

void CTreeBar::SetCompact(bool on)
{
    // A call that differs from the toggle only flips it. The toggled signal then calls SetCompact
    // again with matching states, and that inner call does the work, so a click and a call from
    // code take the same path.
    if (m_toggle->isChecked() != on) {
        m_toggle->setChecked(on);  // comes back here
        return;
    }
    m_toggle->setArrowType(on ? Qt::DownArrow : Qt::UpArrow);
    m_toolBar->setVisible(on);
    for (QPushButton* button : m_buttons)
        button->setVisible(!on);
}

// Searches push button ids; a tool bar id gives null unless it equals one of them.
QPushButton* CTreeBar::Button(int id) const
{
    for (QPushButton* b : m_buttons)
        if (b->property("commandId").toInt() == id)
            return b;
    return nullptr;
}

// The target is held as a plain pointer by both lambdas and must outlive their use. Call this once
// per bar: the handler is replaced by a later call, but the signal connection is added to the
// earlier one.
void CTreeBar::RouteTo(qrv::cmd::CmdTarget* target)
{
    SetUpdateHandler([target](int id) {
        qrv::cmd::CmdUI ui;
        ui.id = id;
        auto msg = qrv::cmd::CmdMsg::Update(ui);
        // An id the target does not handle counts as disabled, whatever the state object says.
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
    // Until a handler is set, the buttons keep the state they have.
    if (!m_update)
        return;
    for (size_t i = 0; i < m_commands.size(); ++i) {
        m_buttons[i]->setEnabled(m_update(m_commands[i].buttonId));
        m_actions[i]->setEnabled(m_update(m_commands[i].toolId));
    }
}
