// Registers the profiles mode's views with the view factory under their
// class names: "CViewProfileDirectory" and "CProfileDataView".
#pragma once

namespace qrv::views {
bool RegisterProfileViews();
}
