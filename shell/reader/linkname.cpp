/*
 * Cuts the leading dollar token and the last extension off a stored link path: "$2$Oven.a.ext"
 * becomes "Oven.a".
 */
#include "shell/reader/zlm_datafile.h"

namespace qrv::shell {

std::string LogicalLinkName(const std::string& stored)
{
    if (stored.empty() || stored[0] != '$')
        return stored;
    const size_t second = stored.find('$', 1);
    // An unclosed token leaves an empty name.
    if (second == std::string::npos)
        return {};
    std::string rest = stored.substr(second + 1);
    const size_t dot = rest.rfind('.');
    if (dot != std::string::npos && dot > 0)
        rest.resize(dot);
    return rest;
}

}  // namespace qrv::shell
