/*
 * Lets the user edit the settings of a connected logger in a step-by-step wizard.
 * RunUserSettingsWizard opens the link on the logger thread, copies what the link reports into a
 * CWizardLogger, runs the wizard on that copy and, when it is accepted, hands the edited record
 * back to the thread and has it written. The sheet picks its pages from the logger's capability
 * numbers. On a page change it calls Leave on the old page and then Enter on the new one, so
 * values move from widgets to page members and back. Most pages keep their values until CopyBack
 * gathers them, while the limits and paint-type pages write straight into the sheet's working
 * settings, which is how the cure page sees a changed paint-type list.
 */
#include "logger/userwizard.h"

#include "data/librarypath.h"
#include "data/productdocument.h"
#include "logger/curespec.h"
#include "logger/downloadcommand.h"
#include "logger/downloadhost.h"
#include "logger/loggerthread.h"
#include "logger/settingswrite.h"
#include "logger/wizardfields.h"
#include "platform/com/date.h"
#include "platform/file/file.h"
#include "platform/text/pathtext.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/filedialog.h"
#include "ui/common/help.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/uitexts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace qrv::logger {

using qrv::ui::DialogText;
using qrv::ui::ResourceText;

namespace {

// Selects the library folder in the folder and path calls below. kPaintTypeDocument is a different
// number, passed to CProductDocument::Read, so the two must not be swapped.
constexpr int kPaintTypeLibrary = 3;
constexpr int kPaintTypeDocument = 4;
// Control numbers under which a page looks up its serial label and heading in its own dialog
// template. The pages number their other unnamed labels downwards from 65533.
constexpr int kSerialLabel = 65535;
constexpr int kHeading = 65534;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The resource text serves as the printf format, so a translation must keep exactly one %s. The
// text goes in as UTF-8, and a result longer than 2047 bytes is cut.
QString Formatted(int id, const char* english, const char* text)
{
    const QByteArray format = ResourceText(id, english).toUtf8();
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format.constData(), text);
    return QString::fromUtf8(buffer);
}

// A date that cannot be split gives an invalid QDateTime, which Qt formats as an empty string.
QDateTime ToDateTime(DATE date)
{
    CivilTime t{};
    if (!com::splitDate(date, t))
        return {};
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Passes on whole seconds, so milliseconds are dropped. The result starts at 0 so that it has a
// defined value before makeDate fills it.
DATE FromDateTime(const QDateTime& when)
{
    DATE d = 0;
    com::makeDate(when.date().year(), when.date().month(), when.date().day(), when.time().hour(), when.time().minute(),
                  when.time().second(), d);
    return d;
}

void Message(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, qrv::ui::ProgramTitle(), text);
}

// Qt keeps override cursors on a stack, so one set must be matched by exactly one restore. m_bOn
// allows Remove to be called early, before a message or the wizard appears; the destructor then
// does nothing.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Remove(); }
    void Remove()
    {
        if (m_bOn)
            QGuiApplication::restoreOverrideCursor();
        m_bOn = false;
    }

private:
    bool m_bOn = true;
};

}  // namespace

// --- What the wizard knows of the logger ---------------------------------------

CWizardLogger CWizardLogger::Read(CDataloggerComLink& link)
{
    // Runs inside a WaitForLogger callback, on the logger thread. What the pages need is copied
    // here, so the user interface can work from the snapshot without asking the link again.
    CWizardLogger logger;
    logger.m_nSerial = link.GetSerialNumber();
    // Capabilities 0 to 18 are asked once each, so m_Capabilities needs room for 19 entries. A new
    // capability number above 18 means raising this bound as well.
    for (int n = 0; n <= 18; ++n)
        logger.m_Capabilities[size_t(n)] = link.HasFeature(n);
    // Without capability 17 the list stays empty, and the interval page takes an empty list to
    // mean that the interval is typed in freely.
    if (logger.HasFeature(17)) {
        const int32_t count = link.GetIntervalCount();
        for (int32_t i = 0; i < count; ++i)
            logger.m_Intervals.push_back(link.GetInterval(i));
    }
    logger.m_Settings = link.Settings();
    return logger;
}

// --- The common page --------------------------------------------------------------

CResetLoggerPage::CResetLoggerPage(CDlgResetDatalogger& sheet, int templateId, const char* heading, int helpId)
    : m_Sheet(sheet), m_nTemplate(templateId), m_nHelp(helpId)
{
    setObjectName(QString::number(templateId));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* banner = new QLabel(this);
    banner->setObjectName("1295");
    const QPixmap picture = sheet.Banner();
    // A tall picture is shrunk to 64 pixels and a lower one keeps its height: 100 becomes 64,
    // while 48 stays 48.
    if (!picture.isNull())
        banner->setPixmap(picture.scaledToHeight(std::min(picture.height(), 64), Qt::SmoothTransformation));
    top->addWidget(banner, 0, Qt::AlignTop);
    auto* headingLabel = new QLabel(Text(kHeading, heading), this);
    headingLabel->setWordWrap(true);
    QFont bold = headingLabel->font();
    bold.setBold(true);
    headingLabel->setFont(bold);
    top->addWidget(headingLabel, 1);
    layout->addLayout(top);
    auto* serial = new QHBoxLayout;
    serial->addWidget(new QLabel(Text(kSerialLabel, "Serial number:"), this));
    auto* number = new QLabel(Q(sheet.m_strSerial), this);
    number->setObjectName("1261");
    serial->addWidget(number);
    serial->addStretch(1);
    layout->addLayout(serial);
    // The derived constructors put their controls into this layout through Body(). Its stretch
    // factor of 1 gives it the height left over by the banner and the serial number.
    m_pBody = new QVBoxLayout;
    layout->addLayout(m_pBody, 1);
}

// The lookup goes through the page's own template, so one control number can stand for different
// texts: 65533 is the first unit on the units page and "Current" on the cure page.
QString CResetLoggerPage::Text(int control, const char* english) const
{
    return DialogText(m_nTemplate, control, english);
}

// --- Units and clock ----------------------------------------------------------------

CPageResetLogger2::CPageResetLogger2(CDlgResetDatalogger& sheet)
    : CResetLoggerPage(sheet, IDD_RESET_UNITS,
                       "Select the display units and synchronize the logger time with your PC clock", 41610)
{
    auto* form = new QFormLayout;
    m_pUnits = new QComboBox(this);
    m_pUnits->setObjectName("1271");
    // The position in the list is the stored unit number, since m_nUnit takes the combo index and
    // CopyBack writes it to the settings. The two items must keep this order.
    m_pUnits->addItem(Text(65533, "Centegrade"));
    m_pUnits->addItem(Text(65532, "Farenheit"));
    m_pUnitsLabel = new QLabel(Text(1317, "&Display units:"), this);
    m_pUnitsLabel->setBuddy(m_pUnits);
    form->addRow(m_pUnitsLabel, m_pUnits);
    m_pSync = new QCheckBox(Text(1275, "&Synchronize"), this);
    m_pSync->setObjectName("1275");
    form->addRow(QString(), m_pSync);
    m_pPcClock = new QLabel(this);
    m_pPcClock->setObjectName("1273");
    m_pLoggerClock = new QLabel(this);
    m_pLoggerClock->setObjectName("1274");
    for (QLabel* clock : {m_pPcClock, m_pLoggerClock}) {
        clock->setFrameShape(QFrame::StyledPanel);
        clock->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
        // A label does not paint its own background by default. Without this the yellow that Enter
        // puts in the palette would not show.
        clock->setAutoFillBackground(true);
    }
    form->addRow(Text(65531, "System/PC:"), m_pPcClock);
    form->addRow(Text(65530, "Logger:"), m_pLoggerClock);
    Body()->addLayout(form);
    Body()->addStretch(1);
    m_pTimer = new QTimer(this);
    // Two updates a second keep the displayed seconds from lagging noticeably. The timer is
    // started in Enter and stopped in Leave, so it does not run for a page that is not current.
    m_pTimer->setInterval(500);
    connect(m_pTimer, &QTimer::timeout, this, [this] { Tick(); });
    // Redraws at once, so the logger clock changes with the tick box and not up to half a second
    // later.
    connect(m_pSync, &QCheckBox::toggled, this, [this](bool on) {
        m_bSync = on;
        Tick();
    });
    // The index is -1 when nothing is selected; ignoring it keeps the last valid unit.
    connect(m_pUnits, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_nUnit = index;
    });
}

