/*
 * Serves the views from one shared set of application callbacks: every query here calls its
 * callback if one is set and otherwise gives a fixed answer, so callers need no check of their
 * own.
 */
#include "views/results/viewservices.h"

namespace qrv::views {

ViewServices& Services()
{
    static ViewServices services;
    return services;
}

int GetUserLevel() { return Services().userLevel ? Services().userLevel() : 2; }

int GetDefaultTemperatureUnit()
{
    return Services().defaultTemperatureUnit ? Services().defaultTemperatureUnit() : 0;
}

std::vector<CustomFieldInfo> GetCustomFields()
{
    return Services().customFields ? Services().customFields() : std::vector<CustomFieldInfo>{};
}

void ShowHelpTopic(int context)
{
    if (Services().showHelpTopic)
        Services().showHelpTopic(context);
}

}  // namespace qrv::views
