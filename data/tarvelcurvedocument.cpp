#include "data/tarvelcurvedocument.h"

bool CTarvelCurveDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    return CToleranceBandDocument::InitNew(type, path, v1, v2, v3);
}