void CPageResetLogger2::Enter()
{
    // The clamp keeps a number outside 0 to 1 from clearing the selection. A stored 5 selects
    // index 1, and the change handler then puts 1 into m_nUnit too.
    m_pUnits->setCurrentIndex(std::clamp(m_nUnit, 0, 1));
    m_pUnits->setVisible(m_bShowUnits);
    m_pUnitsLabel->setVisible(m_bShowUnits);
    m_pSync->setChecked(m_bSync);
    for (QLabel* clock : {m_pPcClock, m_pLoggerClock}) {
        QPalette p = clock->palette();
        p.setColor(QPalette::Window, QColor(255, 255, 128));
        clock->setPalette(p);
    }
    Tick();
    if (!m_pTimer->isActive())
        m_pTimer->start();
}

// The unit is read back from the combo box just when the box was offered, that is, for a logger
// with capability 1.
void CPageResetLogger2::Leave()
{
    m_pTimer->stop();
    m_bSync = m_pSync->isChecked();
    if (m_bShowUnits)
        m_nUnit = m_pUnits->currentIndex();
}

// Runs on the timer, on entering the page and when the tick box changes. With the box ticked the
// logger line shows the PC time, a preview of the clock after synchronizing.
void CPageResetLogger2::Tick()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    m_pPcClock->setText(locale.toString(now, QLocale::LongFormat));
    const CLoggerSettings& s = m_Sheet.Logger().m_Settings;
    if (m_pSync->isChecked()) {
        m_pLoggerClock->setText(m_pPcClock->text());
    } else {
        // The logger's clock was read once, so it is carried forward by the PC time passed since
        // then. DATE counts days: a logger clock of 45000.50 read at PC time 45000.25 gives
        // 45000.51 when the PC reaches 45000.26.
        const DATE running = s.m_LoggerClock + (com::nowLocal() - s.m_ReadTime);
        m_pLoggerClock->setText(locale.toString(ToDateTime(running), QLocale::LongFormat));
    }
}

// --- Interval --------------------------------------------------------------------------

CPageResetLogger1::CPageResetLogger1(CDlgResetDatalogger& sheet)
    : CResetLoggerPage(sheet, IDD_RESET_INTERVAL, "Select the logging interval time.", 41590)
{
    auto* form = new QFormLayout;
    auto* row = new QHBoxLayout;
    // The duration field and the combo box share one row, and Enter decides which of them is
    // shown. The combo box starts hidden, which suits a logger without a fixed list of intervals.
    m_pInterval = MakeDurationField(this);
    m_pInterval->setObjectName("1071");
    m_pIntervals = new QComboBox(this);
    m_pIntervals->setObjectName("1259");
    m_pIntervals->hide();
    std::string hint;
    FormatDurationHint(hint, 0);
    auto* hintLabel = new QLabel(Q(hint), this);
    hintLabel->setObjectName("1272");
    row->addWidget(m_pInterval);
    row->addWidget(m_pIntervals);
    row->addWidget(hintLabel);
    row->addStretch(1);
    m_pIntervalLabel = new QLabel(Text(1070, "&Interval:"), this);
    m_pIntervalLabel->setBuddy(m_pInterval);
    form->addRow(m_pIntervalLabel, row);
    m_pDescription = new QLineEdit(this);
    m_pDescription->setObjectName("1074");
    m_pDescription->setMaxLength(int(kDescriptionLength));
    m_pDescription->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    m_pDescriptionLabel = new QLabel(Text(1323, "&Description:"), this);
    m_pDescriptionLabel->setBuddy(m_pDescription);
    form->addRow(m_pDescriptionLabel, m_pDescription);
    Body()->addLayout(form);
    Body()->addStretch(1);
}

// The widgets are set up on the first Enter and not in the constructor, because the sheet fills
// m_nInterval, m_Intervals and m_bShowDescription after the page is built. Later entries refresh
// the description and leave the interval widgets as the user left them.
void CPageResetLogger1::Enter()
{
    if (!m_bSetUp) {
        m_bSetUp = true;
        m_pDescription->setVisible(m_bShowDescription);
        m_pDescriptionLabel->setVisible(m_bShowDescription);
        m_pInterval->SetDuration(m_nInterval);
        if (!m_Intervals.empty()) {
            m_pInterval->hide();
            m_pInterval->setEnabled(false);
            m_pIntervals->show();
            m_pIntervals->setEnabled(true);
            m_pIntervalLabel->setBuddy(m_pIntervals);
            // The raw interval goes along as item data, so Leave reads the number back without
            // parsing the formatted text.
            for (int32_t value : m_Intervals)
                m_pIntervals->addItem(Q(FormatDuration(value, 0)), value);
            // findData gives -1 for an interval that is not in the list, and the box then shows no
            // selection. With intervals 1, 5 and 10 and a stored 7, Leave sees index -1 and
            // m_nInterval stays 7 until the user picks an entry.
            m_pIntervals->setCurrentIndex(m_pIntervals->findData(m_nInterval));
        }
    }
    m_pDescription->setText(Q(m_strDescription));
}

// Reads whichever of the two interval widgets Enter has shown. An empty m_Intervals is the test in
// both methods, so the two must stay in step.
void CPageResetLogger1::Leave()
{
    m_strDescription = m_pDescription->text().toStdString();
    if (m_Intervals.empty())
        m_nInterval = m_pInterval->GetDuration();
    else if (m_pIntervals->currentIndex() >= 0)
        m_nInterval = m_pIntervals->currentData().toInt();
}

// --- Batch names -------------------------------------------------------------------------

CPageResetLogger7::CPageResetLogger7(CDlgResetDatalogger& sheet)
    : CResetLoggerPage(sheet, IDD_RESET_BATCH_NAMES, "Setup the batch names", 41580)
{
    auto* form = new QFormLayout;
    // Control numbers run on from the first box: edits are 1074 to 1081 and labels 1090 to 1097.
    // For k = 2 that gives edit 1076, label 1092 and the text "Batch 3:".
    for (int k = 0; k < 8; ++k) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(1074 + k));
        edit->setMaxLength(int(kBatchNameLength));
        auto* label = new QLabel(Text(1090 + k, ("Batch " + std::to_string(k + 1) + ":").c_str()), this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        m_pEdits[size_t(k)] = edit;
    }
    Body()->addLayout(form);
    Body()->addStretch(1);
}

// Needs no first-time flag, because Leave has stored the edits in m_Names before the page can be
// entered again.
void CPageResetLogger7::Enter()
{
    for (size_t k = 0; k < 8; ++k)
        m_pEdits[k]->setText(Q(m_Names[k]));
}

void CPageResetLogger7::Leave()
{
    for (size_t k = 0; k < 8; ++k)
        m_Names[k] = m_pEdits[k]->text().toStdString();
}

// --- Start and stop ------------------------------------------------------------------------

