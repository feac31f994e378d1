// Registers the profiles mode's views with the view factory under their
// class names: "CViewProfileDirectory" and "CProfileDataView"; and, when the
// program has none, the profile commands' user interface of these views.
#pragma once

namespace qrv::views {
bool RegisterProfileViews();
}
