#include "data/tolerancebanddocument.h"

bool CToleranceBandDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    return CProfileDocument::InitNew(type, path, v1, v2, v3);
}