CPageResetLogger4::CPageResetLogger4(CDlgResetDatalogger& sheet)
    : CResetLoggerPage(sheet, IDD_RESET_START_STOP,
                       "Switch on the logger start at time mode and set the start and stop time", 41600)
{
    m_pTempGroup = new QGroupBox(Text(1329, "Temperatures"), this);
    auto* temps = new QFormLayout(m_pTempGroup);
    m_pTempCheck = new QCheckBox(Text(1137, "Enabled"), m_pTempGroup);
    m_pTempCheck->setObjectName("1137");
    temps->addRow(m_pTempCheck);
    m_pStartTemp = MakeTemperatureField(m_pTempGroup);
    m_pStartTemp->setObjectName("1331");
    m_pStopTemp = MakeTemperatureField(m_pTempGroup);
    m_pStopTemp->setObjectName("1333");
    auto* startTempLabel = new QLabel(Text(1330, "S&tart:"), m_pTempGroup);
    startTempLabel->setBuddy(m_pStartTemp);
    auto* stopTempLabel = new QLabel(Text(1332, "Sto&p:"), m_pTempGroup);
    stopTempLabel->setBuddy(m_pStopTemp);
    temps->addRow(startTempLabel, m_pStartTemp);
    temps->addRow(stopTempLabel, m_pStopTemp);

    m_pTimeGroup = new QGroupBox(Text(1324, "Time"), this);
    auto* times = new QGridLayout(m_pTimeGroup);
    m_pTimeCheck = new QCheckBox(Text(1138, "Enabled"), m_pTimeGroup);
    m_pTimeCheck->setObjectName("1138");
    times->addWidget(m_pTimeCheck, 0, 0, 1, 3);
    m_pStartDate = new QDateEdit(m_pTimeGroup);
    m_pStartDate->setObjectName("1327");
    m_pStartClock = new QTimeEdit(m_pTimeGroup);
    m_pStartClock->setObjectName("1335");
    m_pStopDate = new QDateEdit(m_pTimeGroup);
    m_pStopDate->setObjectName("1328");
    m_pStopClock = new QTimeEdit(m_pTimeGroup);
    m_pStopClock->setObjectName("1336");
    for (QDateEdit* d : {m_pStartDate, m_pStopDate}) {
        d->setCalendarPopup(true);
        // Wide enough for the longest date of the locale's format.
        const QString longest = QLocale().toString(QDate(2028, 12, 28), d->displayFormat());
        // The extra two scroll-bar widths and 16 pixels leave room for the drop-down button and
        // the frame beside the text.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(longest) +
                           d->style()->pixelMetric(QStyle::PM_ScrollBarExtent) * 2 + 16);
    }
    // Follows the locale's choice of 12-hour or 24-hour clock, found by looking for an AM/PM mark
    // in its long time format. Both forms show seconds, which the stored start and stop times
    // keep.
    for (QTimeEdit* t : {m_pStartClock, m_pStopClock})
        t->setDisplayFormat(QLocale().timeFormat(QLocale::LongFormat).contains("AP", Qt::CaseInsensitive)
                                ? "hh:mm:ss AP"
                                : "HH:mm:ss");
    auto* startLabel = new QLabel(Text(1325, "&Start:"), m_pTimeGroup);
    startLabel->setBuddy(m_pStartDate);
    auto* stopLabel = new QLabel(Text(1326, "St&op:"), m_pTimeGroup);
    stopLabel->setBuddy(m_pStopDate);
    times->addWidget(startLabel, 1, 0);
    times->addWidget(m_pStartDate, 1, 1);
    times->addWidget(m_pStartClock, 1, 2);
    times->addWidget(stopLabel, 2, 0);
    times->addWidget(m_pStopDate, 2, 1);
    times->addWidget(m_pStopClock, 2, 2);
    times->setColumnStretch(3, 1);

    Body()->addWidget(m_pTempGroup);
    Body()->addWidget(m_pTimeGroup);
    Body()->addStretch(1);
    // Also fires when Enter sets the box from m_bByTemperature; it then writes the same value back
    // and does no harm.
    connect(m_pTempCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_bByTemperature = on;
        Apply();
    });
    connect(m_pTimeCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_bByTime = on;
        Apply();
    });
}

// Makes the enabled state of both groups follow their tick boxes. Called from the toggle handlers
// and once from the first Enter, since setChecked sends no signal when the state does not change.
void CPageResetLogger4::Apply()
{
    for (QWidget* w : {static_cast<QWidget*>(m_pStartTemp), static_cast<QWidget*>(m_pStopTemp)})
        w->setEnabled(m_pTempCheck->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(m_pStartDate), static_cast<QWidget*>(m_pStartClock),
                       static_cast<QWidget*>(m_pStopDate), static_cast<QWidget*>(m_pStopClock)})
        w->setEnabled(m_pTimeCheck->isChecked());
    // The labels are found by type, as they are not kept as members. A check box is not a QLabel,
    // so it stays usable while the rest of its group is greyed.
    for (QLabel* l : m_pTempGroup->findChildren<QLabel*>())
        l->setEnabled(m_pTempCheck->isChecked());
    for (QLabel* l : m_pTimeGroup->findChildren<QLabel*>())
        l->setEnabled(m_pTimeCheck->isChecked());
}

void CPageResetLogger4::Enter()
{
    const DATE now = com::nowLocal();
    // Times in the past are moved up before they are shown. The 0.1 is in days, or 2 hours 24
    // minutes: if it is 10:00 and both stored times are earlier, the page offers 10:00 to 12:24.
    if (m_StartTime < now)
        m_StartTime = now;
    if (m_StopTime < now)
        m_StopTime = m_StartTime + 0.1;
    const QDateTime start = ToDateTime(m_StartTime), stop = ToDateTime(m_StopTime);
    m_pStartClock->setTime(start.time());
    m_pStopClock->setTime(stop.time());
    // Logger class 3, which comes from capability 12, shows the stored dates. The other classes
    // take just the time of day from the stored values and start with today's date.
    const bool dewPoint = m_Sheet.m_nLoggerClass == 3;
    m_pStartDate->setDate(dewPoint ? start.date() : QDate::currentDate());
    m_pStopDate->setDate(dewPoint ? stop.date() : QDate::currentDate());
    if (!m_bSetUp) {
        m_bSetUp = true;
        m_pTempCheck->setChecked(m_bByTemperature);
        m_pTimeCheck->setChecked(m_bByTime);
        m_pTempGroup->setVisible(m_bShowTemperatures);
        // The members are signed while the field takes an encoded reading word; going through
        // uint32_t keeps the bit pattern. Leave converts back the same way.
        m_pStartTemp->SetTemperature(ReadingWord(uint32_t(m_nStartTemperature)));
        m_pStopTemp->SetTemperature(ReadingWord(uint32_t(m_nStopTemperature)));
        Apply();
    }
    // Done on every entry, outside the first-time block, because the user may have gone back and
    // changed the unit on the first page.
    m_pStartTemp->SetUnit(m_Sheet.TemperatureUnit());
    m_pStopTemp->SetUnit(m_Sheet.TemperatureUnit());
}

// Joins the separate date and time fields into one DATE for start and one for stop. The
// temperatures are taken back just when their group was shown.
void CPageResetLogger4::Leave()
{
    m_StartTime = FromDateTime(QDateTime(m_pStartDate->date(), m_pStartClock->time()));
    m_StopTime = FromDateTime(QDateTime(m_pStopDate->date(), m_pStopClock->time()));
    if (m_bShowTemperatures) {
        m_nStartTemperature = int32_t(m_pStartTemp->GetTemperature());
        m_nStopTemperature = int32_t(m_pStopTemp->GetTemperature());
    }
    m_bByTime = m_pTimeCheck->isChecked();
    m_bByTemperature = m_pTempCheck->isChecked();
}

// --- Alarm limits ------------------------------------------------------------------------------

