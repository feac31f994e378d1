// The application object of automation over the running program: documents
// open through the program's own road, graphs and results come from the
// main window's profile graph view.
#pragma once

#include "app/automation/automation.h"

class CQRVApp;
class CViewGraphContainer;

namespace qrv::automation {

class CApplicationObject : public IApplication {
public:
    explicit CApplicationObject(CQRVApp& app) : m_App(app) {}

    std::string strGetSoftwareVersion() override;
    bool bOpenDocument(const std::string& file) override;
    QByteArray hGetGraphImage(int32_t graphType, int32_t width, int32_t height) override;
    std::string strGetCopyrightText() override;
    void PrintCurrentDocument(int32_t style) override;
    std::vector<std::vector<std::string>> varProfileResults(int32_t set) override;
    std::vector<std::pair<std::string, std::string>> arrGetProfileSupportingInformation() override;
    void SetGraphType(int32_t graphType) override;
    Status SaveGraphAsImage(int32_t graphType, int32_t imageType, const std::string& file) override;
    Status function1(int32_t item) override;
    std::shared_ptr<IPyroxLogger> PyroxLogger(const std::string& client) override;

    // The main window's profile graph view: the active view when it is
    // one, else the one the profiles mode shows; null in the library modes.
    CViewGraphContainer* GraphView() const;

    // Largest picture side and area the graph pictures are drawn at.
    static constexpr int kMaxPictureSide = 16384;
    static constexpr int64_t kMaxPicturePixels = int64_t(64) << 20;

private:
    CQRVApp& m_App;
};

// A results cell as automation gives it: the part after its last "@" when
// that "@" is not the first character (the colour marker goes).
std::string AutomationCellText(const std::string& cell);

}  // namespace qrv::automation
