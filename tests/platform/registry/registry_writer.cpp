// Writes <count> values "w<id>_<i>" = i into the settings file <file>, one
// change at a time, as a separate program would. Exits non-zero on the first
// change that fails, with the store's reason on stderr.
//
// With REGISTRY_WRITER_ANSWERS set it answers the question about a lock it
// cannot have, in turn by its letters ("r" retry, "n" save nothing; "n" once
// they run out), printing each question's reason on stdout as "asked: ...";
// REGISTRY_WRITER_WAIT_MS sets the lock wait, and REGISTRY_WRITER_GO_ON makes
// it go on after a failed change and exit with the number of failed changes.
#include "platform/registry/registry.h"
#include "platform/registry/settingslock.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer FILE ID COUNT\n");
        return 2;
    }
    if (const char* wait = std::getenv("REGISTRY_WRITER_WAIT_MS"))
        qrv::registry::SetSettingsLockWait(std::chrono::milliseconds(std::atoi(wait)));
    if (const char* answers = std::getenv("REGISTRY_WRITER_ANSWERS")) {
        static std::string left = answers;
        qrv::registry::SetLockedSettingsQuestion([](const std::string& reason) {
            std::printf("asked: %s\n", reason.c_str());
            std::fflush(stdout);
            const bool retry = !left.empty() && left.front() == 'r';
            if (!left.empty())
                left.erase(0, 1);
            return retry;
        });
    }
    const bool goOn = std::getenv("REGISTRY_WRITER_GO_ON") != nullptr;
    qrv::registry::Store store(argv[1], true);
    const std::string id = argv[2];
    const int count = std::atoi(argv[3]);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        if (!store.setValue("HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\General", "w" + id + "_" + std::to_string(i),
                            qrv::registry::Value::ofDword(uint32_t(i)))) {
            std::fprintf(stderr, "%s\n", store.lastError().c_str());
            if (!goOn)
                return 1;
            ++failed;
        }
    }
    return failed;
}
