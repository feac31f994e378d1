// Printing a graph view's report from the program's commands: the print
// dialog (with the report format group) or straight to the program's printer,
// with progress, and the print preview over the view's report.
#pragma once

#include <string>

class CViewGraphContainer;
class QWidget;

namespace qrv::print {

class CQRVPreviewView;

enum class PrintResult { Printed, Cancelled, Failed };

// File > Print: the print dialog on the program's printer (the file name of a
// PDF printer included), then the job with a progress dialog.
PrintResult PrintReportInteractive(CViewGraphContainer& view, QWidget* parent, std::string& error);
// Straight to the program's printer. A PDF printer writes `pdfPath`, or
// beside the document (its name with ".pdf") when that is empty; `written`
// gets the file.
PrintResult PrintReportDirect(CViewGraphContainer& view, const std::string& pdfPath, std::string& written,
                              std::string& error);

// The preview of the view's report; the caller places and shows it.
CQRVPreviewView* MakeReportPreview(CViewGraphContainer& view, QWidget* parent);

// The report-kind menu below a widget; the choice goes to the view.
void ShowReportKindMenu(CViewGraphContainer& view, QWidget* anchor);

}  // namespace qrv::print
