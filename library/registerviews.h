// Registers the views of the library modes with the view factory under
// their class names.
#pragma once

namespace qrv::library {
void RegisterLibraryViews();
}