CPageResetLoggerLimits::CPageResetLoggerLimits(CDlgResetDatalogger& sheet)
    : CResetLoggerPage(sheet, IDD_RESET_LIMITS, "Set the logger alarm limits, which will guard your process", 41580)
{
    auto* group = new QGroupBox(Text(1354, "Alarm Limits"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(Text(1375, "Enabled"), group), 0, 1);
    grid->addWidget(new QLabel(Text(1376, "LO"), group), 0, 2);
    grid->addWidget(new QLabel(Text(1377, "HI"), group), 0, 3);
    // Gives the control numbers of the rows in the order of the limits in the settings. An upper
    // number of 0 means the row has no upper bound; its upper widgets are not created, so the Row
    // pointers must start as null and the loops test for that.
    static const struct {
        int label, check, lower, upper;
        const char* text;
    } kRows[5] = {{1356, 1355, 1358, 1357, "RH:"},
                  {1359, 1362, 1360, 1361, "Air:"},
                  {1363, 1366, 1364, 1365, "TC1:"},
                  {1367, 1370, 1368, 1369, "TC2:"},
                  {1372, 1374, 1373, 0, "Delta T:"}};
    for (int n = 0; n < 5; ++n) {
        Row& row = m_Rows[size_t(n)];
        row.label = new QLabel(Text(kRows[n].label, kRows[n].text), group);
        row.check = new QCheckBox(group);
        row.check->setObjectName(QString::number(kRows[n].check));
        // What kind of value a limit holds is not known until Enter. So a row gets a temperature
        // field, an integer field and a "*" for each bound, with the two fields hidden and the "*"
        // showing until the kind is known.
        row.lowerTemp = MakeTemperatureField(group);
        row.lowerInt = new CWizardIntegerField(group);
        row.lowerNone = new QLabel("*", group);
        row.lowerTemp->setObjectName(QString::number(kRows[n].lower));
        grid->addWidget(row.label, n + 1, 0);
        grid->addWidget(row.check, n + 1, 1, Qt::AlignCenter);
        auto* lower = new QHBoxLayout;
        lower->addWidget(row.lowerTemp);
        lower->addWidget(row.lowerInt);
        lower->addWidget(row.lowerNone);
        grid->addLayout(lower, n + 1, 2);
        if (kRows[n].upper) {
            row.upperTemp = MakeTemperatureField(group);
            row.upperTemp->setObjectName(QString::number(kRows[n].upper));
            row.upperInt = new CWizardIntegerField(group);
            row.upperNone = new QLabel("*", group);
            auto* upper = new QHBoxLayout;
            upper->addWidget(row.upperTemp);
            upper->addWidget(row.upperInt);
            upper->addWidget(row.upperNone);
            grid->addLayout(upper, n + 1, 3);
        }
        for (QWidget* w : {static_cast<QWidget*>(row.lowerTemp), static_cast<QWidget*>(row.lowerInt),
                           static_cast<QWidget*>(row.upperTemp), static_cast<QWidget*>(row.upperInt)})
            if (w)
                w->hide();
        connect(row.check, &QCheckBox::toggled, this, [this] { ApplyChecks(); });
    }
    grid->setColumnStretch(4, 1);
    Body()->addWidget(group);
    Body()->addStretch(1);
}

// Greys both kinds of field, shown or not, so it need not know the kind of the limit. A row
// without an upper bound has null pointers here.
void CPageResetLoggerLimits::ApplyChecks()
{
    for (Row& row : m_Rows)
        for (QWidget* w : {static_cast<QWidget*>(row.lowerTemp), static_cast<QWidget*>(row.lowerInt),
                           static_cast<QWidget*>(row.upperTemp), static_cast<QWidget*>(row.upperInt)})
            if (w)
                w->setEnabled(row.check->isChecked());
}

// Works directly on the limits in the sheet's settings, so there is no copy of them in the page
// and nothing for CopyBack to do.
void CPageResetLoggerLimits::Enter()
{
    std::vector<CLoggerSimpleLimit>& limits = m_Sheet.Settings().m_SimpleLimits;
    const int unit = m_Sheet.TemperatureUnit();
    if (!m_bSetUp) {
        m_bSetUp = true;
        // Bounded by both sizes, because the logger decides how many limits it reports. With three
        // limits, the last two rows keep their "*" and are not touched by Leave.
        for (size_t n = 0; n < limits.size() && n < m_Rows.size(); ++n) {
            const CLoggerSimpleLimit& limit = limits[n];
            Row& row = m_Rows[n];
            row.label->setText(Q(limit.m_strName + ":"));
            // The fifth limit is always on: it is enabled in the settings and its box is greyed,
            // so the user cannot clear it. The name limit refers to the same element as limits[n],
            // so the line that ticks the box sees the new value.
            if (n == 4) {
                limits[n].m_bEnabled = 1;
                row.check->setEnabled(false);
            }
            row.check->setChecked(limits[n].m_bEnabled != 0);
            // Kind 0 is a temperature and kind 1 a whole number. For another kind the fields stay
            // hidden behind the "*", and Leave keeps its bounds unchanged.
            if (limit.m_nValueKind == 0) {
                for (auto [field, value] : {std::pair{row.lowerTemp, limit.m_dLower}, std::pair{row.upperTemp, limit.m_dUpper}}) {
                    if (!field)
                        continue;
                    field->show();
                    field->SetUnit(unit);
                    field->SetLimits(limit.m_dMinimum, limit.m_dMaximum);
                    field->SetTemperature(EncodeTemperature(value));
                }
                row.lowerNone->hide();
                if (row.upperNone)
                    row.upperNone->hide();
            } else if (limit.m_nValueKind == 1) {
                for (auto [field, value] : {std::pair{row.lowerInt, limit.m_dLower}, std::pair{row.upperInt, limit.m_dUpper}}) {
                    if (!field)
                        continue;
                    field->show();
                    field->SetValue(int(value));
                }
                row.lowerNone->hide();
                if (row.upperNone)
                    row.upperNone->hide();
            }
        }
        ApplyChecks();
    }
    // The unit may have changed since the last visit. isHidden asks about the field itself,
    // whereas isVisible would also be false while the page or the window is not on screen.
    for (Row& row : m_Rows)
        for (CWizardTemperatureField* field : {row.lowerTemp, row.upperTemp})
            if (field && !field->isHidden())
                field->SetUnit(unit);
}

void CPageResetLoggerLimits::Leave()
{
    std::vector<CLoggerSimpleLimit>& limits = m_Sheet.Settings().m_SimpleLimits;
    for (size_t n = 0; n < limits.size() && n < m_Rows.size(); ++n) {
        CLoggerSimpleLimit& limit = limits[n];
        const Row& row = m_Rows[n];
        limit.m_bEnabled = row.check->isChecked() ? 1 : 0;
        // A bound left as it was keeps its exact value.
        auto fromTemp = [](CWizardTemperatureField* field, double& bound) {
            const ReadingWord word = field->GetTemperature();
            // Enter filled the field with this same encoding of the bound, so equal words mean no
            // change. Just a differing word is decoded, which avoids replacing the double with a
            // value that has been through the encoding and back.
            if (word != EncodeTemperature(bound))
                bound = DecodeTemperature(word);
        };
        if (limit.m_nValueKind == 0) {
            fromTemp(row.lowerTemp, limit.m_dLower);
            if (row.upperTemp)
                fromTemp(row.upperTemp, limit.m_dUpper);
        } else if (limit.m_nValueKind == 1) {
            limit.m_dLower = row.lowerInt->GetValue();
            if (row.upperInt)
                limit.m_dUpper = row.upperInt->GetValue();
        }
    }
}

// --- Paint types in the logger --------------------------------------------------------------

CPageResetLoggerPaintTypes::CPageResetLoggerPaintTypes(CDlgResetDatalogger& sheet)
    : CResetLoggerPage(sheet, IDD_RESET_PAINT_TYPES, "Set the paint-types in your logger", 41620)
{
    // Bar 261: six 16 x 16 pictures of its own, greyed while a button is
    // disabled; each button's text is its tip.
    m_pTools = new CQR_ToolBar(this);
    m_pTools->setIconSize(QSize(16, 16));
    m_pAdd = m_pTools->addAction(Text(33060, "Add Paint-Types"));
    m_pRemove = m_pTools->addAction(Text(33061, "Remove Paint-Type"));
    const std::pair<int, const char*> order[] = {
        {33062, "Move up"}, {33063, "Move down"}, {33064, "Move to the top"}, {33065, "Move to the bottom"}};
    for (const auto& [id, text] : order)
        m_pTools->addAction(Text(id, text))->setEnabled(false);
    m_pTools->LoadImageBitmap(QImage(QStringLiteral(":/IMAGES/261.png")));
    m_pAdd->setObjectName("33060");
    m_pRemove->setObjectName("33061");
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_pTools);
    m_pList = new QListWidget(this);
    m_pList->setObjectName("1340");
    m_pList->setIconSize(QSize(16, 16));
    left->addWidget(m_pList, 1);
    row->addLayout(left, 1);
    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName("1338");
    m_pSummary->setFrameShape(QFrame::StyledPanel);
    m_pSummary->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_pSummary->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    m_pSummary->setAutoFillBackground(true);
    m_pSummary->setBackgroundRole(QPalette::Button);
    row->addWidget(m_pSummary);
    Body()->addLayout(row, 1);

    // This also fires while Refill clears and refills the list, so both methods have to cope with
    // a row that is missing or does not match m_List.
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] {
        UpdateSummary();
        UpdateCommands();
    });
    connect(m_pRemove, &QAction::triggered, this, [this] { RemoveSelected(); });
    connect(m_pAdd, &QAction::triggered, this, [this] {
        std::string folder;
        GetFolderSetting(kPaintTypeLibrary, folder);
        const QString name = ResourceText(1278, "Paint-Types");
        // The filter is a name and a pattern separated by bars, ended by a double bar. Several
        // files may be chosen at once, and AddFiles works through them in turn.
        CFileDialogEx dialog(true, std::string(), std::string(), OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                             (name + " (*.prd)|*.prd||").toStdString(), this);
        dialog.m_ofn.title = ResourceText(1277, "Paint-Types").toStdString();
        dialog.m_ofn.initialDir = folder;
        if (dialog.DoModal() == IDOK_DIALOG && !dialog.GetPathNames().isEmpty())
            AddFiles(dialog.GetPathNames());
    });
}

