/*
 * Builds the sheet that edits a probe layout, its view, the folder view for layout files and the
 * starting layout for the dew-point feature. Size, unit, probe count and drawing options are
 * numbered values of the layout; pages read them on load and write them back when the user acts,
 * often followed by a hint. The details page keeps the layout pointer itself and uses a quiet flag
 * so that filling its fields writes nothing. The product feature and the user level decide which
 * fields are shown.
 */
#include "library/probesetup.h"

#include "data/probedocument.h"
#include "library/editorfields.h"
#include "library/productsetup.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/filedialog.h"
#include "ui/controls/uitexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

// With this feature the lag and flow fields of the General page are hidden, the position stays
// visible at the basic level, and new documents get a preset layout.
constexpr int kDewPointFeature = 12;
using ProbePage = CDocumentPage<CProbeDocument>;

// A static inside a function is made at its first use, so the source can be set from any start-up
// code. Until then it is empty, which UserLevel() checks for.
std::function<int()>& userLevelSource()
{
    static std::function<int()> source;
    return source;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Sets a flag for the time of a scope (nesting keeps it set).
class QuietScope {
public:
    explicit QuietScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~QuietScope() { m_flag = m_old; }

private:
    // A reference, so the flag must outlive the scope; the pages use a member for it.
    bool& m_flag;
    bool m_old;
};

// A form layout finds no buddy by itself when a row's field is a layout, and the label's shortcut
// key would then lead nowhere.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QString unitName(int unit)
{
    std::string text;
    qrv::LengthUnitText(text, unit);
    return q(text);
}

// Lets the user choose display colour n, whose automatic value is colour setting 20 + n: colour 3
// falls back on setting 23. False means nothing was chosen and the layout is untouched. The caller
// refreshes its page and sends the hint.
bool pickDisplayColour(QWidget* parent, CProbeDocument& layout, int n)
{
    int flag = 0;
    qrv::Colour colour = layout.GetDisplayColour(n, flag);
    bool automatic = flag == 0;
    if (!PickLibraryColour(parent, 1030, qrv::GetColourSetting(20 + n), colour, automatic))
        return false;
    // The flag comes before the colour here, the other way round than in the oven's setters; 0
    // marks an automatic colour.
    layout.SetDisplayColour(n, automatic ? 0 : 1, colour);
    return true;
}

// --- General ---------------------------------------------------------------------------------

class CProbePropertyGeneralPage : public ProbePage {
public:
    CProbePropertyGeneralPage(Source source, Notifier notify) : ProbePage(DialogText(165, 0, "General"), source, notify)
    {
        m_count = new CSpinEdit(this);
        m_count->setObjectName(QStringLiteral("count"));
        m_countLabel = buddyLabel(DialogText(165, 1352, "&Number of probes:"), m_count, this);
        m_countLabel->setObjectName(QStringLiteral("countLabel"));
        m_autoLags = new QCheckBox(this);
        m_autoLags->setObjectName(QStringLiteral("autoLags"));
        m_flow = new QToolButton(this);
        m_flow->setObjectName(QStringLiteral("flow"));
        m_flow->setToolTip(DialogText(165, 1168, "Direction of flow:"));
        m_flowLabel = new QLabel(DialogText(165, 1168, "Direction of flow:"), this);
        m_autoLabel = buddyLabel(DialogText(165, 1090, "Auto generate probe lags:"), m_autoLags, this);
        auto* form = new QFormLayout;
        form->addRow(m_countLabel, m_count);
        form->addRow(m_autoLabel, m_autoLags);
        form->addRow(m_flowLabel, m_flow);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addStretch(1);
        // The labels are hidden along with their fields, or the rows would still show their texts.
        if (qrv::HasProductFeature(kDewPointFeature)) {
            m_autoLags->hide();
            m_autoLabel->hide();
            m_flow->hide();
            m_flowLabel->hide();
        }
        connect(m_count, &CSpinEdit::valueChanged, this, [this](int v) {
            if (CProbeDocument* layout = Current()) {
                // Value 6 counts all channels. With display flag 1 the field leaves out the first
                // two, so 3 in the field is stored as 5; without the flag the number is stored as
                // typed.
                layout->SetLayoutValue(6, v + (layout->HasDisplayFlags(1) ? 2 : 0));
                Notify(HINT_PROBE_COUNT);
            }
        });
        // clicked is sent for user actions and not for setChecked(), so Load can set the box
        // without storing anything.
        connect(m_autoLags, &QCheckBox::clicked, this, [this](bool on) {
            m_flow->setEnabled(on);
            if (CProbeDocument* layout = Current()) {
                layout->SetLayoutValue(7, on ? 1 : 0);
                Notify(HINT_PROBE_LAGS);
            }
        });
        connect(m_flow, &QToolButton::clicked, this, [this] {
            CProbeDocument* layout = Current();
            if (!layout)
                return;
            // Goes 0, 1, 2, 3 and back to 0, a quarter turn per click.
            const int next = (layout->GetFlowDirection() + 1) % 4;
            layout->SetFlowDirection(next);
            showFlow(next);
            Notify(HINT_PROBE_FLOW);
        });
    }

protected:
    void Load(CProbeDocument* layout) override
    {
        // Blocked, since setting range and value below could otherwise store a count.
        const QSignalBlocker quiet(m_count);
        if (layout && layout->HasDisplayFlags(1)) {
            m_countLabel->setText(ResourceText(59020, "&Number of additional probes:"));
            // 62 and the two channels left out make the same top of 64 as in the other case. A
            // stored 4 shows as 2.
            m_count->SetRangeLimited(0, 62);
            m_count->SetValue(layout->GetLayoutValue(6) - 2);
        } else {
            m_countLabel->setText(DialogText(165, 1352, "&Number of probes:"));
            // Without a layout the range reaches down to 0, so that the field can show it.
            m_count->SetRangeLimited(layout ? 1 : 0, 64);
            m_count->SetValue(layout ? layout->GetLayoutValue(6) : 0);
        }
        m_count->setEnabled(layout != nullptr);
        // With the dew-point feature a stored 1 is passed over: the hidden box stays off and the
        // flow button disabled.
        const bool lags = layout && !qrv::HasProductFeature(kDewPointFeature) && layout->GetLayoutValue(7) != 0;
        m_autoLags->setChecked(lags);
        m_autoLags->setEnabled(layout != nullptr);
        showFlow(layout ? layout->GetFlowDirection() : 0);
        m_flow->setEnabled(layout && lags);
    }

private:
    // 0 points up and each step turns clockwise. The mask keeps any number inside the table of
    // four.
    void showFlow(int direction)
    {
        static const Qt::ArrowType arrows[4] = {Qt::UpArrow, Qt::RightArrow, Qt::DownArrow, Qt::LeftArrow};
        m_flow->setArrowType(arrows[direction & 3]);
    }

    CSpinEdit* m_count;
    QLabel* m_countLabel;
    QCheckBox* m_autoLags;
    QLabel* m_autoLabel;
    QToolButton* m_flow;
    QLabel* m_flowLabel;
};

// --- Image ---------------------------------------------------------------------------------------

class CProbePropertyImagelPage : public ProbePage {
public:
    // The fields stand for layout values 1 (width), 2 (height), 4 (stretch) and 5 (unit); picture
    // name and display switch have calls of their own.
    CProbePropertyImagelPage(Source source, Notifier notify) : ProbePage(DialogText(166, 0, "Image"), source, notify)
    {
        m_display = new QCheckBox(this);
        m_name = new qrv::ui::CPathStatic(this);
        m_name->setMinimumWidth(300);
        m_browse = new QToolButton(this);
        m_browse->setText(QStringLiteral("..."));
        m_browse->setObjectName(QStringLiteral("browseImage"));
        m_browse->setToolTip(ResourceText(59021, "Choose the picture file"));
        m_unit = new QComboBox(this);
        const char* english[6] = {"mm (millimeters)", "cm (centimeters)", "m (meters)", "inches ", "feet", "feet & inches"};
        // The row is the unit number kept in layout value 5, so the order must stay.
        for (int i = 0; i < 6; ++i)
            m_unit->addItem(DialogText(166, 59100 + i, english[i]).trimmed());
        m_width = new CLengthEdit(this);
        m_height = new CLengthEdit(this);
        // Fields from the start; the layout's unit comes with the layout.
        m_width->SetStyle(0, 3);
        m_height->SetStyle(0, 3);
        m_stretch = new QCheckBox(this);
        auto* form = new QFormLayout;
        form->addRow(buddyLabel(DialogText(166, 1078, "&Display image:"), m_display, this), m_display);
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(m_name, 1);
        nameRow->addWidget(m_browse);
        form->addRow(nameRow);
        form->addRow(buddyLabel(DialogText(166, 1021, "&Units:"), m_unit, this), m_unit);
        form->addRow(buddyLabel(DialogText(166, 1080, "&Width:"), m_width, this), m_width);
        form->addRow(buddyLabel(DialogText(166, 1085, "&Height:"), m_height, this), m_height);
        form->addRow(buddyLabel(DialogText(166, 1079, "Stretch &image:"), m_stretch, this), m_stretch);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addStretch(1);

        connect(m_display, &QCheckBox::clicked, this, [this](bool on) {
            m_browse->setEnabled(on);
            if (CProbeDocument* layout = Current()) {
                layout->SetImageDisplayed(on);
                Notify(HINT_PROBE_DISPLAY_IMAGE);
            }
        });
        connect(m_browse, &QToolButton::clicked, this, [this] { browse(); });
        connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { unitChanged(Current()); });
        connect(m_width, &CLengthEdit::changed, this, [this] {
            if (CProbeDocument* layout = Current()) {
                layout->SetLayoutValue(1, m_width->GetLength());
                Notify(HINT_PROBE_AREA_WIDTH);
            }
        });
        connect(m_height, &CLengthEdit::changed, this, [this] {
            if (CProbeDocument* layout = Current()) {
                layout->SetLayoutValue(2, m_height->GetLength());
                Notify(HINT_PROBE_AREA_HEIGHT);
            }
        });
        connect(m_stretch, &QCheckBox::clicked, this, [this](bool on) {
            if (CProbeDocument* layout = Current()) {
                layout->SetLayoutValue(4, on ? 1 : 0);
                Notify(HINT_PROBE_STRETCH);
            }
        });
    }

protected:
    // Order matters twice: the browse button depends on the check box set before it, and
    // unitChanged() at the end reads the unit chosen here.
    void Load(CProbeDocument* layout) override
    {
        std::string name;
        if (layout)
            layout->GetImageName(name);
        m_name->SetText(qrv::ui::PathText(name));
        m_display->setChecked(layout && layout->IsImageDisplayed());
        {
            // Blocked so that unitChanged() runs once, through the direct call below, which also
            // covers an index that did not change.
            const QSignalBlocker quiet(m_unit);
            // A stored unit outside 0 to 5 shows as the nearest valid one; without a layout the
            // box is empty.
            m_unit->setCurrentIndex(layout ? std::clamp(int(layout->GetLayoutValue(5)), 0, 5) : -1);
        }
        m_stretch->setChecked(layout && layout->GetLayoutValue(4) != 0);
        m_unit->setEnabled(layout != nullptr);
        m_display->setEnabled(layout != nullptr);
        m_stretch->setEnabled(layout != nullptr);
        m_browse->setEnabled(layout && m_display->isChecked());
        unitChanged(layout);
    }

private:
    // Shows width and height in the chosen unit. The stored sizes are not converted: they are read
    // again after the change of style and only look different.
    void unitChanged(CProbeDocument* layout)
    {
        // An empty box gives -1, which counts as unit 0.
        const int unit = std::max(0, m_unit->currentIndex());
        // Blocked, or restyling and refilling the fields could come back through their changed
        // handlers and store sizes.
        const QSignalBlocker quietWidth(m_width), quietHeight(m_height);
        m_width->SetStyle(unit, 3);
        m_height->SetStyle(unit, 3);
        m_width->setEnabled(layout != nullptr);
        m_height->setEnabled(layout != nullptr);
        if (!layout) {
            m_width->SetLength(0);
            m_height->SetLength(0);
            return;
        }
        CSubDocument::PreserveModified keep(*layout);
        if (Current() && unit != layout->GetLayoutValue(5))
            layout->SetLayoutValue(5, unit);  // a real change: the mark stays set
        m_width->SetLength(layout->GetLayoutValue(1));
        m_height->SetLength(layout->GetLayoutValue(2));
        Notify(HINT_PROBE_DISTANCE_UNIT);
    }

    void browse()
    {
        CProbeDocument* layout = Current();
        if (!layout)
            return;
        std::string name;
        layout->GetImageName(name);
        // The folder of the picture in use (its name's bytes), else the
        // user's pictures.
        std::error_code ec;
        // With the error code a path that cannot be resolved gives an empty folder instead of an
        // exception.
        const std::string start =
            name.empty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString()
                         : std::filesystem::absolute(std::filesystem::path(name), ec).parent_path().string();
        CFileDialogEx dialog(
            true, std::string(), std::string(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
            ResourceText(303, "Images (*.bmp, *.wmf, *.emf, *.jpg, *.png)|*.bmp;*.wmf;*.emf;*.jpg;*.png|Bitmaps "
                              "(*.bmp)|*.bmp|Metafiles (*.wmf, *.emf)|*.wmf;*.emf|Jpeg (*.jpeg)|*.jpg|All Files (*.*)|*.*||")
                .toStdString(),
            this);
        // The label text serves as the title, less its shortcut mark.
        dialog.m_ofn.title = DialogText(166, 1078, "&Display image:").remove('&').toStdString();
        dialog.m_ofn.initialDir = start;
        // The page may have another layout by the time the dialog closes, so the pointer taken
        // before is compared again. Cancel and an empty file name end here as well.
        if (dialog.DoModal() != IDOK_DIALOG || dialog.m_ofn.file.empty() || Current() != layout)
            return;
        layout->SetImageName(dialog.m_ofn.file);
        m_name->SetText(qrv::ui::PathText(dialog.m_ofn.file));
        Notify(HINT_PROBE_PICTURE);
    }

    QCheckBox* m_display;
    qrv::ui::CPathStatic* m_name;
    QToolButton* m_browse;
    QComboBox* m_unit;
    CLengthEdit* m_width;
    CLengthEdit* m_height;
    QCheckBox* m_stretch;
};

// --- Colors ---------------------------------------------------------------------------------------

class CProbePropertyColoursPage : public ProbePage {
public:
    // Four buttons change the colours and three labels show how they look together. Colour 2 is
    // the text of all three; 3, 4 and 5 are the backgrounds of the enabled, backdrop and disabled
    // samples.
    CProbePropertyColoursPage(Source source, Notifier notify) : ProbePage(DialogText(175, 0, "Colors"), source, notify)
    {
        m_lightly = new QCheckBox(DialogText(175, 1084, "Draw image lightly"), this);
        auto* grid = new QGridLayout;
        const struct {
            int sample;
            const char* english;
        } rows[3] = {{1092, "Enabled probes"}, {1094, "Image backdrop"}, {1095, "Disabled probes"}};
        for (int r = 0; r < 3; ++r) {
            m_samples[r] = new QLabel(DialogText(175, rows[r].sample, rows[r].english), this);
            // A label paints no background by default, so the Window colour set in Load would not
            // show without this.
            m_samples[r]->setAutoFillBackground(true);
            m_samples[r]->setMargin(4);
            m_samples[r]->setMinimumWidth(160);
            grid->addWidget(m_samples[r], r, 0);
        }
        // Buttons: display colours 2 and 3 beside "Enabled probes", 4 and 5 beside the others.
        const int colours[4] = {2, 3, 4, 5};
        const int rowOf[4] = {0, 0, 1, 2};
        const int columnOf[4] = {1, 2, 1, 1};
        // The three tables are read side by side: button 3 edits colour 5 and sits in row 2,
        // column 1.
        for (int b = 0; b < 4; ++b) {
            m_buttons[b] = new CColourButton(this);
            m_buttons[b]->setToolTip(ResourceText(1030, "Select Color"));
            grid->addWidget(m_buttons[b], rowOf[b], columnOf[b]);
            // The colour number is copied into the handler, because the table is gone once the
            // constructor returns.
            connect(m_buttons[b], &QToolButton::clicked, this, [this, n = colours[b]] {
                CProbeDocument* layout = Current();
                if (layout && pickDisplayColour(this, *layout, n)) {
                    // Setting the same layout again refreshes buttons and samples with the new
                    // colour.
                    SetDocument(layout);
                    Notify(HINT_PROBE_DISPLAY);
                }
            });
        }
        grid->setColumnStretch(3, 1);
        auto* outer = new QVBoxLayout(this);
        outer->addWidget(m_lightly);
        outer->addLayout(grid);
        outer->addStretch(1);
        connect(m_lightly, &QCheckBox::clicked, this, [this](bool on) {
            if (CProbeDocument* layout = Current()) {
                layout->SetLayoutValue(13, on ? 1 : 0);
                Notify(HINT_PROBE_DISPLAY);
            }
        });
    }

protected:
    void Load(CProbeDocument* layout) override
    {
        // Indexed by display colour number. Places 0 and 1 stay unused here, as those are the
        // gridline colours.
        qrv::Colour c[6] = {};
        for (int n = 2; n < 6; ++n) {
            int flag = 0;
            // Without a layout the automatic colours are shown.
            c[n] = layout ? layout->GetDisplayColour(n, flag) : qrv::GetColourSetting(20 + n);
        }
        // Button b shows colour b + 2, the same pairing as in the constructor.
        for (int b = 0; b < 4; ++b)
            m_buttons[b]->SetFaceColour(c[b + 2]);
        const qrv::Colour backs[3] = {c[3], c[4], c[5]};
        for (int r = 0; r < 3; ++r) {
            QPalette p = m_samples[r]->palette();
            p.setColor(QPalette::WindowText, ToQColor(c[2]));
            p.setColor(QPalette::Window, ToQColor(backs[r]));
            m_samples[r]->setPalette(p);
        }
        m_lightly->setChecked(layout && layout->GetLayoutValue(13) != 0);
    }

private:
    QCheckBox* m_lightly;
    QLabel* m_samples[3];
    CColourButton* m_buttons[4];
};

// --- Gridlines -------------------------------------------------------------------------------------

class CProbePropertyGridlinesPage : public ProbePage {
public:
    CProbePropertyGridlinesPage(Source source, Notifier notify)
        : ProbePage(DialogText(174, 0, "Gridlines"), source, notify)
    {
        auto* outer = new QVBoxLayout(this);
        // The handlers made in build() look up their group by index, so each result must land in
        // its own place: 0 for vertical lines, 1 for horizontal ones. Vertical lines use display
        // colour 1, horizontal ones colour 0.
        m_groups[0] = build(outer, 0, DialogText(174, 1082, "Draw &vertical gridlines"), 1,
                            {DialogText(174, 59130, "On Top"), DialogText(174, 59131, "On Bottom")});
        m_groups[1] = build(outer, 1, DialogText(174, 1083, "Draw &horizontal gridlines"), 0,
                            {DialogText(174, 59132, "Right Hand Side"), DialogText(174, 59133, "Left Hand Side")});
        outer->addStretch(1);
    }

protected:
    void Load(CProbeDocument* layout) override
    {
        for (int g = 0; g < 2; ++g) {
            Group& group = m_groups[g];
            int flag = 0;
            const qrv::Colour colour =
                layout ? layout->GetDisplayColour(group.colour, flag) : qrv::GetColourSetting(20 + group.colour);
            group.button->SetFaceColour(colour);
            // The style pictures are drawn in the line colour, so they are made again on each
            // load, before the stored style is selected.
            fillStyles(group.style, colour);
            group.check->setChecked(layout && layout->GetLayoutValue(group.drawValue) != 0);
            group.style->setCurrentIndex(layout ? std::clamp(int(layout->GetLayoutValue(group.styleValue)), 0, 4) : 0);
            group.labels->setCurrentIndex(layout ? std::clamp(int(layout->GetLayoutValue(group.labelValue)), 0, 1) : 0);
            // Reads the check box, so it has to come after setChecked().
            enableGroup(group);
        }
    }

private:
    // One direction of gridlines: its display colour, the numbers of the layout values it stores,
    // and the widgets that edit them. The group box owns the widgets.
    struct Group {
        int colour, drawValue, styleValue, labelValue;
        QCheckBox* check;
        CColourButton* button;
        QComboBox* style;
        QComboBox* labels;
    };

    Group build(QVBoxLayout* outer, int vertical0, const QString& title, int colour, const QStringList& labelTexts)
    {
        const bool vertical = vertical0 == 0;
        // Vertical lines keep draw, style and labels in values 9, 14 and 12, horizontal ones in
        // 10, 15 and 11. The label numbers run the opposite way to the other two.
        Group g{colour, vertical ? 9 : 10, vertical ? 14 : 15, vertical ? 12 : 11, nullptr, nullptr, nullptr, nullptr};
        auto* box = new QGroupBox(this);
        auto* form = new QFormLayout(box);
        g.check = new QCheckBox(title, box);
        g.button = new CColourButton(box);
        g.button->setToolTip(ResourceText(1030, "Select Color"));
        g.style = new QComboBox(box);
        g.labels = new QComboBox(box);
        // Filled before its handler is connected, because the first item added becomes the current
        // one and signals a change.
        g.labels->addItems(labelTexts);
        form->addRow(g.check);
        form->addRow(buddyLabel(DialogText(174, 59134, "&Color:"), g.button, box), g.button);
        form->addRow(buddyLabel(DialogText(174, 59135, "&Style:"), g.style, box), g.style);
        form->addRow(buddyLabel(DialogText(174, 59136, "&Labels:"), g.labels, box), g.labels);
        outer->addWidget(box);
        // The handlers capture this index and not g, a local that is gone after the return; they
        // find the lasting copy in m_groups.
        const int index = vertical ? 0 : 1;
        connect(g.check, &QCheckBox::clicked, this, [this, index](bool on) {
            enableGroup(m_groups[index]);
            store(m_groups[index].drawValue, on ? 1 : 0);
        });
        connect(g.style, &QComboBox::currentIndexChanged, this, [this, index](int v) {
            // -1 means that the list is empty, not that a style was chosen.
            if (v >= 0)
                store(m_groups[index].styleValue, v);
        });
        connect(g.labels, &QComboBox::currentIndexChanged, this, [this, index](int v) {
            if (v >= 0)
                store(m_groups[index].labelValue, v);
        });
        connect(g.button, &QToolButton::clicked, this, [this, index] {
            CProbeDocument* layout = Current();
            if (layout && pickDisplayColour(this, *layout, m_groups[index].colour)) {
                SetDocument(layout);
                Notify(HINT_PROBE_DISPLAY);
            }
        });
        return g;
    }

    void store(int value, int v)
    {
        if (CProbeDocument* layout = Current()) {
            layout->SetLayoutValue(value, v);
            Notify(HINT_PROBE_DISPLAY);
        }
    }

    static void enableGroup(Group& g)
    {
        const bool on = g.check->isChecked();
        g.button->setEnabled(on);
        g.style->setEnabled(on);
        g.labels->setEnabled(on);
    }

    // Draws the five line pictures in the given colour and keeps the chosen row. The row is the
    // stored style number, from 0 for solid to 4 for dash-dot-dot, so the order must stay.
    static void fillStyles(QComboBox* combo, qrv::Colour colour)
    {
        // Emptying and refilling the list moves its index; blocked, none of that is stored as a
        // style.
        const QSignalBlocker quiet(combo);
        const int keep = combo->currentIndex();
        combo->clear();
        const Qt::PenStyle styles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
        combo->setIconSize(QSize(64, 10));
        for (Qt::PenStyle s : styles) {
            QPixmap line(64, 10);
            line.fill(Qt::transparent);
            QPainter p(&line);
            p.setPen(QPen(ToQColor(colour), 1, s));
            p.drawLine(0, 5, 63, 5);
            // The painter has to let go of the pixmap before an icon is made from it.
            p.end();
            combo->addItem(QIcon(line), QString());
        }
        // On the first fill no row is chosen, and -1 becomes row 0.
        combo->setCurrentIndex(std::max(0, keep));
    }

    Group m_groups[2];
};

}  // namespace

