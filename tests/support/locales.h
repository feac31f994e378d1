// Real user locales for tests: compiles a locale from the system's locale
// sources into a private folder once per test program and points LOCPATH at
// it, so formatting can be checked under, say, German conventions without
// installing anything system-wide.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testlocales {

// Makes `name` (e.g. "de_DE") available as "<name>.UTF-8"; false when the
// locale sources or localedef are missing.
inline bool ensure(const std::string& name)
{
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qrvlocales.XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : "/tmp");
    }();
    const auto target = dir / (name + ".UTF-8");
    if (!std::filesystem::exists(target)) {
        const std::string cmd = "localedef -i " + name + " -f UTF-8 '" + target.string() + "' >/dev/null 2>&1";
        std::system(cmd.c_str());
        if (!std::filesystem::exists(target))
            return false;
    }
    ::setenv("LOCPATH", dir.c_str(), 1);
    return true;
}

// Sets the user's locale for the environment-reading code under test.
inline void use(const std::string& localeName)
{
    ::setenv("LC_ALL", localeName.c_str(), 1);
}

inline void reset() { ::unsetenv("LC_ALL"); }

}  // namespace testlocales
