#include "data/tarvelcurvedocument.h"

bool CTarvelCurveDocument::Read(qrv::File& file, int type)
{
    const bool ok = CProfileDocument::Read(file, type);
    if (ok)
        m_bStructureOpen = true;
    return ok;
}

void CTarvelCurveDocument::Clear() { CToleranceBandDocument::Clear(); }

bool CTarvelCurveDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    return CProfileDocument::InitNew(type, path, v1, v2, v3);
}