namespace qrv::library {

// The function is kept and called again at each UserLevel(), so whatever it refers to must live as
// long.
void SetUserLevelSource(std::function<int()> source)
{
    userLevelSource() = std::move(source);
}

int UserLevel()
{
    // Without a source the level is 2. The details page treats 0 as basic and makes no difference
    // between the others.
    return userLevelSource() ? userLevelSource()() : 2;
}

}  // namespace qrv::library

// --- Details -------------------------------------------------------------------------------------------

CProbePropertyInfoPage::CProbePropertyInfoPage(std::function<CProbeDocument*()> source,
                                               std::function<void(const UpdateHint&)> notify, int helpId,
                                               QWidget* parent)
    : CPropertyPage(DialogText(173, 0, "Details"), parent), m_source(std::move(source)), m_notify(std::move(notify)),
      m_helpId(helpId)
{
    // The number counts from 1 in this field and from 0 in the layout, so the handlers take one
    // off. A result of -1 means there are no probes, and they do nothing.
    m_probe = new CSpinEdit(this);
    m_name = new QLineEdit(this);
    m_colour = new CColourButton(this);
    m_colour->setObjectName(QStringLiteral("probeColour"));
    m_colour->setToolTip(ResourceText(1176, "Probe's Color"));
    m_unit = new QLabel(this);
    m_x = new CLengthEdit(this);
    m_x->setObjectName(QStringLiteral("x"));
    m_y = new CLengthEdit(this);
    m_y->setObjectName(QStringLiteral("y"));
    m_lag = new CLengthEdit(this);
    for (CLengthEdit* field : {m_x, m_y, m_lag})
        field->SetStyle(0, 3);  // fields from the start, in the layout's unit once it comes
    m_lag->setObjectName(QStringLiteral("lag"));
    m_air = new QCheckBox(this);
    m_enabled = new QCheckBox(this);
    auto* form = new QFormLayout;
    form->addRow(buddyLabel(DialogText(173, 1070, "&Probe:"), m_probe, this), m_probe);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_colour);
    form->addRow(buddyLabel(DialogText(173, 1094, "&Name:"), m_name, this), nameRow);
    m_group = new QGroupBox(DialogText(173, 1293, "Location"), this);
    auto* groupForm = new QFormLayout(m_group);
    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(m_x);
    positionRow->addWidget(m_y);
    m_unit->hide();  // the unit shows inside the fields
    m_positionLabel = buddyLabel(DialogText(173, 1291, "P&osition:"), m_x, m_group);
    groupForm->addRow(m_positionLabel, positionRow);
    m_lagLabel = buddyLabel(DialogText(173, 1292, "&Lag:"), m_lag, m_group);
    groupForm->addRow(m_lagLabel, m_lag);
    form->addRow(m_group);
    form->addRow(buddyLabel(DialogText(173, 1096, "&Air probe:"), m_air, this), m_air);
    m_enabledLabel = buddyLabel(DialogText(173, 1057, "&Enabled:"), m_enabled, this);
    form->addRow(m_enabledLabel, m_enabled);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addStretch(1);

    connect(m_probe, &CSpinEdit::valueChanged, this, [this] { ShowProbe(); });
    connect(m_x, &CLengthEdit::changed, this, [this] { positionChanged(); });
    connect(m_y, &CLengthEdit::changed, this, [this] { positionChanged(); });
    connect(m_lag, &CLengthEdit::changed, this, [this] {
        CProbeDocument* layout = current();
        const int p = m_probe->GetValue() - 1;
        // A lag the layout already holds is not stored again.
        if (layout && p >= 0 && m_lag->GetLength() != layout->GetProbeLag(p))
            layout->SetProbeLag(p, m_lag->GetLength());
    });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        CProbeDocument* layout = current();
        const int p = m_probe->GetValue() - 1;
        if (layout && p >= 0)
            layout->SetProbeName(p, text.toStdString());
    });
    connect(m_colour, &QToolButton::clicked, this, [this] { pickColour(); });
    connect(m_air, &QCheckBox::clicked, this, [this](bool on) {
        CProbeDocument* layout = current();
        const int p = m_probe->GetValue() - 1;
        if (layout && p >= 0) {
            layout->SetAirProbe(p, on);
            // The hint carries the probe counted from 0, as the layout does.
            if (m_notify)
                m_notify(UpdateHint(HINT_PROBE_AIR, p));
        }
    });
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) {
        CProbeDocument* layout = current();
        const int p = m_probe->GetValue() - 1;
        if (layout && p >= 0) {
            layout->SetProbeEnabled(p, on);
            if (m_notify)
                m_notify(UpdateHint(HINT_PROBE_ENABLED, p));
        }
    });
}

