// The system colours of the desktop for the settings: the colour ids that
// follow the desktop (script background, text and margin) take them from the
// application's palette, read each time a colour is asked for.
#pragma once

namespace qrv {

void UseDesktopColours();

}  // namespace qrv
