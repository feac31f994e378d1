#include "library/registerviews.h"

#include "library/dirtree.h"
#include "library/ovensetupview.h"
#include "library/oventree.h"
#include "library/ovenview.h"
#include "library/probesetup.h"
#include "ui/controls/viewfactory.h"

namespace qrv::library {

void RegisterLibraryViews()
{
    RegisterView<CViewDirectoryTree>("CViewDirectoryTree");
    RegisterView<CViewOvenTree>("CViewOvenTree");
    RegisterView<CViewOvenSetupTree>("CViewOvenSetupTree");
    RegisterView<COvenView>("COvenView");
    RegisterView<CViewOvenSetup>("CViewOvenSetup");
    RegisterView<CViewProbesDir>("CViewProbesDir");
    RegisterView<CViewProbeSetup>("CViewProbeSetup");
}

}  // namespace qrv::library