// The layout that may be written, or null: while fields are being filled (m_quiet), during
// SetDocument() (m_pDoc is null), and when the source already gives another layout. The last test
// keeps a late signal from changing a layout that is no longer the current one.
CProbeDocument* CProbePropertyInfoPage::current() const
{
    return !m_quiet && m_pDoc && m_source && m_source() == m_pDoc ? m_pDoc : nullptr;
}

// m_pDoc stays null during the load, so current() allows no write, while ShowProbe() finds the
// layout through m_loading. The two change places at the end. A document of another type becomes
// null and empties the page.
void CProbePropertyInfoPage::SetDocument(CSubDocument* document)
{
    CProbeDocument* layout = dynamic_cast<CProbeDocument*>(document);
    m_pDoc = nullptr;
    m_loading = layout;
    // Which fields the user level and the product show.
    const bool dewPoint = qrv::HasProductFeature(kDewPointFeature);
    const int level = qrv::library::UserLevel();
    m_colour->setVisible(!dewPoint);
    const bool basic = level == 0;
    // Three cases follow. At the basic level without dew point the whole location box is hidden;
    // at the basic level with it, the position shows without the lag; above basic both show.
    const bool hidePosition = basic && !dewPoint;
    for (QWidget* w : {static_cast<QWidget*>(m_x), static_cast<QWidget*>(m_y), static_cast<QWidget*>(m_positionLabel)})
        w->setVisible(!hidePosition);
    m_group->setVisible(!hidePosition || !basic);
    m_lagLabel->setVisible(!basic);
    m_lag->setVisible(!basic);
    m_enabled->setVisible(!basic);
    m_enabledLabel->setVisible(!basic);
    if (layout) {
        CSubDocument::PreserveModified keep(*layout);
        const int unit = layout->GetLayoutValue(5);
        m_unit->setText(unitName(unit));
        // The fields follow the layout's unit, as the unit text beside them does.
        m_x->SetStyle(unit, 3);
        m_y->SetStyle(unit, 3);
        m_lag->SetStyle(unit, 3);
        const int count = layout->GetLayoutValue(6);
        m_probe->SetRangeLimited(count > 0 ? 1 : 0, std::max(0, count));
        // Sets the number already there, so a reload stays on the same probe as far as the new
        // range allows. If this signals a change, ShowProbe() works on m_loading.
        m_probe->SetValue(m_probe->GetValue());
        // The lag can be typed only while automatic lags, layout value 7, are off.
        m_lag->setEnabled(layout->GetLayoutValue(7) == 0);
    }
    m_x->setEnabled(layout != nullptr);
    m_y->setEnabled(layout != nullptr);
    ShowProbe();
    // Comes after ShowProbe(), which enables this box for ordinary channels and would undo it.
    if (basic && !dewPoint)
        m_air->setEnabled(false);
    m_loading = nullptr;
    m_pDoc = layout;
}

