// The user settings wizard: prepares the logger for its next runs. Its pages
// are chosen by what the connected logger can do; they edit a copy of the
// logger's settings record, which Finish hands to the link to be sent.
#pragma once

#include "logger/dataloggercom.h"
#include "logger/wizardfields.h"

#include <QDateEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimeEdit>
#include <QWizard>
#include <QWizardPage>

#include <array>
#include <bitset>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTimer;
class CQR_ToolBar;
class QAction;

namespace qrv::ui {
class CPathStatic;
}

namespace qrv::logger {

class CDlgResetDatalogger;
class CLoggerThread;
class IDownloadHost;

// What the wizard knows of the open logger, read on the logger thread.
struct CWizardLogger {
    int32_t m_nSerial = 0;
    std::bitset<32> m_Capabilities;
    std::vector<int32_t> m_Intervals;  // selectable intervals (capability 17)
    CLoggerSettings m_Settings;
    bool HasFeature(int n) const { return n >= 0 && n < 32 && m_Capabilities[size_t(n)]; }
    // Reads it from the open link.
    static CWizardLogger Read(CDataloggerComLink& link);
};

// Dialog templates and strings of the wizard.
enum : int {
    IDD_RESET_INTERVAL = 8622,
    IDD_RESET_UNITS = 8623,
    IDD_RESET_CURE = 8624,
    IDD_RESET_START_STOP = 8632,
    IDD_RESET_PAINT_TYPES = 8633,
    IDD_RESET_LIMITS = 8638,
    IDD_RESET_BATCH_NAMES = 8641,
    IDS_USER_SETTINGS_WIZARD = 1262,
    IDS_WIZARD_STEP = 1357,
};

// What every page has: the banner, the heading, the serial number.
class CResetLoggerPage : public QWizardPage {
public:
    CResetLoggerPage(CDlgResetDatalogger& sheet, int templateId, const char* heading, int helpId);
    // The page becomes the current one / is left (Back, Next or Finish).
    virtual void Enter() {}
    virtual void Leave() {}
    int HelpContext() const { return m_nHelp; }
    int TemplateId() const { return m_nTemplate; }
    // Page classes keep the values handed in until they are first shown.
    void cleanupPage() override {}

protected:
    QString Text(int control, const char* english) const;
    // The page's own controls go here.
    QVBoxLayout* Body() const { return m_pBody; }
    CDlgResetDatalogger& m_Sheet;

private:
    int m_nTemplate;
    int m_nHelp;
    QVBoxLayout* m_pBody = nullptr;
};

// Units and clock.
class CPageResetLogger2 : public CResetLoggerPage {
public:
    explicit CPageResetLogger2(CDlgResetDatalogger& sheet);
    void Enter() override;
    void Leave() override;
    void Tick();

    int m_nUnit = 0;
    bool m_bShowUnits = false;
    bool m_bSync = false;
    QComboBox* m_pUnits = nullptr;
    QCheckBox* m_pSync = nullptr;
    QLabel* m_pPcClock = nullptr;
    QLabel* m_pLoggerClock = nullptr;
    QTimer* m_pTimer = nullptr;

private:
    QLabel* m_pUnitsLabel = nullptr;
};

// Interval and description.
class CPageResetLogger1 : public CResetLoggerPage {
public:
    explicit CPageResetLogger1(CDlgResetDatalogger& sheet);
    void Enter() override;
    void Leave() override;

    int32_t m_nInterval = 0;
    bool m_bShowDescription = false;
    std::string m_strDescription;
    std::vector<int32_t> m_Intervals;
    CWizardDurationField* m_pInterval = nullptr;
    QComboBox* m_pIntervals = nullptr;
    QLineEdit* m_pDescription = nullptr;

private:
    QLabel* m_pDescriptionLabel = nullptr;
    QLabel* m_pIntervalLabel = nullptr;
    bool m_bSetUp = false;
};

// Batch names of the fourth logger.
class CPageResetLogger7 : public CResetLoggerPage {
public:
    explicit CPageResetLogger7(CDlgResetDatalogger& sheet);
    void Enter() override;
    void Leave() override;

    std::array<std::string, 8> m_Names;
    std::array<QLineEdit*, 8> m_pEdits{};
};

// Start and stop conditions.
class CPageResetLogger4 : public CResetLoggerPage {
public:
    explicit CPageResetLogger4(CDlgResetDatalogger& sheet);
    void Enter() override;
    void Leave() override;

    int32_t m_nStartTemperature = 0, m_nStopTemperature = 0;
    DATE m_StartTime = 0, m_StopTime = 0;
    bool m_bByTime = false, m_bByTemperature = false, m_bShowTemperatures = false;
    QCheckBox* m_pTempCheck = nullptr;
    QCheckBox* m_pTimeCheck = nullptr;
    CWizardTemperatureField* m_pStartTemp = nullptr;
    CWizardTemperatureField* m_pStopTemp = nullptr;
    QDateEdit* m_pStartDate = nullptr;
    QTimeEdit* m_pStartClock = nullptr;
    QDateEdit* m_pStopDate = nullptr;
    QTimeEdit* m_pStopClock = nullptr;

private:
    void Apply();
    QGroupBox* m_pTempGroup = nullptr;
    QGroupBox* m_pTimeGroup = nullptr;
    bool m_bSetUp = false;
};

// Alarm limits.
class CPageResetLoggerLimits : public CResetLoggerPage {
public:
    explicit CPageResetLoggerLimits(CDlgResetDatalogger& sheet);
    void Enter() override;
    void Leave() override;