// Rebuilds the widget from m_List, keeping the two in the same order so that a row number is also
// an index into m_List. The selection is lost, so callers set the current row afterwards.
void CPageResetLoggerPaintTypes::Refill()
{
    m_pList->clear();
    QStyle* st = style();
    for (const CLoggerPaintType& paint : m_List) {
        QStyle::StandardPixmap icon = QStyle::SP_MessageBoxCritical;
        // The checks run from worst to best: fewer than two cure points gives the error icon, then
        // a difference from the logger, then a file that was read, then the plain icon. An entry
        // added by AddFiles has m_bDiffers set and so shows the reload icon.
        if (paint.m_PointCount >= 2)
            icon = paint.m_bDiffers ? QStyle::SP_BrowserReload
                                    : paint.m_bFileRead ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon;
        m_pList->addItem(new QListWidgetItem(st->standardIcon(icon), Q(paint.m_Name)));
    }
}

// The list is copied from the settings on the first visit and edited in m_List from then on.
// Copying it again would be needless, because Leave stores m_List back.
void CPageResetLoggerPaintTypes::Enter()
{
    if (!m_bSetUp) {
        m_bSetUp = true;
        m_List = m_Sheet.Settings().m_PaintTypes;
        Refill();
    }
    UpdateSummary();
    UpdateCommands();
}

// Replaces the whole list in the working settings. The cure page reads that list in its own Enter,
// which the sheet calls after this Leave.
void CPageResetLoggerPaintTypes::Leave() { m_Sheet.Settings().m_PaintTypes = m_List; }

// Must follow any change to m_List or to the selection. With a maximum of 10, Add is available at
// 9 entries and greyed at 10.
void CPageResetLoggerPaintTypes::UpdateCommands()
{
    m_pAdd->setEnabled(int32_t(m_List.size()) < m_Sheet.Settings().m_nMaxPaintTypes);
    m_pRemove->setEnabled(m_pList->currentRow() >= 0);
}

void CPageResetLoggerPaintTypes::UpdateSummary()
{
    const int row = m_pList->currentRow();
    // The row is -1 when nothing is selected. It can also lie past the end for a moment, since
    // RemoveSelected shortens m_List before the widget is refilled.
    if (row < 0 || size_t(row) >= m_List.size()) {
        m_pSummary->clear();
        return;
    }
    const CLoggerPaintType& paint = m_List[size_t(row)];
    const int unit = m_Sheet.TemperatureUnit();
    std::string unitText;
    TemperatureUnitText(unitText, unit);
    // The name may come from a file name holding characters such as & or <, so it is escaped
    // before it goes into the rich text.
    QString html = "<b>" + Q(paint.m_Name).toHtmlEscaped() + "</b><table width='100%'>";
    // Four points are the most the summary shows; the clamp makes a count of 7 give four rows and
    // a negative count none.
    for (int i = 0; i < std::clamp(paint.m_PointCount, 0, 4); ++i)
        html += "<tr><td>" + Q(FormatDuration(paint.m_Times[i], 4)).toHtmlEscaped() + "</td><td align='right'>" +
                Q(FormatTemperature(paint.m_Temperatures[i], unit) + unitText).toHtmlEscaped() + "</td></tr>";
    m_pSummary->setText(html + "</table>");
}

void CPageResetLoggerPaintTypes::RemoveSelected()
{
    const int row = m_pList->currentRow();
    if (row < 0 || size_t(row) >= m_List.size())
        return;
    m_List.erase(m_List.begin() + row);
    Refill();
    // Keeps the selection at the same place, so the entry after the removed one is selected.
    // Removing row 2 of three entries leaves two, and min(2, 1) selects row 1, the new last one.
    if (!m_List.empty())
        m_pList->setCurrentRow(std::min(row, int(m_List.size()) - 1));
    UpdateSummary();
    UpdateCommands();
}

// Takes the files one by one: the name is cut to length, checked for repeats, the document read
// and its points counted. The widget is refilled once at the end, and the shortened names are
// gathered in cut for a single message.
void CPageResetLoggerPaintTypes::AddFiles(const QStringList& files)
{
    QStringList cut;
    const int32_t most = m_Sheet.Settings().m_nMaxPaintTypes;
    for (const QString& file : files) {
        // A full list ends the whole run. With a maximum of 10 and 8 entries present, at most two
        // of five chosen files are added.
        if (int32_t(m_List.size()) >= most)
            break;
        CLoggerPaintType paint;
        // The name as the user reads it (a byte that is not UTF-8 shows as U+FFFD).
        const std::string full = displayPath(qrv::ui::PathBytes(QFileInfo(file).completeBaseName()));
        paint.m_Name = CutToCharacters(full, kPaintTypeNameLength);
        const bool wasCut = paint.m_Name != full;
        // The comparison uses the shortened name, as that is the one stored. Two long file names
        // that differ just after the cut count as the same paint type, and the second is ignored
        // with a message.
        if (std::any_of(m_List.begin(), m_List.end(), [&](const CLoggerPaintType& p) { return p.m_Name == paint.m_Name; })) {
            Message(this, Formatted(1365, "Repeated paint-type '%s' is being ignored", paint.m_Name.c_str()));
            continue;
        }
        try {
            File in(qrv::ui::PathBytes(file), File::Read);
            CProductDocument document;
            if (document.Read(in, kPaintTypeDocument)) {
                // Assigning the specification read from the file replaces the whole base part of
                // paint, so the name taken from the file name is put aside and set again.
                const std::string name = paint.m_Name;
                static_cast<CCureSpecification&>(paint) = CreateCureFromProduct(document);
                paint.m_Name = name;
            }
        } catch (const std::exception&) {
            continue;  // a file that cannot be read is skipped
        }
        // A document that Read refuses is not skipped above but arrives here as well, where the
        // number of points decides.
        if (paint.m_PointCount < 2) {
            Message(this, Formatted(1366, "The data logger requires the paint-type '%s' to have two or more cure points.",
                                    paint.m_Name.c_str()));
            continue;
        }
        paint.m_strFile = LibraryPathOf(qrv::ui::PathBytes(file), kPaintTypeLibrary);
        // Marks the entry as not matching what the logger holds, which is also what Refill shows
        // by its icon.
        paint.m_bDiffers = 1;
        m_List.push_back(paint);
        // The form of arg with two strings fills both places in one pass. Chained calls would also
        // replace a "%2" that happened to stand in the paint-type name.
        if (wasCut)
            cut << QString("\n  '%1' %2").arg(Q(paint.m_Name), Q(displayPath(qrv::ui::PathBytes(file))));
    }
    Refill();
    // Selects the last entry, which is the newest one if a file was added.
    if (!m_List.empty())
        m_pList->setCurrentRow(int(m_List.size()) - 1);
    UpdateSummary();
    UpdateCommands();
    if (!cut.isEmpty())
        Message(this, (cut.size() == 1 ? ResourceText(1324, "Note the following file name has been trimmed down\n")
                                       : ResourceText(1325, "Note the following file names have been trimmed down\n")) +
                          cut.join(QString()));
}

