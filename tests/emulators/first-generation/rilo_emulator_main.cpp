// Runs an emulated first-generation logger and prints the path of its port,
// so the suite can be tried by hand: point QRV_SERIAL_COM<n> at the path.
//
//   rilo-emulator [--series N] [--echo] [line faults]
#include "tests/emulators/emulator_options.h"
#include "tests/emulators/first-generation/rilo_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <string>


// Parses the options, adds demo series to a model and serves it. A line-fault option with a bad
// value, an unknown option or a trailing --series without its number ends the run with exit code
// 2.
int main(int argc, char** argv)
{
    int series = 2;
    bool echo = false;
    qrv::emu::LineFaults faults;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string error;
        if (qrv::emu::ParseLineFaultOption(argc, argv, i, faults, error)) {
            if (!error.empty()) {
                std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
                return 2;
            }
        } else if (a == "--series" && i + 1 < argc) {
            series = std::atoi(argv[++i]);
        } else if (a == "--echo") {
            echo = true;
        } else {
            std::fprintf(stderr, "usage: %s [--series N (0..8)] [--echo] [line faults]\n%s", argv[0],
                         qrv::emu::kLineFaultUsage);
            return 2;
        }
    }
    qrv::emu::RiloModel model = qrv::emu::MakeRiloLogger();
    // The second bound keeps to the eight slots, so --series 20 adds eight; atoi turns text
    // without a leading number into 0, which adds none.
    for (int s = 0; s < series && s < 8; ++s) {
        qrv::emu::SeriesSpec run;
        run.slot = s;
        run.number = uint16_t(s + 1);
        // The day is BCD: slots 0 to 7 give 0x10 to 0x17, days 10 to 17, so no digit passes 9.
        run.date = {uint8_t(0x10 + s), 0x03, 0x24};
        run.description = "Demo run " + std::to_string(s + 1);
        // Six values a row match the default sensorBits 0x3F; the largest, 300 + 59 * 40 + 35 =
        // 2695, fits in 12 bits.
        for (int row = 0; row < 60; ++row)
            for (int p = 0; p < 6; ++p)
                run.values.push_back(uint16_t(300 + row * 40 + p * 7));
        run.maxima = {2700, 2707, 2714, 2721, 2728, 2735};
        qrv::emu::AddSeries(model, run);
    }

    qrv::emu::RiloEmulator emulator(model);
    emulator.SetEcho(echo);
    emulator.SetLineFaults(faults);
    return qrv::emu::ServeUntilStopped(emulator);
}
