// ThumbPane: the thumbnailer of profile files, run by file managers as
//     ThumbPane -s SIZE INPUT OUTPUT.png
// It writes the profile's stored graph preview and exits 0, or exits
// non-zero without writing anything: 1 bad arguments, 2 the reader cannot
// be created, 3 the file is no profile, 4 it holds no preview, 5 the PNG
// cannot be written. It never shows a window.
#include "shell/thumbnail/thumbnail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    int size = 128;
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long s = std::strtol(argv[++i], &end, 10);
            if (!end || *end || s <= 0 || s > 4096) {
                std::fprintf(stderr, "ThumbPane: bad size '%s'\n", argv[i]);
                return 1;
            }
            size = int(s);
        } else if (input.empty()) {
            input = argv[i];
        } else if (output.empty()) {
            output = argv[i];
        } else {
            input.clear();
            break;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: ThumbPane [-s SIZE] INPUT OUTPUT.png\n");
        return 1;
    }
    // A damaged file can cost memory, never the machine's.
    const rlim_t cap = rlim_t(2) << 30;
    rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
    switch (qrv::shell::MakeThumbnail(input, size, output)) {
    case qrv::shell::ThumbnailResult::Written: return 0;
    case qrv::shell::ThumbnailResult::NoReader: std::fprintf(stderr, "ThumbPane: the profile reader is missing\n"); return 2;
    case qrv::shell::ThumbnailResult::Unreadable: std::fprintf(stderr, "ThumbPane: %s is no profile\n", input.c_str()); return 3;
    case qrv::shell::ThumbnailResult::NoPreview: std::fprintf(stderr, "ThumbPane: %s holds no preview\n", input.c_str()); return 4;
    case qrv::shell::ThumbnailResult::WriteFailed: std::fprintf(stderr, "ThumbPane: cannot write %s\n", output.c_str()); return 5;
    }
    return 5;
}