// --- Cure specification ------------------------------------------------------------------------

CPageResetLogger3::CPageResetLogger3(CDlgResetDatalogger& sheet)
    : CResetLoggerPage(sheet, IDD_RESET_CURE, "Set the cure specifications that will be printed on the report. ", 41630)
{
    auto* grid = new QGridLayout;
    m_pCombo = new QComboBox(this);
    m_pCombo->setObjectName("1259");
    auto* comboLabel = new QLabel(Text(1298, "Cure specification:"), this);
    comboLabel->setBuddy(m_pCombo);
    grid->addWidget(comboLabel, 0, 0);
    grid->addWidget(m_pCombo, 0, 1, 1, 3);
    // These entries stand ahead of the paint types in the combo box. Enter removes those that the
    // cure mode does not offer, so their positions are tracked in m_nCustom and m_nAutomatic.
    m_Fixed = {Text(65533, "Current"), Text(65532, "Custom"), Text(65531, "Automatic (select Paint-Type)")};

    auto* pathLabel = new QLabel(Text(1299, "Paint-Type:"), this);
    m_pPath = new qrv::ui::CPathStatic(this);
    m_pPath->setObjectName("1287");
    m_pPath->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    m_pPath->setAutoFillBackground(true);
    m_pBrowse = new QPushButton("...", this);
    m_pBrowse->setObjectName("1288");
    m_pBrowse->setToolTip(ResourceText(1277, "Paint-Types"));
    grid->addWidget(pathLabel, 1, 0);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pPath, 1);
    pathRow->addWidget(m_pBrowse);
    grid->addLayout(pathRow, 1, 1, 1, 3);
    m_PaintRow = {pathLabel, m_pPath, m_pBrowse};

    grid->addWidget(new QLabel(Text(65530, "Time"), this), 2, 1);
    grid->addWidget(new QLabel(Text(65529, "Temperature"), this), 2, 2);
    for (int n = 0; n < 4; ++n) {
        auto* label = new QLabel(Text(1339 + n, ("Cure Spec &" + std::to_string(n + 1) + ":").c_str()), this);
        m_pTimes[size_t(n)] = MakeDurationField(this);
        m_pTimes[size_t(n)]->setObjectName(QString::number(1283 + n));
        m_pTempFields[size_t(n)] = MakeTemperatureField(this);
        // The temperature numbers skip 1279: they are 1278, 1280, 1281 and 1282. The time fields
        // run from 1283 to 1286 without a gap.
        m_pTempFields[size_t(n)]->setObjectName(QString::number(n == 0 ? 1278 : 1279 + n));
        label->setBuddy(m_pTimes[size_t(n)]);
        grid->addWidget(label, 3 + n, 0);
        grid->addWidget(m_pTimes[size_t(n)], 3 + n, 1);
        grid->addWidget(m_pTempFields[size_t(n)], 3 + n, 2);
        if (n == 3)
            m_FourthRow = {label, m_pTimes[3], m_pTempFields[3]};
    }
    grid->setColumnStretch(3, 1);
    Body()->addLayout(grid);
    Body()->addStretch(1);

    // activated is sent for a choice by the user and not for changes made in code. Enter can
    // therefore refill the box without Evaluate running halfway through.
    connect(m_pCombo, &QComboBox::activated, this, [this] { Evaluate(); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] {
        if (ChooseLibraryFile(this, "prd", 1277, 1278, kPaintTypeLibrary, m_pPath))
            Evaluate();
    });
}

// Takes the points from the fields into the members. Enter and Evaluate write the other way, so
// the fields must be up to date before this is called.
void CPageResetLogger3::StorePoints()
{
    for (size_t n = 0; n < 4; ++n) {
        m_Times[n] = m_pTimes[n]->GetDuration();
        m_Temps[n] = int32_t(m_pTempFields[n]->GetTemperature());
    }
}

void CPageResetLogger3::Enter()
{
    const int mode = m_Sheet.m_nCureMode;
    const int unit = m_Sheet.TemperatureUnit();
    bool first = false;
    if (!m_bSetUp) {
        m_bSetUp = true;
        first = true;
        // Mode 2 leaves Current and Custom, with the paint types starting at index 2. The value -2
        // can never equal a combo index, whose lowest value is -1, so the automatic case is
        // switched off.
        if (mode == 2) {
            m_Fixed.erase(m_Fixed.begin() + 2);
            m_nAutomatic = -2;
        } else if (mode == 3) {
            // Position 2 is erased before position 0, as the other order would shift the entries.
            // Custom remains alone at index 0, and the first paint type is at index 1.
            m_Fixed.erase(m_Fixed.begin() + 2);
            m_Fixed.erase(m_Fixed.begin());
            m_nAutomatic = -2;
            m_nCustom = 0;
        }
        // The paint-type file row and the fourth point are offered in mode 1 only.
        for (QWidget* w : m_PaintRow)
            w->setVisible(mode == 1);
        for (QWidget* w : m_FourthRow)
            w->setVisible(mode == 1);
    }
    // The fields must be loaded before Evaluate runs. In the Custom case Evaluate reads them back
    // through StorePoints, and old field contents would overwrite the members.
    for (size_t n = 0; n < 4; ++n) {
        m_pTimes[n]->SetDuration(m_Times[n]);
        m_pTempFields[n]->SetUnit(unit);
        m_pTempFields[n]->SetTemperature(ReadingWord(uint32_t(m_Temps[n])));
    }
    // Built anew on every entry, since the paint-type page may have added or removed entries in
    // between.
    m_pCombo->clear();
    for (const QString& text : m_Fixed)
        m_pCombo->addItem(text);
    for (const CLoggerPaintType& paint : m_Sheet.Settings().m_PaintTypes)
        m_pCombo->addItem(Q(paint.m_Name));
    // In mode 3 the first visit starts from the selection stored in the logger's settings, used
    // directly as a combo index: 0 is Custom and 1 the first paint type.
    if (first && mode == 3)
        m_nSelection = m_nActivePaintType;
    // The list may have become shorter since the selection was stored: index 5 in a box of four
    // entries becomes 3. At least one fixed entry remains in each mode, so the upper bound is not
    // negative.
    m_pCombo->setCurrentIndex(std::clamp(m_nSelection, 0, m_pCombo->count() - 1));
    m_pPath->SetText(qrv::ui::PathText(m_strPaintType));
    Evaluate();
}

