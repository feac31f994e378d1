// For fuzz targets that hand their input to code reading a file: message
// boxes are answered silently, and the input is written to a file in a
// private scratch folder made once per process.
#pragma once

#include "data/uiservices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzfile {

struct SilentUi : qrv::UiServices {
    int MessageBox(const std::string&, const std::string&, unsigned) override { return qrv::IDOK; }
};

// Installs the silent user interface (once) and returns the path of `name`
// in the scratch folder.
inline std::string scratch(const std::string& name)
{
    static SilentUi silent;
    // The folder, removed with what it holds when the process ends.
    struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ec;
            if (path != "/tmp")
                std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder base = [] {
        qrv::SetUiServices(&silent);
        // Memory-backed where the system has it: the targets save and read
        // files on every input.
        char shm[] = "/dev/shm/qrvfuzz.XXXXXX";
        if (const char* d = ::mkdtemp(shm))
            return Folder{d};
        char pattern[] = "/tmp/qrvfuzz.XXXXXX";
        const char* d = ::mkdtemp(pattern);
        return Folder{d ? d : "/tmp"};
    }();
    return base.path + "/" + name;
}

// Writes the input to scratch file `name` and returns its path.
inline std::string writeInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = scratch(name);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace fuzzfile
