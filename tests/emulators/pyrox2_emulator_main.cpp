// Runs an emulated second-generation logger and prints the path of its port,
// so the suite can be tried by hand: point QRV_SERIAL_COM<n> at the path.
#include "tests/emulators/emulator_options.h"
#include "tests/emulators/pyrox2_emulator.h"

#include <cstdio>
#include <string>

namespace {

const char* const kUsage =
    "usage: %s [options]\n"
    "Emulates a second-generation logger on a pseudo-terminal and prints the\n"
    "terminal's path; runs until interrupted.\n"
    "  --firmware MAJOR.MINOR  firmware version (default 5.7)\n"
    "  --probes 6|12           one probe pack or two (default 12)\n"
    "  --baud RATE             pace the replies to this line rate (default: no pacing)\n"
    "  --echo                  print every frame received\n"
    "  --help                  show this text\n"
    "Faults of the line:\n";

}  // namespace

int main(int argc, char** argv)
{
    int major = 5, minor = 7;
    long probes = 12, baud = 0;
    bool echo = false;
    qrv::emu::LineFaults faults;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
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
            if (!qrv::emu::ParseVersion(argv[++i], major, minor))
                return qrv::emu::RefuseOption(argv[0], kUsage, std::string("bad firmware version: ") + argv[i]);
        } else if (a == "--probes" && hasValue) {
            if (!qrv::emu::ParseNumber(argv[++i], 6, 12, probes) || (probes != 6 && probes != 12))
                return qrv::emu::RefuseOption(argv[0], kUsage, std::string("probes must be 6 or 12: ") + argv[i]);
        } else if (a == "--baud" && hasValue) {
            if (!qrv::emu::ParseNumber(argv[++i], 300, 4000000, baud))
                return qrv::emu::RefuseOption(argv[0], kUsage, std::string("bad baud rate: ") + argv[i]);
        } else if (a == "--echo") {
            echo = true;
        } else {
            return qrv::emu::RefuseOption(argv[0], kUsage, "unknown option or missing value: " + a);
        }
    }
    qrv::emu::Pyrox2Model model = qrv::emu::MakePyrox2(major, minor, int(probes));
    qrv::emu::SetCalibration(model, 0, {});
    if (probes != 6)
        qrv::emu::SetCalibration(model, 1, {});
    qrv::emu::SetPaintTypes(model, {{"Powder 180", {180, 0, 0, 0}, {600, 0, 0, 0}, 1}});
    qrv::emu::BatchSpec batch;
    batch.description = "Demo run";
    for (int row = 0; row < 50; ++row)
        for (int p = 0; p < 6; ++p)
            batch.samples.push_back(int16_t(200 + row * 30 + p * 5));
    qrv::emu::AddBatch(model, batch);

    qrv::emu::Pyrox2Emulator emulator(model);
    emulator.SetEcho(echo);
    emulator.SetBaudRate(uint32_t(baud));
    emulator.SetLineFaults(faults);
    return qrv::emu::ServeUntilStopped(emulator);
}
