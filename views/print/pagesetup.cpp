/*
 * One application-wide printer is kept here, and the page and print set-up dialogs work directly
 * on it. ApplicationPrinter creates it on the first call, and the query registered by
 * InstallApplicationPrinter returns the same object. Margins are stored in 1/1440 inch and pass
 * through the conversion functions on their way to and from the dialog, with rounding to tens in
 * both directions. DoPageSetup lends the printer the stored margins while its dialog is open and
 * then puts the printer's own border back.
 */
#include "views/print/pagesetup.h"

#include "settings/printsettings.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"

#include <QLocale>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <memory>

namespace qrv::print {

bool LocaleIsMetric() { return QLocale().measurementSystem() == QLocale::MetricSystem; }

int GetRulerUnits() { return ReadSettingInt("Ruler", "Units", LocaleIsMetric() ? 1 : 0); }

int RoundToTen(int n)
{
    // The sign is taken off first because integer division cuts toward zero. So 14 gives 10, 15
    // gives 20 and -15 gives -20.
    const int sign = n < 0 ? -1 : 1;
    return sign * ((std::abs(n) + 5) / 10 * 10);
}

namespace {
int roundedDivision(int64_t a, int64_t b)
{
    // Rounds to the nearest integer, halves away from zero; b must be positive. For 7 / 2 this is
    // (14 + 2) / 4 = 4.
    const int64_t q = (std::llabs(a) * 2 + b) / (2 * b);
    return int(a < 0 ? -q : q);
}
}  // namespace

int MarginToDialogUnits(int twips, bool metric)
{
    // Rounded twice, first to a unit and then to tens: 360 twips are 635 in metric units and come
    // out as 640, in inches as 250.
    return RoundToTen(roundedDivision(int64_t(twips) * (metric ? 2540 : 1000), 1440));
}

int DialogUnitsToMargin(int units, bool metric)
{
    // The division truncates: 640 metric units give 362 twips, which MarginToDialogUnits turns
    // into 640 again.
    return int(int64_t(RoundToTen(units)) * 1440 / (metric ? 2540 : 1000));
}

namespace {
std::unique_ptr<QPrinter>& printerSlot()
{
    // The slot owns the printer until the program ends. Callers of ApplicationPrinter get a plain
    // pointer and must not delete it.
    static std::unique_ptr<QPrinter> printer;
    return printer;
}
}  // namespace

void MakePdfPrinter(QPrinter& printer)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    // Only the U.S. imperial system selects Letter; the British one gets A4 like the metric
    // locales.
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    // A quarter inch the program treats as a printer's border.
    printer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter));
}

bool PrintsToPdf(const QPrinter& printer) { return printer.outputFormat() == QPrinter::PdfFormat; }

QPrinter* ApplicationPrinter()
{
    std::unique_ptr<QPrinter>& slot = printerSlot();
    if (!slot) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull()) {
            slot = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        } else {
            slot = std::make_unique<QPrinter>(QPrinter::HighResolution);
            MakePdfPrinter(*slot);
        }
    }
    return slot.get();
}

void InstallApplicationPrinter()
{
    SetCurrentPrinterQuery([](bool) { return ApplicationPrinter(); });
}

bool DoPageSetup(const char* viewClass, QWidget* parent)
{
    QPrinter* printer = ApplicationPrinter();
    if (!printer)
        return false;
    LoadPageSetup(viewClass);
    const bool metric = GetRulerUnits() == 1;
    const Rect stored = LoadPrintMargins(viewClass);
    const QPageLayout device = printer->pageLayout();
    // The dialog edits the stored margins; the printer keeps its own border.
    const auto toMm = [metric](int twips) {
        // The dialog works in millimetres: 360 twips become 640 units and 6.4 mm in metric, or 250
        // units and 6.35 mm in inches.
        const int units = MarginToDialogUnits(twips, metric);
        return metric ? units / 100.0 : units / 1000.0 * 25.4;
    };
    QPageLayout shown = device;
    // A page layout refuses margins below its minimum, so the minimum is lowered to zero on this
    // copy first. Otherwise stored margins narrower than the printer's border would not be shown.
    shown.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    shown.setUnits(QPageLayout::Millimeter);
    shown.setMargins(QMarginsF(toMm(stored.left), toMm(stored.top), toMm(stored.right), toMm(stored.bottom)));
    printer->setPageLayout(shown);
    QPageSetupDialog dialog(printer, parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    const QPageLayout chosen = printer->pageLayout();
    if (ok) {
        const QMarginsF m = chosen.margins(QPageLayout::Millimeter);
        const auto fromMm = [metric](double mm) {
            // Rounding instead of truncating keeps a value such as 6.4 mm at 640 units even if the
            // floating-point product falls just below it.
            const int units = int(std::lround(metric ? mm * 100.0 : mm / 25.4 * 1000.0));
            return DialogUnitsToMargin(units, metric);
        };
        SavePrintMargins(Rect{fromMm(m.left()), fromMm(m.top()), fromMm(m.right()), fromMm(m.bottom())}, viewClass);
    }
    // Paper and orientation as chosen, the printer's border as it was.
    QPageLayout restored = ok ? chosen : device;
    // The order matters: device.margins() is in the device's units, and the minimum has to be back
    // before the margins are checked against it. After Cancel, restored is simply the layout from
    // before the dialog.
    restored.setUnits(device.units());
    restored.setMinimumMargins(device.minimumMargins());
    restored.setMargins(device.margins());
    printer->setPageLayout(restored);
    if (ok)
        SavePageSetup(viewClass);
    return ok;
}

bool DoPrintSetup(const char* viewClass, QWidget* parent)
{
    QPrinter* printer = ApplicationPrinter();
    if (!printer)
        return false;
    QPrintDialog dialog(printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Without a view class the printer choice still counts as accepted, but nothing is stored and
    // no message appears.
    if (viewClass) {
        SavePageSetup(viewClass);
        QMessageBox::information(parent, QString(),
                                 qrv::ui::ResourceText(1108, "Please enter \"Margins\" via the print preview rulers."));
    }
    return true;
}

}  // namespace qrv::print
