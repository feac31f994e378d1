// Print appearance, section "Settings" of the program's settings: what the
// graphs read when they draw into a printer's device context.
#pragma once

namespace qrv::graph {

int ReadPrintInColor();           // "In Color", default 1
int ReadPrintLineThickness();     // "Line Thickness", default 1
int ReadPrintSolidLines();        // "Solid Lines", default 1
int ReadPrintKeyPosition();       // "KeyPosition", default 1: 0-3 a corner, 4 none
int ReadPrintIncludeEvents();     // "IncludeEventsInPrintedReport", default 1

}  // namespace qrv::graph
