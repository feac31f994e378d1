// What the profile views ask of the application: the user level, the
// program's default temperature unit and the custom fields loaded at start.
// The application sets the sources when it starts; tools and tests may set
// their own. Without a source: level Professional, degrees Celsius, no
// custom fields.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CProfileDocument;

namespace qrv::views {

struct CustomFieldInfo {
    std::string name;
    bool enabled = false;
    bool readOnly = false;
    std::string defaultText;  // the field's template, expanded
};

struct ViewServices {
    std::function<int()> userLevel;                // 0 Basic, 1 Advanced, 2 Professional
    std::function<int()> defaultTemperatureUnit;   // 0 Celsius, 1 Fahrenheit
    std::function<std::vector<CustomFieldInfo>()> customFields;
    std::function<void(int)> showHelpTopic;        // a help context id; 0 the contents
    // The sample where the oven run starts (the oven-start page's
    // auto-detection); without it the page detects with FindRunStart.
    std::function<int32_t(CProfileDocument&)> findRunStart;
    // Whether the main frame offers a mode command (32828 Ovens, 32830 Probe
    // Layout, 32831 Paint-Types); without it every mode is offered.
    std::function<bool(int)> modeCommandAvailable;
};

// The sources in force; replace members to change them.
ViewServices& Services();

int GetUserLevel();
int GetDefaultTemperatureUnit();
std::vector<CustomFieldInfo> GetCustomFields();
void ShowHelpTopic(int context);

}  // namespace qrv::views