void CProbePropertyInfoPage::ShowProbe()
{
    // Must be read before the quiet flag is set, because current() gives null from then on.
    CProbeDocument* layout = m_loading ? m_loading : current();
    const QuietScope quiet(m_quiet);  // what showing sets off writes nothing
    if (!layout) {
        m_name->clear();
        m_x->SetLength(0);
        m_y->SetLength(0);
        m_lag->SetLength(0);
        m_probe->setEnabled(false);
        m_air->setEnabled(false);
        m_enabled->setEnabled(false);
        return;
    }
    m_probe->setEnabled(true);
    const int p = m_probe->GetValue() - 1;
    // The number field stands at 0 when the layout has no probes, so there is nothing to read.
    if (p < 0)
        return;
    CSubDocument::PreserveModified keep(*layout);
    int flag = 0;
    const qrv::Colour colour = layout->GetProbeColour(p, flag);
    m_colour->SetFaceColour(colour);
    QPalette pal = m_name->palette();
    pal.setColor(QPalette::Text, ToQColor(colour));
    // A plain sum serves as brightness, 765 at most. Up to 500 the field turns white, above that
    // black, so the name stands out: 255, 50, 50 makes 355 and gets white, 192, 192, 192 makes 576
    // and gets black.
    const int sum = qrv::redOf(colour) + qrv::greenOf(colour) + qrv::blueOf(colour);
    pal.setColor(QPalette::Base, sum <= 500 ? Qt::white : Qt::black);
    m_name->setPalette(pal);
    int32_t x = 0, y = 0;
    layout->GetProbePosition(p, &x, &y);
    m_x->SetLength(x);
    m_y->SetLength(y);
    m_lag->SetLength(layout->GetProbeLag(p));
    std::string name;
    layout->GetProbeName(p, name);
    m_name->setText(q(name));
    m_air->setChecked(layout->IsAirProbe(p));
    m_enabled->setChecked(layout->IsProbeEnabled(p));
    // Special channels, such as the first two of a dew-point layout, keep their name, air mark and
    // enabled state. Colour and position can still be changed.
    const bool special = layout->IsSpecialChannel(p);
    m_name->setEnabled(!special);
    m_air->setEnabled(!special);
    m_enabled->setEnabled(!special);
}