// Puts the points of the selected entry into m_Temps and m_Times, then shows them and sets which
// fields can be used. Called at the end of Enter, after a choice in the box and after a file is
// picked.
void CPageResetLogger3::Evaluate()
{
    const int index = m_pCombo->currentIndex();
    const int fixed = int(m_Fixed.size());
    const std::vector<CLoggerPaintType>& paints = m_Sheet.Settings().m_PaintTypes;
    // Index 0 is Current unless Custom has moved there, as it does in mode 3. The Current copies
    // are set by the sheet's constructor and not changed on this page, so the logger's points can
    // be brought back after any edit.
    if (index == 0 && m_nCustom != 0) {
        m_pPath->SetText(qrv::ui::PathText(m_strPaintType));
        m_Temps = m_CurrentTemps;
        m_Times = m_CurrentTimes;
    } else if (index == m_nAutomatic) {
        try {
            const auto path = ResolveLibraryFile(qrv::ui::PathBytes(m_pPath->GetText()));
            if (path) {
                File in(path->string(), File::Read);
                CProductDocument document;
                if (document.Read(in, kPaintTypeDocument)) {
                    // Cleared only once the document has been read, so a missing or refused file
                    // leaves the points shown before. With three points in the file the fourth
                    // stays 0.
                    m_Temps.fill(0);
                    m_Times.fill(0);
                    // More than four points are cut to four, the size of the arrays and the number
                    // of rows on the page.
                    const int count = std::min(int(document.GetValue(3)), 4);
                    for (int n = 0; n < count; ++n) {
                        int32_t time = 0, temp = 0;
                        document.GetCurePoint(n, &time, &temp);
                        m_Times[size_t(n)] = time;
                        m_Temps[size_t(n)] = temp;
                    }
                }
            }
        } catch (const std::exception&) {
            // A file that cannot be read leaves the points.
        }
    } else if (index >= fixed && size_t(index - fixed) < paints.size()) {
        // The fixed entries are taken off to get the place in the list: in mode 2 there are two of
        // them, so index 3 is paints[1].
        const CLoggerPaintType& paint = paints[size_t(index - fixed)];
        m_Temps.fill(0);
        m_Times.fill(0);
        for (int n = 0; n < std::clamp(paint.m_PointCount, 0, 4); ++n) {
            m_Times[size_t(n)] = paint.m_Times[n];
            m_Temps[size_t(n)] = int32_t(paint.m_Temperatures[n]);
        }
    } else if (index == m_nCustom || index < 0) {
        // What the user typed is still in the fields alone, and without this the loop below would
        // overwrite it with old values. It also means that choosing Custom after a paint type
        // starts from that paint type's points.
        StorePoints();
    }
    const bool custom = index == m_nCustom;
    const bool automatic = index == m_nAutomatic;
    for (size_t n = 0; n < 4; ++n) {
        m_pTimes[n]->SetDuration(m_Times[n]);
        m_pTempFields[n]->SetTemperature(ReadingWord(uint32_t(m_Temps[n])));
        m_pTimes[n]->setEnabled(custom);
        m_pTempFields[n]->setEnabled(custom);
    }
    m_pPath->setEnabled(automatic);
    m_pBrowse->setEnabled(automatic);
    QPalette p = m_pPath->palette();
    // The yellow marks the path as in use while Automatic is selected; otherwise it takes the
    // colour of a button.
    p.setColor(QPalette::Window, automatic ? QColor(255, 255, 128) : palette().color(QPalette::Button));
    m_pPath->setPalette(p);
}

// Stores the points for whichever entry is selected, not just for Custom, so the members hold what
// the page last showed.
void CPageResetLogger3::Leave()
{
    StorePoints();
    m_strPaintType = qrv::ui::PathBytes(m_pPath->GetText());
    m_nSelection = m_pCombo->currentIndex();
}

// --- The sheet ------------------------------------------------------------------------------------

