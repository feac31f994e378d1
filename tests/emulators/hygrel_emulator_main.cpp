// Runs an emulated dew-point logger and prints the path of its port, so the
// suite can be tried by hand: point QRV_SERIAL_COM<n> at the path.
#include "tests/emulators/emulator_options.h"
#include "tests/emulators/hygrel_emulator.h"

#include <cstdio>
#include <string>

namespace {

// Used as a printf format with the program name as its one argument, so a literal percent sign
// added here must be doubled.
const char* const kUsage =
    "usage: %s [options]\n"
    "Emulates a dew-point logger on a pseudo-terminal and prints the\n"
    "terminal's path; runs until interrupted.\n"
    "  --firmware MAJOR.MINOR  firmware version (default 2.3)\n"
    "  --fahrenheit            the logger works in degrees Fahrenheit\n"
    "  --baud RATE             pace the replies to this line rate (default: no pacing)\n"
    "  --echo                  print every frame received\n"
    "  --help                  show this text\n"
    "Faults of the line:\n";

}  // namespace

// Options change the model or the line settings as they are read; the demo calibration and batch
// are added after them. --help leaves at once with code 0, without looking at later arguments.
int main(int argc, char** argv)
{
    qrv::emu::HygrelModel model = qrv::emu::MakeHygrel();
    long baud = 0;
    bool echo = false;
    qrv::emu::LineFaults faults;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last fails its test and falls through to the
        // final branch, hence that message's "missing value".
        const bool hasValue = i + 1 < argc;
        std::string error;
        if (a == "--help" || a == "-h") {
            std::printf(kUsage, argv[0]);
            std::printf("%s", qrv::emu::kLineFaultUsage);
            return 0;
        } else if (qrv::emu::ParseLineFaultOption(argc, argv, i, faults, error)) {
            if (!error.empty())
                return qrv::emu::RefuseOption(argv[0], kUsage, error);
        } else if (a == "--firmware" && hasValue) {
            if (!qrv::emu::ParseVersion(argv[++i], model.firmwareMajor, model.firmwareMinor))
                return qrv::emu::RefuseOption(argv[0], kUsage, std::string("bad firmware version: ") + argv[i]);
        } else if (a == "--fahrenheit") {
            // Changes only the unit flag; the stored values and limits keep their numbers, so 215
            // now reads as 21.5 °F.
            model.units = 1;
        } else if (a == "--baud" && hasValue) {
            // Without this option baud stays 0, which stands for no pacing and lies outside the
            // range accepted here.
            if (!qrv::emu::ParseNumber(argv[++i], 300, 4000000, baud))
                return qrv::emu::RefuseOption(argv[0], kUsage, std::string("bad baud rate: ") + argv[i]);
        } else if (a == "--echo") {
            echo = true;
        } else {
            return qrv::emu::RefuseOption(argv[0], kUsage, "unknown option or missing value: " + a);
        }
    }
    qrv::emu::SetHygrelCalibration(model, {});
    qrv::emu::HygrelBatchSpec batch;
    for (int row = 0; row < 60; ++row)
        batch.rows.push_back({int16_t(200 + row), int16_t(450 - row), int16_t(300 + 5 * row), int16_t(280 + 5 * row)});
    batch.airLower = -25;
    batch.airUpper = 350;
    batch.airEnabled = 1;
    batch.events.push_back(qrv::emu::HygrelEventRecord({2025, 6, 2, 8, 1, 30}, {2025, 6, 2, 8, 2, 0}, 10));
    qrv::emu::AddHygrelBatch(model, batch);

    // The constructor takes the model by value, so every change to it has to come before this
    // line.
    qrv::emu::HygrelEmulator emulator(model);
    emulator.SetEcho(echo);
    emulator.SetBaudRate(uint32_t(baud));
    emulator.SetLineFaults(faults);
    return qrv::emu::ServeUntilStopped(emulator);
}
