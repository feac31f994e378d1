// Runs an emulated second-generation logger and prints the path of its port,
// so the suite can be tried by hand: point QRV_SERIAL_COM<n> at the path.
//
//   pyrox2-emulator [--firmware MAJOR.MINOR] [--probes 6|12] [--echo]
#include "tests/emulators/pyrox2_emulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>
#include <signal.h>

int main(int argc, char** argv)
{
    int major = 5, minor = 7, probes = 12;
    bool echo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--firmware" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d.%d", &major, &minor) < 1) {
                std::fprintf(stderr, "bad firmware version: %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--probes" && i + 1 < argc) {
            probes = std::atoi(argv[++i]);
        } else if (a == "--echo") {
            echo = true;
        } else {
            std::fprintf(stderr, "usage: %s [--firmware MAJOR.MINOR] [--probes 6|12] [--echo]\n", argv[0]);
            return 2;
        }
    }
    qrv::emu::Pyrox2Model model = qrv::emu::MakePyrox2(major, minor, probes);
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

    // The signals that end the program are taken by sigwait below; blocked
    // before the emulator's thread starts, so that thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    qrv::emu::Pyrox2Emulator emulator(model);
    emulator.SetEcho(echo);
    if (!emulator.Start()) {
        std::perror("cannot create a pseudo-terminal");
        return 1;
    }
    std::printf("%s\n", emulator.Path().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    emulator.Stop();
    return 0;
}