// Takes over a move made elsewhere. It touches position and lag only, so a name being typed is
// left alone, and it ignores probes other than the one showing. The parameter counts from 0, the
// field from 1.
void CProbePropertyInfoPage::RefreshProbe(int probe)
{
    CProbeDocument* layout = current();
    if (!layout || probe + 1 != m_probe->GetValue())
        return;
    const QuietScope quiet(m_quiet);
    CSubDocument::PreserveModified keep(*layout);
    int32_t x = 0, y = 0;
    layout->GetProbePosition(probe, &x, &y);
    m_x->SetLength(x);
    m_y->SetLength(y);
    // isHidden() is true if the field itself was hidden, as at the basic level. isVisible() would
    // not do, as it is also false while the whole page is off screen.
    if (!m_lag->isHidden())
        m_lag->SetLength(layout->GetProbeLag(probe));
}

// Runs for both fields and stores the two coordinates together, whichever one changed.
void CProbePropertyInfoPage::positionChanged()
{
    CProbeDocument* layout = current();
    const int p = m_probe->GetValue() - 1;
    if (!layout || p < 0)
        return;
    int32_t x = 0, y = 0;
    layout->GetProbePosition(p, &x, &y);
    // Fields that only repeat the stored position lead to no write and no hint.
    if (x == m_x->GetLength() && y == m_y->GetLength())
        return;
    layout->SetProbePosition(p, m_x->GetLength(), m_y->GetLength());
    {
        // The lag is read back because the layout may hold a different one after the move. The
        // quiet flag keeps this from counting as an edit.
        const QuietScope quiet(m_quiet);
        m_lag->SetLength(layout->GetProbeLag(p));
    }
    if (m_notify)
        m_notify(UpdateHint(HINT_PROBE_POSITION, p));
}

