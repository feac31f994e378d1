#include "identity/programfolder.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace qrv {

std::string ProgramFolder()
{
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0 || size_t(n) >= buf.size() - 1)
        return {};
    std::string path(buf.data(), size_t(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ModulePathIn(const std::string& folder, const std::string& fileName)
{
    if (folder.empty())
        return {};
    if (folder.back() == '/')
        return folder + fileName;
    return folder + "/" + fileName;
}

}  // namespace qrv