    struct Row {
        QLabel* label = nullptr;
        QCheckBox* check = nullptr;
        CWizardTemperatureField* lowerTemp = nullptr;
        CWizardTemperatureField* upperTemp = nullptr;
        CWizardIntegerField* lowerInt = nullptr;
        CWizardIntegerField* upperInt = nullptr;
        QLabel* lowerNone = nullptr;
        QLabel* upperNone = nullptr;
    };
    std::array<Row, 5> m_Rows;

private:
    void ApplyChecks();
    bool m_bSetUp = false;
};

// The paint types held in the logger.
class CPageResetLoggerPaintTypes : public CResetLoggerPage {
public:
    explicit CPageResetLoggerPaintTypes(CDlgResetDatalogger& sheet);
    void Enter() override;
    void Leave() override;
    // Adds the paint types of these files as the add command does.
    void AddFiles(const QStringList& files);
    void RemoveSelected();
    void UpdateSummary();
    void UpdateCommands();

    std::vector<CLoggerPaintType> m_List;
    QListWidget* m_pList = nullptr;
    CQR_ToolBar* m_pTools = nullptr;
    QAction* m_pAdd = nullptr;
    QAction* m_pRemove = nullptr;
    QLabel* m_pSummary = nullptr;

private:
    void Refill();
    bool m_bSetUp = false;
};

// The cure specification of the logger's setup.
class CPageResetLogger3 : public CResetLoggerPage {
public:
    explicit CPageResetLogger3(CDlgResetDatalogger& sheet);
    void Enter() override;
    void Leave() override;
    void Evaluate();

    std::array<int32_t, 4> m_Temps{}, m_Times{};          // working points
    std::array<int32_t, 4> m_CurrentTemps{}, m_CurrentTimes{};  // read from the logger
    std::string m_strPaintType;
    int m_nSelection = 0;
    int m_nActivePaintType = -1;
    int m_nCustom = 1, m_nAutomatic = 2;
    QComboBox* m_pCombo = nullptr;
    qrv::ui::CPathStatic* m_pPath = nullptr;
    QPushButton* m_pBrowse = nullptr;
    std::array<CWizardDurationField*, 4> m_pTimes{};
    std::array<CWizardTemperatureField*, 4> m_pTempFields{};

private:
    void StorePoints();
    std::vector<QString> m_Fixed;
    std::vector<QWidget*> m_PaintRow, m_FourthRow;
    bool m_bSetUp = false;
};

class CDlgResetDatalogger : public QWizard {
public:
    CDlgResetDatalogger(const CWizardLogger& logger, QWidget* parent = nullptr);
    ~CDlgResetDatalogger() override;

    // Logger class: 1 capability 8, 2 capability 9, 3 capability 12, 4
    // capability 16, else 0 (the first present decides).
    int m_nLoggerClass = 0;
    // 0 none, 1 paint types, 2 second generation, 3 capability 10.
    int m_nCureMode = 0;
    std::string m_strSerial;

    const CWizardLogger& Logger() const { return m_Logger; }
    CLoggerSettings& Settings() { return m_Settings; }
    int TemperatureUnit() const { return m_pUnits->m_nUnit; }
    // The pages added, in order.
    const std::vector<CResetLoggerPage*>& Pages() const { return m_Added; }
    // The record as Finish leaves it.
    const CLoggerSettings& Result() const { return m_Settings; }
    bool BatchNamesAdded() const { return m_bBatchNames; }

    CPageResetLogger1* m_pInterval;
    CPageResetLogger2* m_pUnits;
    CPageResetLogger3* m_pCure;
    CPageResetLogger4* m_pStartStop;
    CPageResetLogger7* m_pBatchNames;
    CPageResetLoggerLimits* m_pLimits;
    CPageResetLoggerPaintTypes* m_pPaintTypes;

    void accept() override;
    QPixmap Banner() const;

private:
    void OnPageChanged(int id);
    void CopyBack();

    CWizardLogger m_Logger;
    CLoggerSettings m_Settings;
    std::vector<CResetLoggerPage*> m_Added;
    std::vector<CResetLoggerPage*> m_Unused;
    int m_nCurrent = -1;
    bool m_bBatchNames = false;
};

// Logger > User Settings: opens the logger, runs the wizard and on Finish
// programs the logger. The wizard's result (QWizard::Accepted, Rejected), or
// -1 when the logger object is missing or the logger could not be opened.
int RunUserSettingsWizard(IDownloadHost& host);

}  // namespace qrv::logger
