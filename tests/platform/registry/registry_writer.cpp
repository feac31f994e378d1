// Writes <count> values "w<id>_<i>" = i into the settings file <file>, one
// change at a time, as a separate program would. Exits non-zero on the first
// change that fails, with the store's reason on stderr.
#include "platform/registry/registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer FILE ID COUNT\n");
        return 2;
    }
    qrv::registry::Store store(argv[1], true);
    const std::string id = argv[2];
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        if (!store.setValue("HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\General", "w" + id + "_" + std::to_string(i),
                            qrv::registry::Value::ofDword(uint32_t(i)))) {
            std::fprintf(stderr, "%s\n", store.lastError().c_str());
            return 1;
        }
    }
    return 0;
}
