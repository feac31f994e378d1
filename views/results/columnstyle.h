// The display fields of a result column record (cell colours, graph mark-up
// and its pen) under the names the views use; the layout is kept with the
// record in data/ so that the graphs read the same fields.
#pragma once

#include "data/resultcolumnstyle.h"

namespace qrv::views {

using qrv::ColumnColour;
using qrv::kColumnBackground;
using qrv::kColumnText;
using qrv::kColumnMarkup;
using qrv::ColumnColourSetting;
using qrv::GetColumnColourWord;
using qrv::SetColumnColourWord;
using qrv::GetAutomaticMarkup;
using qrv::SetAutomaticMarkup;
using qrv::GetLabelMarkups;
using qrv::SetLabelMarkups;
using qrv::GetMarkupPenStyle;
using qrv::SetMarkupPenStyle;

}  // namespace qrv::views
