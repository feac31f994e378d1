/*
 * Ties the view classes of the library modes to string names in the view factory.
 */
#include "library/registerviews.h"

#include "library/dirtree.h"
#include "library/ovensetupview.h"
#include "library/oventree.h"
#include "library/ovenview.h"
#include "library/probesetup.h"
#include "library/productcharts.h"
#include "library/productsetup.h"
#include "library/toleranceband.h"
#include "ui/controls/viewfactory.h"

namespace qrv::library {

// Has to run before a view is requested by one of these names. The string is separate from the
// template argument, so renaming a class does not rename its entry, and the compiler cannot notice
// when the two differ.
void RegisterLibraryViews()
{
    RegisterView<CViewDirectoryTree>("CViewDirectoryTree");
    RegisterView<CViewOvenTree>("CViewOvenTree");
    RegisterView<CViewOvenSetupTree>("CViewOvenSetupTree");
    RegisterView<COvenView>("COvenView");
    RegisterView<CViewOvenSetup>("CViewOvenSetup");
    RegisterView<CViewProbesDir>("CViewProbesDir");
    RegisterView<CViewProbeSetup>("CViewProbeSetup");
    RegisterView<CViewProductsDirectory>("CViewProductsDirectory");
    RegisterView<CViewProductSetup>("CViewProductSetup");
    RegisterView<CViewProductCharts>("CViewProductCharts");
    RegisterView<CViewToleranceBandsDir>("CViewToleranceBandsDir");
    RegisterView<CViewToleranceBandSetup>("CViewToleranceBandSetup");
    RegisterView<CViewTarvelCurvesDir>("CViewTarvelCurvesDir");
    RegisterView<CViewTarvelCurveSetup>("CViewTarvelCurveSetup");
}

}  // namespace qrv::library
