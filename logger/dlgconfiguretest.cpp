/*
 * Runs the dialog that tests a datalogger on a chosen serial port and shows its live readings,
 * either modally or as a tool window whose port is fixed. Talk with the logger is handed to the
 * logger thread and to the live readings object; their answers arrive in callbacks, and SetBusy
 * blocks the controls in between. A test leads from OnTest to ShowTest, and only a successful one
 * brings up the start button, which leads through OnStart to OnStarted. Meanwhile a timer copies
 * the current live values into the legend. The destructor stops readings that still run and ends a
 * pending wait.
 */
#include "logger/dlgconfiguretest.h"

#include "data/ovendocument.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "data/uiservices.h"
#include "logger/comports.h"
#include "logger/livehost.h"
#include "logger/loggerthread.h"
#include "platform/com/date.h"
#include "settings/units.h"
#include "ui/common/help.h"
#include "ui/controls/colorref.h"
#include "ui/controls/editcontrols.h"
#include "ui/controls/ownerbuttons.h"
#include "ui/controls/uitexts.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qrv::logger {

using qrv::ui::ResourceText;

namespace {

// OnTimer passes this word to the legend for each entry while no live value is ready, so that an
// old reading does not stay on the meters.
constexpr uint32_t kNoValueWord = 0x80000005u;
// A COLORREF keeps red in its lowest byte, so 0x7F is red 127 with no green or blue.
constexpr uint32_t kDarkRed = 0x7F;  // COLORREF
constexpr uint32_t kWhite = 0xFFFFFF;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A text of the language library with its one number put in ("%d"; "%%"
// is a percent sign). No printf: a translated text cannot change how its
// argument is read.
QString WithNumber(int id, const char* english, long long number)
{
    QString text = ResourceText(id, english);
    // Matches %d, %u, %ld and %lu. Only the first match is replaced, and a text without a
    // placeholder is shown without the number.
    const int at = text.indexOf(QRegularExpression(QStringLiteral("%l?[du]")));
    // The match has at least two characters, so reading the one after the percent sign stays
    // inside the text. An "l" there means three characters to replace, as in "%ld", otherwise two:
    // "COM%d..." with 3 becomes "COM3...".
    if (at >= 0)
        text.replace(at, text.at(at + 1) == QLatin1Char('l') ? 3 : 2, QString::number(number));
    // Done after the number is in, since the digits put in cannot form a new "%%".
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return text;
}

// Gives an invalid QDateTime when the date cannot be split, which QLocale turns into an empty
// text. Fractions of a second are dropped.
QDateTime ToDateTime(DATE date)
{
    CivilTime t{};
    if (!com::splitDate(date, t))
        return {};
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// The port is a zero-based index, so 0 is reported as COM1. The text's first line must make sense
// alone, because ShowTest and OnStarted cut it at the first line break for the status label.
QString NotFoundText(ILiveHost& host, int32_t port)
{
    if (host.HasProductFeature(1) || host.HasProductFeature(2))
        return WithNumber(1352,
                          "Failed to find datalogger on COM Port:%d.\n\nPlease ensure that the datalogger is:\n\t1. "
                          "connected\n\t2.  switched on",
                          port + 1);
    return WithNumber(1255,
                      "Failed to find datalogger on COM Port:%d.\n\nPlease ensure that the datalogger is:\n\t1. "
                      "connected\n\t2.  switched on\n\t3. the MAIN menu is currently selected.",
                      port + 1);
}

uint32_t ButtonFace(const QWidget* widget) { return qrv::ui::ToColorRef(widget->palette().color(QPalette::Button)); }

}  // namespace

// The order matters: the widgets come first, then the signal connections, then FillPorts, whose
// changes of the combo box already run the connected handler and need both buttons to exist. The
// tool window's test comes last because it reads the port list and changes nearly every control.
CDlgConfigureTest::CDlgConfigureTest(ILiveHost& host, int mode, QWidget* parent)
    : QDialog(parent), m_Host(host), m_Live(host.LiveReadings())
{
    m_bRealTimeWindow = mode == kRealTimeWindow ? 1 : 0;
    setObjectName(QStringLiteral("236"));
    setWindowTitle(m_bRealTimeWindow ? ResourceText(IDS_LIVE_REALTIME_TITLE, "Logger RealTime")
                                     : ResourceText(IDS_LIVE_CAPTION, "Configure and Test"));
    // Live readings keep being read while this dialog runs modally.
    setProperty("qrvRunsIdle", true);

    // Port row.
    auto* portLabel = new QLabel(ResourceText(IDS_LIVE_PORT, "COM &Port:"), this);
    m_cbPort = new QComboBox(this);
    m_cbPort->setObjectName(QStringLiteral("1259"));
    m_cbPort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cbPort->setMinimumContentsLength(24);
    portLabel->setBuddy(m_cbPort);
    m_btnTest = new QPushButton(ResourceText(IDS_LIVE_TEST, "&Test"), this);
    m_btnTest->setObjectName(QStringLiteral("1002"));
    m_btnTest->setToolTip(ResourceText(IDS_LIVE_TEST_TIP, "Read the datalogger's details on the chosen port"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(portLabel);
    portRow->addWidget(m_cbPort, 1);
    portRow->addWidget(m_btnTest);

    // The logger: battery and live readings.
    auto* loggerFrame = new QGroupBox(ResourceText(IDS_LIVE_LOGGER_FRAME, "Data Logger"), this);
    auto* batteryLabel = new QLabel(ResourceText(IDS_LIVE_BATTERY_STATUS, "Battery Status:"), loggerFrame);
    m_stBattery = new qrv::ui::CColourStatic(loggerFrame);
    m_stBattery->setObjectName(QStringLiteral("1262"));
    m_stBattery->setMinimumWidth(120);
    m_stBattery->setContentsMargins(4, 1, 4, 1);
    auto* batteryRow = new QHBoxLayout;
    batteryRow->addWidget(batteryLabel);
    batteryRow->addWidget(m_stBattery);
    batteryRow->addStretch(1);

    m_btnStart = new qrv::ui::CImageListButton(loggerFrame);
    m_btnStart->setObjectName(QStringLiteral("1263"));
    m_btnStart->SetBitmap(kStartBitmap);
    m_btnStart->SetImageIndex(0);
    m_btnStart->setToolTip(ResourceText(IDS_LIVE_START, "Start the live readings"));
    m_btnStart->setAccessibleName(m_btnStart->toolTip());
    m_Legend = new qrv::ui::CLegendButton(loggerFrame);
    m_Legend->setObjectName(QStringLiteral("1260"));
    m_Legend->setAccessibleName(ResourceText(IDS_LIVE_LEVELS, "Live readings"));
    auto* liveRow = new QHBoxLayout;
    liveRow->addWidget(m_btnStart, 0, Qt::AlignTop);
    liveRow->addWidget(m_Legend, 1);
    auto* loggerLayout = new QVBoxLayout(loggerFrame);
    loggerLayout->addLayout(batteryRow);
    loggerLayout->addLayout(liveRow, 1);

    // The status of the last exchange: one line of fixed height.
    m_stStatus = new QLabel(this);
    m_stStatus->setObjectName(QStringLiteral("status"));
    m_stStatus->setWordWrap(true);
    // Room for two text lines and 4 pixels at a fixed height, so a status that wraps or is cleared
    // does not move the controls below it.
    m_stStatus->setFixedHeight(m_stStatus->fontMetrics().lineSpacing() * 2 + 4);
    m_stStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The part "Advanced >>" folds out: the frame "Extra" with the logger's
    // details, filled by Test.
    m_btnMore = new qrv::ui::CMoreLessButton(this);
    m_btnMore->setObjectName(QStringLiteral("1203"));
    m_btnMore->SetCaptions(ResourceText(IDS_LIVE_ADVANCED, "&Advanced >>"),
                           ResourceText(IDS_LIVE_ADVANCED_CLOSE, "<< &Less"));
    auto* extra = new QGroupBox(ResourceText(IDS_LIVE_EXTRA, "Extra"), this);
    extra->setObjectName(QStringLiteral("1168"));
    m_pAdvanced = extra;
    m_lcInfo = new QTreeWidget(extra);
    m_lcInfo->setObjectName(QStringLiteral("1067"));
    m_lcInfo->setColumnCount(2);
    m_lcInfo->setHeaderHidden(true);
    m_lcInfo->setRootIsDecorated(false);
    m_lcInfo->setSelectionMode(QAbstractItemView::NoSelection);
    m_lcInfo->setFocusPolicy(Qt::NoFocus);
    m_lcInfo->setColumnWidth(0, 150);
    m_lcInfo->setColumnWidth(1, 220);
    m_lcInfo->setMinimumWidth(150 + 220 + 8);
    // The list takes the button colours as background and text, so it looks like a part of the
    // frame and not like an input field.
    QPalette face = m_lcInfo->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    face.setColor(QPalette::Text, face.color(QPalette::ButtonText));
    m_lcInfo->setPalette(face);
    auto* advancedLayout = new QVBoxLayout(extra);
    advancedLayout->addWidget(m_lcInfo);
    m_pAdvanced->hide();
    // Hiding alone is not relied on: the part is also disabled, the same pair of states that
    // OnMore switches together.
    m_pAdvanced->setEnabled(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_btnOk = buttons->button(QDialogButtonBox::Ok);
    m_btnOk->setObjectName(QStringLiteral("1"));
    m_btnCancel = buttons->button(QDialogButtonBox::Cancel);
    m_btnCancel->setObjectName(QStringLiteral("2"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_btnMore);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(portRow);
    layout->addWidget(loggerFrame, 1);
    layout->addWidget(m_stStatus);
    layout->addWidget(m_pAdvanced, 1);
    layout->addStretch(0);
    layout->addLayout(bottom);

    connect(m_btnTest, &QPushButton::clicked, this, &CDlgConfigureTest::OnTest);
    connect(m_btnStart, &QPushButton::clicked, this, &CDlgConfigureTest::OnStart);
    connect(m_btnMore, &QPushButton::clicked, this, &CDlgConfigureTest::OnMore);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgConfigureTest::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgConfigureTest::reject);
    // Another port needs a new test first.
    connect(m_cbPort, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // While readings run, the start button must stay, because it is also the button that stops
        // them.
        if (m_Live.IsRealTimeActive())
            return;
        m_btnStart->hide();
        m_btnMore->hide();
    });
    connect(&m_Live, &CLiveReadings::Failed, this, &CDlgConfigureTest::OnLiveFailed);

    if (!m_bRealTimeWindow)
        qrv::SetHelpContext(this, kHelpConfigureTest);
    qrv::InstallF1Help(this);

    FillPorts();

    // Whether the link's facade exists; asked without waiting.
    m_Host.LoggerThread().CallThen([](CDataloggerComLink& link) { return link.IsLoaded(); }, this,
                                   [this](bool loaded) { m_nLoaded = loaded ? 1 : 0; });

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kTimerInterval);
    connect(m_pTimer, &QTimer::timeout, this, &CDlgConfigureTest::OnTimer);
    m_pTimer->start();

    m_btnMore->SetCollapsed(true);
    m_btnStart->hide();
    m_btnMore->hide();

    if (m_bRealTimeWindow) {
        // A tool window of the main window: it stays above it, and a window
        // manager neither minimises it on its own nor loses it behind it.
        setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        m_cbPort->setEnabled(false);
        m_btnTest->hide();
        m_btnCancel->hide();
        // The port box is locked and the test button hidden here, so the window starts its own
        // test. The answer comes through a callback, and until then the start button stays hidden.
        OnTest();
    }
}

CDlgConfigureTest::~CDlgConfigureTest()
{
    // Set before StopLive, which then leaves the test button and the port box alone.
    m_bClosing = true;
    m_pTimer->stop();
    StopLive();
    // Still busy means that SetBusy(true) has pushed a wait cursor and its answer has not come.
    // The cursor is application-wide and would outlive the window if it were not taken back here.
    if (m_bBusy) {
        QGuiApplication::restoreOverrideCursor();
        // A wait of the logger that is still running ends now; the flag is
        // cleared behind it.
        CLoggerThread& thread = m_Host.LoggerThread();
        thread.Cancel();
        // The flag is cleared by a job queued on the logger thread, not right here. Cleared at
        // once, it could be gone before the running wait had looked at it.
        thread.Post([&thread](CDataloggerComLink&) { thread.ClearCancel(); });
    }
}

// Fills the box with the usable ports and selects the stored one. If that one is not offered, the
// first row is selected, which is the last port of the list; with no ports the selection is -1 and
// the test button is disabled.
void CDlgConfigureTest::FillPorts()
{
    std::vector<CComPortInfo> ports;
    try {
        EnumerateComPorts(ports, true);
    } catch (...) {
        // The list stays as it is.
    }
    const int32_t current = GetComPort();
    m_cbPort->clear();
    int selected = -1;
    const std::vector<CComPortInfo> offered = PortsToOffer(std::move(ports));
    // From the last port to the first.
    for (auto it = offered.rbegin(); it != offered.rend(); ++it) {
        const CComPortInfo& port = *it;
        // The port index is the item's default data, which SelectedPort reads. The device path
        // goes into a role of its own for SelectedDevice and into the tooltip.
        m_cbPort->addItem(Q(port.m_strFriendlyName), port.m_nIndex);
        const int row = m_cbPort->count() - 1;
        m_cbPort->setItemData(row, Q(port.m_strDevicePath), Qt::UserRole + 1);
        m_cbPort->setItemData(row, Q(port.m_strDevicePath), Qt::ToolTipRole);
        if (port.m_nIndex == current)
            selected = row;
    }
    if (selected < 0 && m_cbPort->count() > 0)
        selected = 0;
    m_cbPort->setCurrentIndex(selected);
    m_btnTest->setEnabled(m_cbPort->count() > 0);
    if (m_cbPort->count() == 0)
        ShowStatus(ResourceText(IDS_LIVE_NO_PORT, "No serial port can be opened on this computer."), true);
}

// Gives the zero-based port index, or -1 when no row is selected or its data is not a number.
// OnTest and OnStart turn -1 into 0, that is COM1, while accept stores nothing for it.
int32_t CDlgConfigureTest::SelectedPort() const
{
    const int row = m_cbPort->currentIndex();
    if (row < 0)
        return -1;
    bool ok = false;
    const int index = m_cbPort->itemData(row).toInt(&ok);
    return ok ? index : -1;
}

QString CDlgConfigureTest::SelectedDevice() const
{
    const int row = m_cbPort->currentIndex();
    return row < 0 ? QString() : m_cbPort->itemData(row, Qt::UserRole + 1).toString();
}

void CDlgConfigureTest::ShowStatus(const QString& text, bool error)
{
    m_stStatus->setText(text);
    QPalette palette = m_stStatus->palette();
    // The normal colour is taken from the dialog's palette and not from the label's own, which may
    // still hold the red of an earlier error.
    palette.setColor(QPalette::WindowText, error ? QColor(0xA0, 0, 0) : this->palette().color(QPalette::WindowText));
    m_stStatus->setPalette(palette);
}

// Calls must come in pairs, since each true pushes an override cursor and each false pops one. The
// cancel button is not touched, so the dialog can be left while the logger is being asked; the
// destructor then does the clean-up.
void CDlgConfigureTest::SetBusy(bool busy, const QString& status)
{
    m_bBusy = busy;
    if (busy)
        ShowStatus(status, false);
    const bool live = m_Live.IsRealTimeActive();
    // Ending the busy state does not free the port by itself: while live readings run, the test
    // button and the port box stay disabled.
    m_btnTest->setEnabled(!busy && !live && m_cbPort->count() > 0);
    m_btnStart->setEnabled(!busy);
    m_cbPort->setEnabled(!busy && !live && !m_bRealTimeWindow);
    m_btnOk->setEnabled(!busy);
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void CDlgConfigureTest::AddRow(const QString& label, const QString& value)
{
    // Giving the list as parent appends the row and makes the list its owner, so clear() in OnTest
    // deletes it.
    auto* item = new QTreeWidgetItem(m_lcInfo);
    item->setText(0, label);
    item->setText(1, value);
    item->setToolTip(1, value);
    // Long values (the logger's clock in a long date form) widen their column
    // and the list instead of being cut.
    const int widths[2] = {150, 220};
    for (int column = 0; column < 2; ++column) {
        m_lcInfo->resizeColumnToContents(column);
        // The width never falls below the default. With contents 180 and 90 wide, the columns
        // become 180 and 220, and the list's minimum is 400 plus its frame and 8 pixels.
        m_lcInfo->setColumnWidth(column, std::max(widths[column], m_lcInfo->columnWidth(column)));
    }
    m_lcInfo->setMinimumWidth(m_lcInfo->columnWidth(0) + m_lcInfo->columnWidth(1) + 2 * m_lcInfo->frameWidth() + 8);
}

// Starts a test and returns at once. It does nothing while another exchange is pending or live
// readings run or start, because these use the same link.
void CDlgConfigureTest::OnTest()
{
    if (m_bBusy || m_Live.IsRealTimeActive() || m_Live.IsStarting())
        return;
    m_lcInfo->clear();
    int32_t port = SelectedPort();
    if (port < 0)
        port = 0;
    SetBusy(true, WithNumber(IDS_LIVE_TESTING, "Testing the datalogger on COM%d...", port + 1));
    // The port is captured by value, so the answer is reported for the port that was tested. Busy
    // ends before ShowTest, whose message boxes would otherwise open under the wait cursor and
    // with the controls disabled.
    m_Host.LoggerThread().CallThen([port](CDataloggerComLink& link) { return CLoggerTestDetails::Read(link, port); },
                                   this, [this, port](const CLoggerTestDetails& details) {
                                       SetBusy(false);
                                       ShowTest(details, port);
                                       emit TestDone();
                                   });
}

// Shows the result of a test. A facade that is not loaded or a result other than 0 ends it early,
// before any row is added; only a full result shows the start button and sets up the legend.
void CDlgConfigureTest::ShowTest(const CLoggerTestDetails& d, int32_t port)
{
    m_LastTest = d;
    ShowStatus({}, false);
    if (!d.m_bLoaded) {
        m_nLoaded = 0;
        QMessageBox::warning(this, qrv::ui::ProgramTitle(),
                             ResourceText(1257, "Failed to load Datalogger object."));
        return;
    }
    m_nLoaded = 1;
    if (d.m_nResult != 0) {
        const QString text = NotFoundText(m_Host, port);
        ShowStatus(text.section(QLatin1Char('\n'), 0, 0), true);
        // An earlier successful test may have disabled this button, so a failed one gives it back.
        m_btnCancel->setEnabled(true);
        QMessageBox::warning(this, qrv::ui::ProgramTitle(), text);
        return;
    }
    // Decided anew with each successful test: the profile is fed only from the tool window and
    // only for a logger without feature 3. OnStarted acts on it later.
    m_bFeedLiveProfile = m_bRealTimeWindow && !d.HasFeature(3) ? 1 : 0;

    // Interval and clock come from the setup record; when that could not be read, both rows are
    // left out and the rest is still shown.
    if (d.m_bSetupRead) {
        AddRow(ResourceText(IDS_LIVE_SAMPLE_RATE, "Sample rate:"), Q(qrv::FormatDuration(d.m_nInterval, 0)));
        AddRow(ResourceText(IDS_LIVE_TIME, "Time:"),
               QLocale().toString(ToDateTime(d.m_LoggerClock), QLocale::LongFormat));
    }
    AddRow(ResourceText(IDS_LIVE_TYPE, "Type:"), Q(d.m_strName));
    AddRow(ResourceText(IDS_LIVE_SERIAL, "Serial #:"), QString::number(d.m_nSerial));

    QString battery;
    if (d.m_bBatteryOk) {
        battery = ResourceText(IDS_LIVE_BATTERY_OK, "Ok");
        m_stBattery->SetBackColour(ButtonFace(this));
    } else {
        battery = ResourceText(IDS_LIVE_BATTERY_REPLACE, "Replace");
        m_stBattery->SetColours(kWhite, kDarkRed);
    }
    // A negative charge adds no percentage; the link itself starts with -1. With 85 and a good
    // battery the text is "Ok (85%)".
    if (d.m_nBattery >= 0)
        battery = QStringLiteral("%1 (%2%)").arg(battery).arg(d.m_nBattery);
    m_stBattery->setText(battery);
    if (!d.m_bBatteryOk)
        QMessageBox::warning(this, qrv::ui::ProgramTitle(),
                             ResourceText(IDS_LIVE_REPLACE_BATTERY,
                                          "Please replace the battery before the next time this datalogger is used."));
    // Independent of the battery check, so both warnings can appear one after the other. The
    // number quoted is the whole status word, not just the error bits.
    if (d.HasInternalError())
        QMessageBox::warning(this, qrv::ui::ProgramTitle(),
                             WithNumber(IDS_LIVE_INTERNAL_ERROR,
                                        "An internal data logger error has occurred. Please telephone technical "
                                        "support quoting datalogger error #%d.",
                                        d.m_nStatusWord));

    AddRow(ResourceText(IDS_LIVE_FIRMWARE, "Firmware"), Q(d.m_strFirmware));
    if (d.m_CalibrationDate != 0)
        AddRow(ResourceText(IDS_LIVE_CALIBRATION_DATE, "Callib Date:"),
               QLocale().toString(ToDateTime(d.m_CalibrationDate), QLocale::ShortFormat));
    AddRow(ResourceText(IDS_LIVE_PROBES, "No. Probes:"), QString::number(d.m_nProbes));
    // Details whose id has no case below are passed over without a row.
    for (const auto& [id, text] : d.m_Calibration) {
        switch (id) {
        case 0: AddRow(ResourceText(IDS_LIVE_CALIBRATION_COMPANY, "Callibration Company:"), Q(text)); break;
        case 1: AddRow(ResourceText(IDS_LIVE_CALIBRATION, "Callibration :"), Q(text)); break;
        case 20: AddRow(ResourceText(IDS_LIVE_PRODUCTION, "Production:"), Q(text)); break;
        case 21: AddRow(ResourceText(IDS_LIVE_PROGRAMMING, "Programming:"), Q(text)); break;
        case 22: AddRow(ResourceText(IDS_LIVE_MEMORY_FREE, "% Mem Free:"), Q(text) + QLatin1Char('%')); break;
        case 23: AddRow(ResourceText(IDS_LIVE_CALIBRATION_FILE, "Callib. File:"), Q(text)); break;
        default: break;
        }
    }

    m_btnStart->show();
    m_btnStart->setEnabled(true);
    if (!m_bRealTimeWindow)
        m_btnMore->show();

    // The count is set before the names, which are addressed by entry number.
    m_Legend->SetEntryCount(d.m_nProbes);
    if (d.HasFeature(16)) {
        m_Legend->SetEntryText(0, QStringLiteral("RH%"));
        m_Legend->SetEntryText(1, QStringLiteral("Ta"));
        m_Legend->SetEntryText(2, QStringLiteral("Te"));
    }
    // Comes after the block for feature 16 on purpose of order: for a logger with both features,
    // these names replace entries 0 to 2 set above.
    if (d.HasFeature(12)) {
        m_Legend->SetEntryText(1, QStringLiteral("RH%"));
        m_Legend->SetEntryText(0, QStringLiteral("Ta"));
        m_Legend->SetEntryText(2, QStringLiteral("TC1"));
        m_Legend->SetEntryText(3, QStringLiteral("TC2"));
    }
    m_Legend->updateGeometry();
    m_Legend->update();
    adjustSize();

    // OK keeps the port that answered; the modal dialog is left by OK then.
    if (!m_bRealTimeWindow)
        m_btnCancel->setEnabled(false);
}

// One button for both directions: it stops readings that run and otherwise starts them. A stop
// needs no busy state, while a start is busy until OnStarted is called.
void CDlgConfigureTest::OnStart()
{
    if (m_bBusy)
        return;
    if (m_Live.IsRealTimeActive()) {
        StopLive();
        ShowStatus(ResourceText(IDS_LIVE_STOPPED, "Live readings stopped."), false);
        return;
    }
    int32_t port = SelectedPort();
    if (port < 0)
        port = 0;
    SetBusy(true, WithNumber(IDS_LIVE_STARTING, "Starting the live readings on COM%d...", port + 1));
    const bool started =
        m_Live.Start(port, this, [this, port](const CLiveReadings::StartResult& r) { OnStarted(r, port); });
    // When the start is refused, the busy state ends here instead of in OnStarted, so the cursor
    // pushed above is popped once.
    if (!started)
        SetBusy(false);
}

// Takes the answer to a start. StartDone is emitted on each way out, whether the start failed, the
// profile could not be started or the readings run, so a listener is not left waiting.
void CDlgConfigureTest::OnStarted(const CLiveReadings::StartResult& started, int32_t port)
{
    SetBusy(false);
    if (started.result != 0) {
        ShowStatus(NotFoundText(m_Host, port).section(QLatin1Char('\n'), 0, 0), true);
        emit StartDone();
        return;
    }
    m_btnStart->SetImageIndex(1);
    m_btnStart->setToolTip(ResourceText(IDS_LIVE_STOP, "Stop the live readings"));
    m_btnTest->setEnabled(false);
    m_cbPort->setEnabled(false);
    ShowStatus(ResourceText(IDS_LIVE_RUNNING, "Live readings are running."), false);
    if (m_bFeedLiveProfile && started.logger) {
        if (CSrcDoc* doc = m_Host.CurrentDocument()) {
            // The readings are fed to the profile by its path, so a document that started but has
            // no path counts as a failure too, and the readings are stopped again.
            if (doc->StartLiveProfile(*started.logger) && !doc->GetPathName().empty()) {
                m_Live.FeedLiveProfile(doc->GetPathName());
                // The live profile shows in the program's unit, as the meters do.
                const int unit = qrv::Ui().DefaultTemperatureUnit() == 1 ? 1 : 0;
                if (CTemplateDocument* part = doc->GetTemplateDocument())
                    part->SetTemperatureUnit(unit);
                if (COvenDocument* oven = doc->GetOvenDocument())
                    oven->SetTemperatureUnit(unit);
                doc->UpdateAllViews(nullptr, UpdateHint(321, unit));
            } else {
                StopLive();
                ShowStatus(ResourceText(IDS_LIVE_PROFILE_FAILED, "The live profile could not be started."), true);
                emit StartDone();
                return;
            }
        }
    }
    emit StartDone();
}

// Stopping saves the live profile while it is the main window's document
// (CLiveReadings::Stop); another document shown by then is left alone.
void CDlgConfigureTest::StopLive()
{
    // Returning early makes repeated calls harmless: accept, reject and DestroyModeless call this,
    // and the destructor calls it again.
    if (!m_Live.IsRealTimeActive() && !m_Live.IsStarting())
        return;
    // Comes before the controls are set, and also covers a start whose answer has not arrived yet.
    m_Live.Stop();
    m_btnStart->SetImageIndex(0);
    m_btnStart->setToolTip(ResourceText(IDS_LIVE_START, "Start the live readings"));
    if (!m_bClosing) {
        m_btnTest->setEnabled(!m_bBusy && m_cbPort->count() > 0);
        m_cbPort->setEnabled(!m_bBusy && !m_bRealTimeWindow);
    }
}

// Told by the live readings object that they ended by themselves. The controls are put back as in
// StopLive, but without calling Stop.
void CDlgConfigureTest::OnLiveFailed(int reason, qint64 value)
{
    m_btnStart->SetImageIndex(0);
    m_btnStart->setToolTip(ResourceText(IDS_LIVE_START, "Start the live readings"));
    m_btnTest->setEnabled(!m_bBusy && m_cbPort->count() > 0);
    m_cbPort->setEnabled(!m_bBusy && !m_bRealTimeWindow);
    QString text;
    // The value is cut to 32 bits and written with eight hexadecimal digits, all in capitals:
    // -2147221014 is shown as 0X800401EA. For the last kind of failure below, the value is a
    // number of seconds instead.
    if (reason == CLiveReadings::kReadFailed)
        text = ResourceText(IDS_LIVE_READ_FAILED,
                            "Reading the live values from the datalogger failed (error %1). Live readings have "
                            "stopped; the readings taken so far are kept.")
                   .arg(QStringLiteral("0x%1").arg(quint32(value), 8, 16, QLatin1Char('0')).toUpper());
    else if (reason == CLiveReadings::kAppendFailed)
        text = ResourceText(IDS_LIVE_APPEND_FAILED,
                            "The live profile took no more readings. Live readings have stopped; the readings taken "
                            "so far are kept.");
    else
        text = WithNumber(IDS_LIVE_NO_NEW_READING,
                          "The datalogger sent no new reading for %d seconds. Live readings have stopped; the "
                          "readings taken so far are kept.",
                          value);
    ShowStatus(text, true);
    // The message box belongs to this window, so the window is restored first to bring the box
    // into view.
    if (isMinimized())
        showNormal();
    // Told without holding up the window: the box is window-modal and
    // returns at once.
    auto* box = new QMessageBox(QMessageBox::Warning, qrv::ui::ProgramTitle(), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("liveFailed"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CDlgConfigureTest::OnTimer()
{
    if (m_nLoaded == 0)
        return;
    // Asked once for the whole pass, so that the entries either all show readings or all show the
    // word for no value.
    const bool ready = m_Live.IsRealTimeValueReady();
    for (int n = 0; n < m_Legend->GetEntryCount(); ++n)
        m_Legend->SetEntryValue(n, ready ? ReadingWord(m_Live.GetLiveValue(n)) : ReadingWord(kNoValueWord));
    m_Legend->update();
}

void CDlgConfigureTest::OnMore()
{
    const bool expand = m_btnMore->IsCollapsed();
    m_btnMore->SetCollapsed(!expand);
    // Folded in, the part's controls can be reached neither by the mouse
    // nor by the keyboard; a focus inside it moves on to the next tab stop.
    const bool focusInside = m_pAdvanced->isAncestorOf(focusWidget());
    m_pAdvanced->setEnabled(expand);
    m_pAdvanced->setVisible(expand);
    if (!expand && (focusInside || !focusWidget()))
        focusNextChild();
    m_btnMore->update();
    // The window grows or shrinks with the part that was just shown or hidden.
    adjustSize();
}

bool CDlgConfigureTest::IsExpanded() const { return !m_btnMore->IsCollapsed(); }

// The tool window is not run by exec, so it asks the host to close it and does not end as a
// dialog. The modal dialog saves the port, stops the readings and then closes.
void CDlgConfigureTest::accept()
{
    if (m_bRealTimeWindow) {
        m_bClosing = true;
        m_Host.CloseRealTimeWindow(true);
        return;
    }
    // The port is stored when the facade is loaded and a row is selected; a successful test is not
    // a condition.
    if (m_nLoaded == 1 && SelectedPort() >= 0)
        SetComPort(SelectedPort());
    m_bClosing = true;
    StopLive();
    QDialog::accept();
}

// Same steps as accept, except that the modal dialog leaves the stored port as it was.
void CDlgConfigureTest::reject()
{
    if (m_bRealTimeWindow) {
        m_bClosing = true;
        m_Host.CloseRealTimeWindow(true);
        return;
    }
    m_bClosing = true;
    StopLive();
    QDialog::reject();
}

void CDlgConfigureTest::closeEvent(QCloseEvent* event)
{
    if (m_bRealTimeWindow) {
        // Closed from its title bar: as Cancel, through the main frame.
        event->ignore();
        // Put off until the event loop runs again, so the window is not taken down inside its own
        // close event. With this window as context, the call is dropped if the window is destroyed
        // first.
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    QDialog::closeEvent(event);
}

// Keeps the ports with an index of at least 0 and a device path, in the order given. Indices 2, -1
// and 4, all with paths, give 2 and 4, which FillPorts then lists as 4 and 2.
std::vector<CComPortInfo> PortsToOffer(std::vector<CComPortInfo> ports)
{
    std::vector<CComPortInfo> offered;
    for (CComPortInfo& port : ports)
        if (port.m_nIndex >= 0 && !port.m_strDevicePath.empty())
            offered.push_back(std::move(port));
    return offered;
}

// The window must have been created with new, since deleteLater frees it once control is back in
// the event loop. The timer and the readings are stopped now, so nothing updates the hidden window
// until then.
void CDlgConfigureTest::DestroyModeless()
{
    m_bClosing = true;
    m_pTimer->stop();
    StopLive();
    hide();
    deleteLater();
}

// Blocks until the dialog is closed and gives QDialog::Accepted or QDialog::Rejected. Events are
// still handled meanwhile, which the logger's answers depend on.
int RunConfigureTest(ILiveHost& host)
{
    CDlgConfigureTest dialog(host, CDlgConfigureTest::kConfigureTest, host.MainWindow());
    return dialog.exec();
}

// The constructor has already started the test when the window is shown. The main window is its Qt
// parent and deletes it at the latest with itself; DestroyModeless does so earlier.
CDlgConfigureTest* CreateRealTimeWindow(ILiveHost& host)
{
    auto* window = new CDlgConfigureTest(host, CDlgConfigureTest::kRealTimeWindow, host.MainWindow());
    BringToFront(window);
    return window;
}

// A null window is allowed and ignored.
void BringToFront(QWidget* window)
{
    if (!window)
        return;
    // show() would leave a minimised window minimised, so that state needs showNormal().
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    // Raising changes only the stacking order; activating asks for the keyboard focus as well.
    window->raise();
    window->activateWindow();
}

}  // namespace qrv::logger
