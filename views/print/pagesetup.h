// The program's printer and its two set-up commands: the print set-up (printer,
// paper, orientation) and the page set-up (margins, kept per view class and,
// when "View"/"Margins" is set, per printer, in 1/1440 inch). With no printer
// installed the program prints into PDF files, on A4 or Letter by locale.
#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace qrv::print {

// "Ruler"/"Units": 1 centimetres where the locale measures in metric, else 0 inches.
int GetRulerUnits();
bool LocaleIsMetric();

// A margin in 1/1440 inch as the page set-up shows it: hundredths of a
// millimetre (metric) or thousandths of an inch, rounded to tens.
int MarginToDialogUnits(int twips, bool metric);
int DialogUnitsToMargin(int units, bool metric);
// n rounded to the nearest multiple of 10, halves away from zero.
int RoundToTen(int n);

// The program's printer: the system's default printer, or a PDF printer when
// none is installed. Made on first use; replaced by the set-up commands.
QPrinter* ApplicationPrinter();
// Installs the printer query the settings helpers use.
void InstallApplicationPrinter();
// True when the program's printer writes PDF files.
bool PrintsToPdf(const QPrinter& printer);
// A PDF printer of the locale's paper (A4, or Letter where the locale is the U.S. one).
void MakePdfPrinter(QPrinter& printer);

// The page set-up dialog for a view class's margins; true on OK.
bool DoPageSetup(const char* viewClass, QWidget* parent);
// The print set-up: the printer dialog; on OK the page set-up of that printer
// is stored for the view class and the user is told where margins are set.
bool DoPrintSetup(const char* viewClass, QWidget* parent);

}  // namespace qrv::print
