// Configure and Test, and the Real Time window: one dialog in two forms.
//
// Modal (Configure and Test): the user chooses the serial port, Test reads
// the logger's identity into the list, Start shows the live readings in the
// level meters, OK keeps the chosen port as the logger's port.
// Modeless (Real Time): tests the logger on the configured port at once;
// Start runs live readings that also feed a live profile in the main window.
//
// Every exchange with the logger runs on the logger thread; the window never
// waits for the serial port and keeps answering while a logger times out.
#pragma once

#include "logger/comports.h"
#include "logger/configuretest.h"
#include "logger/livereadings.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QWidget;

namespace qrv::ui {
class CColourStatic;
class CImageListButton;
class CLegendButton;
class CMoreLessButton;
}  // namespace qrv::ui

namespace qrv::logger {

class ILiveHost;

// Texts of the window (strings.live.tsv).
enum : int {
    IDS_LIVE_REALTIME_TITLE = 50300,
    IDS_LIVE_BATTERY_OK = 50301,
    IDS_LIVE_BATTERY_REPLACE = 50302,
    IDS_LIVE_REPLACE_BATTERY = 50303,
    IDS_LIVE_INTERNAL_ERROR = 50304,
    IDS_LIVE_CAPTION = 50305,
    IDS_LIVE_PORT = 50306,
    IDS_LIVE_TEST = 50307,
    IDS_LIVE_LOGGER_FRAME = 50308,
    IDS_LIVE_BATTERY_STATUS = 50309,
    IDS_LIVE_START = 50310,
    IDS_LIVE_STOP = 50311,
    IDS_LIVE_SAMPLE_RATE = 50312,
    IDS_LIVE_TIME = 50313,
    IDS_LIVE_TYPE = 50314,
    IDS_LIVE_SERIAL = 50315,
    IDS_LIVE_FIRMWARE = 50316,
    IDS_LIVE_CALIBRATION_DATE = 50317,
    IDS_LIVE_PROBES = 50318,
    IDS_LIVE_CALIBRATION_COMPANY = 50319,
    IDS_LIVE_CALIBRATION = 50320,
    IDS_LIVE_PRODUCTION = 50321,
    IDS_LIVE_PROGRAMMING = 50322,
    IDS_LIVE_MEMORY_FREE = 50323,
    IDS_LIVE_CALIBRATION_FILE = 50324,
    IDS_LIVE_NO_NEW_READING = 50325,
    IDS_LIVE_READ_FAILED = 50326,
    IDS_LIVE_APPEND_FAILED = 50349,
    IDS_LIVE_PROFILE_FAILED = 50327,
    IDS_LIVE_TESTING = 50328,
    IDS_LIVE_STARTING = 50329,
    IDS_LIVE_RUNNING = 50330,
    IDS_LIVE_STOPPED = 50331,
    IDS_LIVE_NO_PORT = 50333,
    IDS_LIVE_TEST_TIP = 50334,
    IDS_LIVE_LEVELS = 50335,
};

// Texts of the fold-out part (strings.finish.tsv).
enum : int {
    IDS_LIVE_ADVANCED = 50036,
    IDS_LIVE_ADVANCED_CLOSE = 50037,
    IDS_LIVE_EXTRA = 50038,
};

// Help topic of Configure and Test.
constexpr uint32_t kHelpConfigureTest = 31560;

class CDlgConfigureTest : public QDialog {
    Q_OBJECT

public:
    enum Mode { kConfigureTest = 0, kRealTimeWindow = 1 };
    // The picture strip of the start button: image 0 stopped, 1 running.
    static constexpr int kStartBitmap = 22908;
    // The level meters' refresh, milliseconds.
    static constexpr int kTimerInterval = 100;

    CDlgConfigureTest(ILiveHost& host, int mode, QWidget* parent = nullptr);
    ~CDlgConfigureTest() override;

    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnTest = nullptr;
    qrv::ui::CImageListButton* m_btnStart = nullptr;
    qrv::ui::CColourStatic* m_stBattery = nullptr;
    qrv::ui::CLegendButton* m_Legend = nullptr;
    QComboBox* m_cbPort = nullptr;
    QTreeWidget* m_lcInfo = nullptr;
    qrv::ui::CMoreLessButton* m_btnMore = nullptr;
    QLabel* m_stStatus = nullptr;
    // The part "Advanced >>" folds out: the frame "Extra" with the logger's
    // details. Folded in, it is hidden and disabled, out of the tab order.
    QWidget* m_pAdvanced = nullptr;
    int32_t m_bRealTimeWindow = 0;
    uint8_t m_bFeedLiveProfile = 0;

    void OnTest();
    void OnStart();
    void OnTimer();
    // Folds the lower part out or in.
    void OnMore();
    bool IsExpanded() const;
    // Ends the modeless window: live readings stopped and the link closed
    // now, the window itself deleted once control returns to the event loop.
    void DestroyModeless();
    // The selected port's index (0 is COM1); -1 when none is selected.
    int32_t SelectedPort() const;
    // The selected port's device.
    QString SelectedDevice() const;
    // A call to the logger is on its way.
    bool IsBusy() const { return m_bBusy; }
    const CLoggerTestDetails& LastTest() const { return m_LastTest; }

signals:
    // A test's or a start's answer has been shown.
    void TestDone();
    void StartDone();

public slots:
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillPorts();
    void SetBusy(bool busy, const QString& status = {});
    void ShowStatus(const QString& text, bool error);
    void ShowTest(const CLoggerTestDetails& details, int32_t port);
    void OnStarted(const CLiveReadings::StartResult& started, int32_t port);
    void OnLiveFailed(int reason, qint64 value);
    void StopLive();
    void AddRow(const QString& label, const QString& value);

    ILiveHost& m_Host;
    CLiveReadings& m_Live;
    QTimer* m_pTimer = nullptr;
    bool m_bBusy = false;
    bool m_bClosing = false;
    int m_nLoaded = -1;  // the link's facade was made: -1 not known yet
    CLoggerTestDetails m_LastTest;
};

// The ports the window offers: those with a port number and a device, in
// their order. A port without a number could not be opened by its number,
// so it is left out rather than opened as COM1 and stored as -1.
std::vector<CComPortInfo> PortsToOffer(std::vector<CComPortInfo> ports);

// Command "Configure && Test...": the modal form, with the main window as
// its parent.
int RunConfigureTest(ILiveHost& host);
// Command "Real Time...": the modeless window, a tool window of the main
// window, shown and brought to the front; the caller keeps it as the
// program's real-time window.
CDlgConfigureTest* CreateRealTimeWindow(ILiveHost& host);
// Shows a window that is open already in front of the others, with the
// keyboard (the same command again while the real-time window is open).
void BringToFront(QWidget* window);

}  // namespace qrv::logger