void CProbePropertyInfoPage::pickColour()
{
    CProbeDocument* layout = current();
    const int p = m_probe->GetValue() - 1;
    if (!layout || p < 0)
        return;
    int flag = 0;
    qrv::Colour colour = layout->GetProbeColour(p, flag);
    bool automatic = flag == 0;
    // The automatic colours repeat after 16 probes: index 0 and index 16 both use setting 4, index
    // 15 uses setting 19. The display colours follow from 20.
    if (!PickLibraryColour(m_colour, 1176, qrv::GetColourSetting((p % 16) + 4), colour, automatic))
        return;
    layout->SetProbeColour(p, automatic ? 0 : 1, colour);
    ShowProbe();
    if (m_notify)
        m_notify(UpdateHint(HINT_PROBE_COLOUR, p));
}

// --- Sheet, view and browser ------------------------------------------------------------------------------

CModelessProbePropSheet::CModelessProbePropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify,
                                                 QWidget* parent)
    : CModelessPropertySheet([document]() -> CSubDocument* { return document ? document->GetProbeDocument() : nullptr; },
                             parent)
{
    // Asked anew at each call, which is how the details page notices that the document now has
    // another layout.
    auto source = [document]() -> CProbeDocument* { return document ? document->GetProbeDocument() : nullptr; };
    AddPage(new CProbePropertyGeneralPage(source, notify));
    AddPage(new CProbePropertyImagelPage(source, notify));
    m_info = new CProbePropertyInfoPage(source, notify, 72290);
    AddPage(m_info);
    AddPage(new CProbePropertyColoursPage(source, notify));
    AddPage(new CProbePropertyGridlinesPage(source, notify));
    // The numbers follow the order of the AddPage() calls; the third is the one given to the
    // details page above.
    SetPageHelpContexts(this, {72270, 72280, uint32_t(m_info->GetHelpId()), 72300, 72310});
}

