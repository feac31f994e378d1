#include "data/ovensetupdocument.h"

bool COvenSetupDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    return CSubDocument::InitNew(type, path, v1, v2, v3);
}
