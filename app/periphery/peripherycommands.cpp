// The application's side of the about box, the update check and the tip of
// the day: what they need of the program, handed in.
#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "app/periphery/aboutdlg.h"
#include "app/periphery/tipofthedaydlg.h"
#include "app/periphery/updatecheck.h"
#include "settings/settings.h"
#include "ui/common/help.h"

#include <cstdlib>

namespace {

// An environment variable, else a setting of the section "Update".
std::string UpdateSetting(const char* variable, const char* name)
{
    if (const char* value = std::getenv(variable); value && *value)
        return value;
    return qrv::ReadSettingString("Update", name);
}

}  // namespace

void CQRVApp::OnAppAbout()
{
    qrv::periphery::CAboutInfo info;
    info.titleWithLevel = QString::fromStdString(GetProductTitle(true));
    info.version = QString::fromStdString(GetVersionText(1));
    info.copyright = QString::fromStdString(GetCopyrightText(1));
    GetProgramFolder(info.programFolder);
    qrv::periphery::CAboutDlg about(std::move(info), m_pMainFrame);
    about.exec();
}

void CQRVApp::OnCheckForUpdates()
{
    qrv::periphery::UpdateCommandContext context;
    // The server and the certificates to trust can be set apart (a test
    // server, a company's own proxy certificate).
    context.queryAddress = UpdateSetting("QRV_UPDATE_URL", "Address");
    if (context.queryAddress.empty())
        context.queryAddress = GetProductString(1);
    context.productAddress = GetProductString(0);
    context.options.caFile = UpdateSetting("QRV_UPDATE_CA_FILE", "CA File");
    context.open = &qrv::CHelp::OpenWithDesktop;
    context.owner = m_pMainFrame;
    qrv::periphery::RunUpdateCheck(context);
}

void CQRVApp::OnHintsAndTips()
{
    std::string folder;
    GetProgramFolder(folder);
    qrv::periphery::CTipOfTheDayDlg tips(qrv::periphery::TipsFilePath(folder), m_pMainFrame);
    tips.exec();
}

void CQRVApp::OfferTipOfTheDay()
{
    std::string folder;
    GetProgramFolder(folder);
    qrv::periphery::CTipOfTheDayDlg tips(qrv::periphery::TipsFilePath(folder), m_pMainFrame);
}