// Passes hints to the active page only. A moved probe or the end of a drag refreshes the numbers
// on Details. Changed display attributes reload the page at index 2 or higher, which are Details,
// Colors and Gridlines, the pages that show colours.
HintEffect CModelessProbePropSheet::OnDocumentUpdate(const UpdateHint& hint)
{
    CPropertyPage* active = GetActivePage();
    if (active == m_info && (hint.id == HINT_PROBE_POSITION || hint.id == HINT_PROBE_DRAG_ENDED)) {
        // A hint without a number gives -1, which matches no probe number from 1 up.
        m_info->RefreshProbe(int(hint.Number(-1)));
    } else if (hint.id == HINT_DISPLAY_ATTRIBUTES && active && GetActiveIndex() >= 2) {
        active->SetDocument(GetDocument());
    }
    return HintEffect::ReadOnly;
}

CViewProbeSetup::CViewProbeSetup(const ViewContext& context, QWidget* parent) : CSheetView(context, parent)
{
    // The document is looked up when this function runs, and the pages' hints leave through the
    // view's Notify().
    SetSheet([this] { return new CModelessProbePropSheet(GetDocument(), [this](const UpdateHint& hint) { Notify(hint); }); });
}

CSubDocument* CViewProbeSetup::SheetDocument() const
{
    return GetDocument() ? GetDocument()->GetProbeDocument() : nullptr;
}

