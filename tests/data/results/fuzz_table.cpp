// Every cell of the results table of a profile made from the input against
// the plain reference, as the table test does with seeded choices: tables
// made, made again on the unchanged profile and after changes. A
// disagreement traps (and is printed first).
#include "tests/data/results/tablecase.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {
// The folder of the oven set-up, removed when the run ends.
struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qrv_fuzz_table." + std::to_string(::getpid()));
    Folder()
    {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
const std::filesystem::path& folder()
{
    static const Folder made;
    return made.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string failed = tablecase::check(data, size, folder());
    if (!failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        __builtin_trap();
    }
    return 0;
}
