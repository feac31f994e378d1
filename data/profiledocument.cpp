#include "data/profiledocument.h"

CSubDocument* CProfileDocument::GetAsEx(int type, bool flag)
{
    if (flag && type == kDocProfile
            && (m_nType == kDocProfile || m_nType == kDocToleranceBand || m_nType == kDocTarvelCurve))
        return this;
    return GetAs(type);
}

bool CProfileDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    return CTemplateDocument::InitNew(type, path, v1, v2, v3);
}

int32_t CProfileDocument::GetInfo(int n)
{
    return GetLongValue(17, 1, n, 0);
}

bool CProfileDocument::SetInfo(int n, int32_t value)
{
    return SetLongValue(17, 1, value, n);
}