CViewProbesDir::CViewProbesDir(const ViewContext& context, QWidget* parent) : CViewDirectoryTree(context, parent, 3)
{
    m_nNewTitleId = 302;
}

void CViewProbesDir::GetLibraryFolder(QString& folder, QString& extension) const
{
    std::string path;
    qrv::GetFolderSetting(1, path);
    folder = QString::fromStdString(path);
    extension = QStringLiteral("ply");
}

void CViewProbesDir::InitNewDocument(CSrcDoc& document)
{
    // Without the dew-point feature a new document is left as it came.
    if (!qrv::HasProductFeature(kDewPointFeature))
        return;
    if (CProbeDocument* layout = document.GetProbeDocument())
        PresetDewPointLayout(*layout);
}

// Sets up two special channels, the air temperature and "RH %", followed by two ordinary ones.
// Display flag 1 and the count of 4 belong together: the General page then shows 4 - 2 = 2
// additional probes.
void PresetDewPointLayout(CProbeDocument& layout)
{
    layout.SetDisplayFlags(1);
    layout.SetLayoutValue(7, 0);
    layout.SetLayoutValue(6, 4);
    layout.SetChannelKind(0, 1);
    layout.SetAirProbe(0, true);
    layout.SetProbeColour(0, 1, qrv::rgb(255, 50, 50));
    layout.SetAirTemperatureChannel(0, true);
    layout.SetSpecialChannel(0, true);
    // The bytes C2 B0 are the degree sign in UTF-8, the encoding q() reads.
    layout.SetProbeName(0, "T.air\xC2\xB0");
    // This channel has kind 3, the other three have kind 1.
    layout.SetChannelKind(1, 3);
    layout.SetSpecialChannel(1, true);
    layout.SetProbeColour(1, 1, qrv::rgb(50, 50, 255));
    layout.SetProbeName(1, "RH %");
    layout.SetAirProbe(1, true);
    layout.SetChannelKind(2, 1);
    layout.SetProbeName(2, "TC1\xC2\xB0");
    layout.SetProbeColour(2, 1, qrv::rgb(0, 0, 0));
    layout.SetChannelKind(3, 1);
    layout.SetProbeColour(3, 1, qrv::rgb(192, 192, 192));
    layout.SetProbeName(3, "TC2\xC2\xB0");
    // Index 4 lies just past the count of 4 set above. It comes into use when the number of
    // additional probes goes from 2 to 3, which stores a count of 5.
    layout.SetProbeColour(4, 1, qrv::rgb(255, 128, 192));
}
