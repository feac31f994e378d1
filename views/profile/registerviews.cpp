#include "views/profile/registerviews.h"

#include "ui/controls/viewfactory.h"
#include "views/profile/profiledirectory.h"
#include "views/profile/profilesheet.h"

namespace qrv::views {

bool RegisterProfileViews()
{
    const bool a = RegisterView<CViewProfileDirectory>("CViewProfileDirectory");
    const bool b = RegisterView<CProfileDataView>("CProfileDataView");
    return a && b;
}

}  // namespace qrv::views
