// The two dialogs of "Download all data": the batch selection (folder,
// template, which batches) and the per-batch dialog (details, probe names,
// and the download itself with its percentage button).
#pragma once

#include "logger/downloadcommand.h"
#include "ui/controls/customfield.h"
#include "ui/controls/propertysheet.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <vector>

class CHistoryComboBox;
class CListCtrlEx;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qrv::ui {
class CPathStatic;
}

namespace qrv::logger {

class CProgressButton;
class CProgressButtonSink;

// Dialog templates and controls.
enum : int {
    IDD_BATCH_SELECT = 8626,
    IDD_DOWNLOAD_LOGGER = 8627,
    IDD_DOWNLOAD_DETAILS = 252,
    IDD_DOWNLOAD_PROBE_NAMES = 8628,
    IDC_BANNER = 1295,
    IDC_BATCH_LIST = 1267,
    IDC_DEVICE_ID = 1265,
    IDC_DOWNLOAD = 1264,
    IDC_FOLDER = 1270,
    IDC_TEMPLATE_PATH = 1271,
    IDC_BROWSE_FOLDER = 1003,
    IDC_BROWSE_TEMPLATE = 1004,
    IDC_TEMPLATE_LABEL = 1317,
    IDC_BATCH_TEXT = 1297,
    IDC_START_TEXT = 1298,
    IDC_PAINT_TYPE = 1299,
    IDC_PAINT_TYPE_LABEL = 1323,
    IDC_PROGRESS_BUTTON = 1268,
    IDC_DOWNLOAD_TIME_LABEL = 1168,
    IDC_DOWNLOAD_TIME = 1142,
    IDC_OPERATOR_LABEL = 1212,
    IDC_OPERATOR = 1211,
    IDC_FILE_NAME = 1071,
    IDC_FILE_NAME_LABEL = 1208,
    IDC_SKIP = 2,
    IDS_DOWNLOAD_INFORMATION = 1279,
};

// The batch id of a list row's "Batch #" text: "12", or "name (12)" where
// only what follows the last "(" counts; leading digits, 0 without any.
int32_t BatchIdFromColumnText(const QString& text);

// The stems of the files of a folder that hold a downloaded batch: a file
// "<stem>.qrv", or "<stem>__<suffix>.<ext>" saved with a name suffix.
std::vector<std::string> DownloadedStems(const std::string& folder);

class CDlgBatchSelect : public QDialog {
    Q_OBJECT
public:
    CDlgBatchSelect(const CLoggerSnapshot& logger, int userLevel, QWidget* parent = nullptr);

    // Rebuilds the list for a folder; batches already there are unchecked.
    void FillBatchList(const std::string& folder);
    const std::vector<int32_t>& ChosenIds() const { return m_ChosenIds; }
    const std::string& Folder() const { return m_strFolder; }
    CListCtrlEx* List() const { return m_pList; }
    qrv::ui::CPathStatic* TemplatePath() const { return m_pTemplate; }

    void accept() override;

private:
    void OnBrowseFolder();

    const CLoggerSnapshot& m_Logger;
    std::string m_strFolder;
    std::vector<int32_t> m_ChosenIds;
    CListCtrlEx* m_pList = nullptr;
    qrv::ui::CPathStatic* m_pFolder = nullptr;
    qrv::ui::CPathStatic* m_pTemplate = nullptr;
};

// "Details": operator, file-name suffix and the enabled custom fields.
class CSummaryPPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CSummaryPPage(QWidget* parent = nullptr);
    // Builds the custom-field rows anew and fills the controls.
    void LoadPage() override;
    void SavePage() override;

    std::string m_strOperator;
    std::string m_strFileName;
    std::array<std::string, 10> m_CustomTexts;
    std::array<CCustomField, CCustomField::kFieldCount> m_Fields;

private:
    QFormLayout* m_pForm = nullptr;
    CHistoryComboBox* m_pOperator = nullptr;
    QLineEdit* m_pFileName = nullptr;
    std::array<QComboBox*, 10> m_CustomCombos{};
};

// "Probe Names": one row per recorded probe.
class CProbeNamesSummary : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProbeNamesSummary(QWidget* parent = nullptr);
    // `fixedFirstTwo`: a dew-point logger, whose first two channels are air
    // temperature and humidity.
    void SetFixedFirstTwo(bool fixed) { m_bFixedFirstTwo = fixed; }
    void LoadPage() override;
    void SavePage() override;

    std::array<std::string, 12> m_ProbeNames;
    std::array<int32_t, 12> m_ProbeEnabled{};
    std::array<QLabel*, 12> m_Labels{};
    std::array<CHistoryComboBox*, 12> m_Combos{};

private:
    bool m_bFixedFirstTwo = false;
};

class CDownloadDataSheet : public CPropertySheet {
    Q_OBJECT
public:
    explicit CDownloadDataSheet(QWidget* parent = nullptr);
    CSummaryPPage* m_pDetails = nullptr;
    CProbeNamesSummary* m_pProbeNames = nullptr;
};

class CDlgDownloadLogger : public QDialog {
    Q_OBJECT
public:
    CDlgDownloadLogger(CLoggerThread& thread, const CLoggerSnapshot& logger, QWidget* parent = nullptr);

    // The dialog anew for the batch set by PrepareBatchDownload; accepted
    // when the batch was downloaded and saved.
    int exec() override;
    void reject() override;

    // Set by the caller.
    std::string m_strFolder;
    std::string m_strPaintType;
    std::string m_strTemplatePath;
    std::string m_strBatchText;
    std::string m_strStartText;
    int32_t m_nBatchId = 0;
    int32_t m_nReady = 0;

    // After a download that was saved.
    const std::string& SavedPath() const { return m_strSavedPath; }
    CDownloadDataSheet* Sheet() const { return m_pSheet; }
    CProgressButton* ProgressButton() const { return m_pProgress; }
    QPushButton* DownloadButton() const { return m_pDownload; }
    // Shown while the batch downloads, in place of Skip: stops the download.
    QPushButton* CancelButton() const { return m_pCancel; }
    bool IsDownloading() const { return m_bDownloading; }
    // How long a download may take to stop after Escape or closing before the
    // dialog closes without it (3 s in the program).
    void SetStopGrace(int milliseconds) { m_nStopGraceMs = milliseconds; }

private:
    void OnDownload();
    void Refresh();
    // Leaves a download that does not come back from the logger: its result
    // is ignored when it comes, and the dialog says what failed and closes.
    void GiveUpDownload();
    void ShowDownloading(bool downloading);

    CLoggerThread& m_Thread;
    const CLoggerSnapshot& m_Logger;
    std::string m_strSavedPath;
    bool m_bDownloading = false;
    int m_nRun = 0;  // counts downloads: a result of an earlier one is ignored
    int m_nStopGraceMs = 3000;
    std::shared_ptr<CProgressButtonSink> m_pRunProgress;
    CDownloadDataSheet* m_pSheet = nullptr;
    QLabel* m_pCaption = nullptr;
    QLabel* m_pBatch = nullptr;
    QLabel* m_pStart = nullptr;
    QLabel* m_pPaintTypeLabel = nullptr;
    QLabel* m_pPaintType = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    QLabel* m_pTime = nullptr;
    CProgressButton* m_pProgress = nullptr;
    QPushButton* m_pDownload = nullptr;
    QPushButton* m_pSkip = nullptr;
    QPushButton* m_pCancel = nullptr;
};

}  // namespace qrv::logger
