#include "app/programservices.h"

#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "script/scripthost.h"
#include "script/scriptingobject.h"
#include "ui/controls/customfield.h"
#include "views/print/reportprinter.h"
#include "views/results/viewservices.h"

#include <array>
#include <memory>

namespace {

// The scripting object's PrintDocument: the main window routes the command to
// its active view.
class CAppScriptCommands : public qrv::script::IScriptCommands {
public:
    explicit CAppScriptCommands(CQRVApp& app) : m_app(app) {}
    bool SendMainWindowCommand(int command) override
    {
        CMainFrame* frame = m_app.GetMainFrame();
        if (!frame)
            return false;
        frame->ExecuteCommand(command);
        return true;
    }

private:
    CQRVApp& m_app;
};

struct ProgramServices {
    std::unique_ptr<CAppScriptCommands> commands;
    std::array<CCustomField, CCustomField::kFieldCount> fields;
};
std::unique_ptr<ProgramServices>& services()
{
    static std::unique_ptr<ProgramServices> s;
    return s;
}

}  // namespace

void ReloadCustomFields()
{
    if (services())
        services()->fields = LoadCustomFields();
}

void InstallProgramServices(CQRVApp& app)
{
    services() = std::make_unique<ProgramServices>();
    ReloadCustomFields();

    // Template scripts: script 0 runs when a profile is read and after live
    // readings were appended; the script editor runs the text it holds.
    qrv::script::InstallTemplateScriptHost();
    services()->commands = std::make_unique<CAppScriptCommands>(app);
    qrv::script::SetScriptCommands(services()->commands.get());

    // The custom fields as the options hold them, their default texts
    // expanded when asked for.
    qrv::views::Services().customFields = [] {
        std::vector<qrv::views::CustomFieldInfo> fields;
        if (!services())
            return fields;
        for (CCustomField& field : services()->fields)
            fields.push_back({field.m_strLabel, field.m_bEnabled != 0, field.m_bReadOnly != 0, field.GetExpandedText()});
        return fields;
    };
}

void RemoveProgramServices()
{
    if (!services())
        return;
    qrv::views::Services().customFields = nullptr;
    qrv::print::Shell() = {};  // its members reach the application object
    qrv::script::SetScriptCommands(nullptr);
    qrv::SetProfileScriptHost(nullptr);
    services().reset();
}
