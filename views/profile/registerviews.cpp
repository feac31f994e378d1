#include "views/profile/registerviews.h"

#include "ui/controls/viewfactory.h"
#include "views/profile/collectiondetails.h"
#include "views/profile/profiledirectory.h"
#include "views/profile/profilesheet.h"

namespace qrv::views {

bool RegisterProfileViews()
{
    const bool a = RegisterView<CViewProfileDirectory>("CViewProfileDirectory");
    const bool b = RegisterView<CProfileDataView>("CProfileDataView");
    // The document's profile commands open the dialogs of these views,
    // unless the program installed a user interface of its own.
    static CProfileCommandUi commands;
    if (!CSrcDoc::GetProfileCommandUi())
        CSrcDoc::SetProfileCommandUi(&commands);
    return a && b;
}

}  // namespace qrv::views