CDlgResetDatalogger::CDlgResetDatalogger(const CWizardLogger& logger, QWidget* parent)
    : QWizard(parent), m_Logger(logger), m_Settings(logger.m_Settings)
{
    setObjectName("CDlgResetDatalogger");
    setWindowTitle(ResourceText(IDS_USER_SETTINGS_WIZARD, "User Settings Wizard"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::HaveHelpButton, false);
    setButtonText(QWizard::BackButton, DialogText(IDD_RESET_INTERVAL, 12323, "< &Back"));
    setButtonText(QWizard::NextButton, DialogText(IDD_RESET_INTERVAL, 12324, "&Next >"));
    setButtonText(QWizard::FinishButton, DialogText(IDD_RESET_INTERVAL, 12325, "Finish"));
    setButtonText(QWizard::CancelButton, DialogText(IDD_RESET_INTERVAL, 2, "Cancel"));

    const auto& has = [&](int n) { return logger.HasFeature(n); };
    // The first match wins, so a logger with capabilities 8 and 16 is class 1. The class selects
    // the banner and takes part in choosing the pages; 0 means that none of the four was found.
    m_nLoggerClass = has(8) ? 1 : has(9) ? 2 : has(12) ? 3 : has(16) ? 4 : 0;
    m_nCureMode = has(13) ? 1 : 0;
    // Later tests override earlier ones: capability 13 alone gives mode 1, 13 with 8 gives mode 2,
    // and capability 10 gives mode 3 whatever else is set.
    if (has(8) || has(9))
        m_nCureMode = 2;
    if (has(10))
        m_nCureMode = 3;
    // The signed number is shown as unsigned, so -1 reads 4294967295.
    m_strSerial = std::to_string(static_cast<unsigned long>(uint32_t(logger.m_nSerial)));

    // The common page constructor reads the banner and the serial number from the sheet, so the
    // class and m_strSerial have to be set before this point.
    m_pUnits = new CPageResetLogger2(*this);
    m_pInterval = new CPageResetLogger1(*this);
    m_pBatchNames = new CPageResetLogger7(*this);
    m_pStartStop = new CPageResetLogger4(*this);
    m_pLimits = new CPageResetLoggerLimits(*this);
    m_pPaintTypes = new CPageResetLoggerPaintTypes(*this);
    m_pCure = new CPageResetLogger3(*this);

    // The order here is the order of the steps. Units come first because later pages show
    // temperatures in that unit, and paint types come before the cure page that lists them. The
    // interval page is always added, so the wizard has at least one page.
    const std::pair<CResetLoggerPage*, bool> table[] = {
        {m_pUnits, has(0) || has(4)},
        {m_pInterval, true},
        {m_pBatchNames, m_nLoggerClass == 4},
        {m_pStartStop, has(5) || has(6)},
        {m_pLimits, has(14)},
        {m_pPaintTypes, m_nLoggerClass != 0 && m_nCureMode != 0},
        {m_pCure, m_nCureMode != 0},
    };
    for (const auto& [page, added] : table) {
        if (added) {
            // Finish is offered on every page.
            page->setFinalPage(true);
            addPage(page);
            m_Added.push_back(page);
        } else {
            // A page that is not added still gets the wizard as parent, which deletes it later. It
            // has to live on, because CopyBack reads the members of pages that were not shown too.
            page->setParent(this);
            page->hide();
            m_Unused.push_back(page);
        }
    }
    m_bBatchNames = m_nLoggerClass == 4;

    // The values handed in.
    const CLoggerSettings& s = m_Settings;
    m_pInterval->m_bShowDescription = has(4);
    std::string description = s.m_bstrDescription;
    // Trailing blanks are dropped: in "Oven A   " the last other character is at 5, so the text is
    // erased from 6. For a text of blanks alone the search gives npos, npos + 1 wraps to 0 and
    // everything is erased.
    description.erase(description.find_last_not_of(' ') + 1);
    m_pInterval->m_strDescription = description;
    m_pInterval->m_nInterval = s.m_nInterval;
    m_pInterval->m_Intervals = logger.m_Intervals;
    m_pUnits->m_nUnit = s.m_nTemperatureUnit;
    m_pUnits->m_bShowUnits = has(1);
    // Synchronizing starts switched off whatever the settings say, as do start and stop by time
    // and by temperature further down.
    m_pUnits->m_bSync = false;
    for (size_t n = 0; n < 4; ++n) {
        // The points are stored twice: m_Temps and m_Times change with the selection, while the
        // Current copies keep the logger's own points for the Current entry.
        m_pCure->m_Temps[n] = m_pCure->m_CurrentTemps[n] = int32_t(s.m_CustomSpec.m_Temperatures[n]);
        m_pCure->m_Times[n] = m_pCure->m_CurrentTimes[n] = s.m_CustomSpec.m_Times[n];
    }
    m_pCure->m_strPaintType = s.m_bstrPaintType;
    m_pCure->m_nActivePaintType = s.m_nSelectedPaintType;
    m_pCure->m_nSelection = 0;
    m_pStartStop->m_bShowTemperatures = has(6);
    m_pStartStop->m_nStartTemperature = s.m_nStartTemperature;
    m_pStartStop->m_nStopTemperature = s.m_nStopTemperature;
    m_pStartStop->m_StartTime = s.m_StartTime;
    m_pStartStop->m_StopTime = s.m_StopTime;
    m_pStartStop->m_bByTime = false;
    m_pStartStop->m_bByTemperature = false;
    for (size_t k = 0; k < 8; ++k)
        m_pBatchNames->m_Names[k] = k < s.m_BatchNames.size() ? s.m_BatchNames[k] : "*Batch " + std::to_string(k + 1);

    // QWizard sends this signal for the first page as well, when the wizard starts. By then the
    // values above are in place, which the first-time blocks in the Enter methods depend on.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) { OnPageChanged(id); });
    qrv::InstallF1Help(this);
    const QSize hint = sizeHint();
    resize(std::max(hint.width(), fontMetrics().averageCharWidth() * 80), std::max(hint.height(), 420));
}

CDlgResetDatalogger::~CDlgResetDatalogger() = default;

// The logger class is the index into the table, so the numbers must stay in class order, from 0
// for no class found to 4.
QPixmap CDlgResetDatalogger::Banner() const
{
    static const int kBanners[] = {241, 22916, 22917, 265, 22919};
    return BannerPicture(kBanners[std::clamp(m_nLoggerClass, 0, 4)]);
}

void CDlgResetDatalogger::OnPageChanged(int id)
{
    // The signal gives only the new id, so m_nCurrent remembers the page being left. Leave has to
    // run before Enter, as the new page may read settings that the old one stores. It runs for
    // Back as well as Next, so edits are kept in both directions.
    if (m_nCurrent >= 0)
        if (auto* old = dynamic_cast<CResetLoggerPage*>(page(m_nCurrent)))
            old->Leave();
    m_nCurrent = id;
    auto* now = dynamic_cast<CResetLoggerPage*>(page(id));
    // An id without a page, such as -1, ends here after the old page has stored its values.
    if (!now)
        return;
    now->Enter();
    // F1: the active page's topic.
    qrv::SetHelpContext(this, uint32_t(now->HelpContext()));
    // Counts among the added pages alone, so the steps have no gaps: the third of five added pages
    // reads "Step 3 of 5". The format must take two integers in this order.
    const auto at = std::find(m_Added.begin(), m_Added.end(), now);
    const QByteArray format =
        ResourceText(IDS_WIZARD_STEP, "User Settings Wizard - Step %d of %d").toUtf8();
    char title[512];
    std::snprintf(title, sizeof title, format.constData(), int(at - m_Added.begin()) + 1, int(m_Added.size()));
    setWindowTitle(QString::fromUtf8(title));
}

// Finish does not change the page, so the current page has not had its Leave yet. Setting
// m_nCurrent to -1 keeps a later page change from calling it again, and CopyBack has to come
// before the dialog closes.
void CDlgResetDatalogger::accept()
{
    if (m_nCurrent >= 0)
        if (auto* current = dynamic_cast<CResetLoggerPage*>(page(m_nCurrent)))
            current->Leave();
    m_nCurrent = -1;
    CopyBack();
    QWizard::accept();
}

// Reads from the pages whether or not they were visited. A page that was not opened gives back
// what the constructor put in. Limits and paint types are absent here because their Leave methods
// have already written them.
void CDlgResetDatalogger::CopyBack()
{
    CLoggerSettings& s = m_Settings;
    s.m_bstrDescription = m_pInterval->m_strDescription;
    s.m_nInterval = m_pInterval->m_nInterval;
    s.m_nTemperatureUnit = int16_t(m_pUnits->m_nUnit);
    s.m_bstrPaintType = m_pCure->m_strPaintType;
    s.m_bSyncClock = m_pUnits->m_bSync ? 1 : 0;
    // These are the points of whatever entry was selected, so the record carries the chosen paint
    // type's points as well as custom ones.
    s.m_CustomSpec = MakeCureSpecification(m_pCure->m_Temps.data(), m_pCure->m_Times.data());
    // This is the position in the combo box, counted with the fixed entries in front of the paint
    // types, and not an index into the paint-type list.
    s.m_nSelectedPaintType = m_pCure->m_nSelection;
    s.m_bStartStopByTime = m_pStartStop->m_bByTime ? 1 : 0;
    s.m_bStartStopByTemperature = m_pStartStop->m_bByTemperature ? 1 : 0;
    s.m_nStartTemperature = m_pStartStop->m_nStartTemperature;
    s.m_nStopTemperature = m_pStartStop->m_nStopTemperature;
    s.m_StartTime = m_pStartStop->m_StartTime;
    s.m_StopTime = m_pStartStop->m_StopTime;
    // Copies no more names than the record already holds, and only for class 4, whose wizard shows
    // the page.
    if (m_bBatchNames)
        for (size_t k = 0; k < s.m_BatchNames.size() && k < 8; ++k)
            s.m_BatchNames[k] = m_pBatchNames->m_Names[k];
}

// --- The command ---------------------------------------------------------------------------------

int RunUserSettingsWizard(IDownloadHost& host)
{
    WaitCursor cursor;
    QWidget* window = host.MainWindow();
    CLoggerThread& thread = host.LoggerThread();
    const int32_t port = GetComPort();
    // The link is used on the logger thread through WaitForLogger, which gives back what the
    // callback returns. Here it tells whether the logger object was loaded at all.
    const bool loaded = WaitForLogger(thread, [](CDataloggerComLink& link) { return link.IsLoaded(); });
    if (!loaded) {
        cursor.Remove();
        Message(window, ResourceText(IDS_LOGGER_NOT_LOADED, "Failed to load Datalogger object."));
        return -1;
    }
    struct Opened {
        int32_t result = 0;
        CWizardLogger logger;
    };
    // The open, both reads and the snapshot are done in one visit to the thread. If Open fails,
    // the snapshot stays at its defaults and the non-zero result is what counts.
    Opened opened = WaitForLogger(thread, [port](CDataloggerComLink& link) {
        Opened o;
        o.result = link.Open(port, false, false);
        if (o.result == 0) {
            link.ReadBatches();
            link.ReadSettings();
            o.logger = CWizardLogger::Read(link);
        }
        return o;
    });
    // The wait cursor must go before a message or the wizard appears, as an override cursor
    // applies to the whole application.
    cursor.Remove();
    if (opened.result != 0) {
        char text[1024];
        // With product feature 1 or 2 the shorter text is used, which leaves out the advice about
        // the MAIN menu. Both formats take the port as their one %d.
        const bool short1352 = host.HasProductFeature(1) || host.HasProductFeature(2);
        const QByteArray format =
            short1352 ? ResourceText(IDS_LOGGER_NOT_FOUND,
                                     "Failed to find datalogger on COM Port:%d.\n\nPlease ensure that the datalogger "
                                     "is:\n\t1. connected\n\t2.  switched on")
                            .toUtf8()
                      : ResourceText(IDS_LOGGER_NOT_FOUND_MAIN_MENU,
                                     "Failed to find datalogger on COM Port:%d.\n\nPlease ensure that the datalogger "
                                     "is:\n\t1. connected\n\t2.  switched on\n\t3. the MAIN menu is currently selected.")
                            .toUtf8();
        // The port number counts from 0, so port 0 is shown as COM port 1.
        std::snprintf(text, sizeof text, format.constData(), int(port + 1));
        Message(window, QString::fromUtf8(text));
        // The link is closed after a failed open too, so the paths that reach Open all end with
        // Close.
        WaitForLogger(thread, [](CDataloggerComLink& link) { return link.Close(); });
        return -1;
    }
    int result = QDialog::Rejected;
    {
        CDlgResetDatalogger wizard(opened.logger, nullptr);
        result = wizard.exec();
        if (result == QDialog::Accepted) {
            CLoggerSettings settings = wizard.Result();
            // The edited record has to be in the link first, because WriteLoggerSettings gets no
            // settings of its own and sends the link's record. The lambda takes a copy, so the
            // logger thread does not share the wizard's data.
            WaitForLogger(thread, [settings](CDataloggerComLink& link) {
                link.Settings() = settings;
                return 0;
            });
            WriteLoggerSettings(thread, nullptr);
        }
    }
    // Runs for Finish and for Cancel, after the wizard is gone. The value returned next tells how
    // the dialog was closed, or -1 if the logger was not reached; it does not tell how the write
    // went.
    WaitForLogger(thread, [](CDataloggerComLink& link) { return link.Close(); });
    return result;
}

}  // namespace qrv::logger
