#include "data/probedocument.h"

#include "data/blockpeek.h"
#include "data/resourceformat.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "settings/settings.h"

#include <algorithm>
#include <limits>

namespace {
enum : int { IDS_PROBE_NUMBER = 1033 };
}

CProbeDocument::CProbeDocument(IDocumentOwner* owner) : CSubDocument(owner)
{
    m_nType = kDocProbe;
    SetLongValue(6, 2, qrv::Ui().DefaultDistanceUnit(), 5);
    SetOwnModified(false);  // a fresh layout holds nothing to save yet
}

void CProbeDocument::fillCaches()
{
    // Read without creating blocks: opening a file leaves it as it is.
    m_strName = qrv::PeekString(*this, 6, 0);
    m_lagsFromPositions = qrv::PeekLong(*this, 6, 2, 7);
    m_flowDirection = qrv::PeekShort(*this, 6, 7, 0);
    m_bStructureOpen = true;
}

bool CProbeDocument::AttachBlocks(CDataDisk* first, int type)
{
    m_strName.clear();
    const bool ok = CSubDocument::AttachBlocks(first, type);
    if (ok)
        fillCaches();
    return ok;
}

bool CProbeDocument::Read(qrv::File& file, int type)
{
    m_strName.clear();
    const bool ok = CSubDocument::Read(file, type);
    if (ok)
        fillCaches();
    return ok;
}

void CProbeDocument::Clear()
{
    CSubDocument::Clear();
    m_strName.clear();
}

bool CProbeDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    CSubDocument::InitNew(type, path, v1, v2, v3);
    m_strName = path;
    SetLayoutValue(7, 1);
    SetFlowDirection(0);
    return true;
}

namespace {
// Probe p's name is the block (7, p), its position and colour element p of
// (6, 3), (6, 4) and (6, 5).
bool holdsProbe(const CSubDocument& d, int64_t p)
{
    return d.HoldsBlock(7, p) || d.HoldsElement(6, 3, p) || d.HoldsElement(6, 4, p) || d.HoldsElement(6, 5, p);
}
constexpr int kProbeCountValue = 6;
}  // namespace

int32_t CProbeDocument::GetLayoutValue(int n)
{
    if (n < 0)
        return 0;
    const int32_t v = GetLongValue(6, 2, n, 0);
    return n == kProbeCountValue ? BorneCount(v, kMaxProbes, holdsProbe(*this, int64_t(v) - 1)) : v;
}

bool CProbeDocument::CountsBorneOut()
{
    const int32_t probes = qrv::PeekLong(*this, 6, 2, kProbeCountValue);
    return BorneCount(probes, kMaxProbes, holdsProbe(*this, int64_t(probes) - 1)) == probes;
}

bool CProbeDocument::SetLayoutValue(int n, int32_t value)
{
    if (n < 0)
        return false;
    if (n == 7)
        m_lagsFromPositions = value;
    return SetLongValue(6, 2, value, n);
}

bool CProbeDocument::IsImageDisplayed() { return GetLayoutValue(0) == 0; }
bool CProbeDocument::SetImageDisplayed(bool display) { return SetLayoutValue(0, display ? 0 : 1); }
bool CProbeDocument::GetImageName(std::string& name) { return GetStringValue(6, 1, name); }
bool CProbeDocument::SetImageName(const std::string& name) { return SetStringValue(6, 1, name); }

bool CProbeDocument::GetProbeName(int probe, std::string& name)
{
    const bool ok = GetStringValue(7, probe, name);
    if (WasBlockCreated() && probe >= 0) {
        int number = 0;
        for (int p = 0; p < probe; ++p)
            if (!IsSpecialChannel(p))
                ++number;
        name = qrv::FormatResourceString(IDS_PROBE_NUMBER, number + 1);
        return SetStringValue(7, probe, name);
    }
    return ok;
}

bool CProbeDocument::SetProbeName(int probe, const std::string& name) { return SetStringValue(7, probe, name); }

qrv::Colour CProbeDocument::GetProbeColour(int probe, int& flag)
{
    const int32_t word = probe < 0 ? 0 : GetLongValue(6, 5, probe, 0);
    return SplitColourWord(word, flag, (probe & 15) + 4);
}

bool CProbeDocument::SetProbeColour(int probe, int flag, qrv::Colour colour)
{
    return probe >= 0 && SetLongValue(6, 5, MakeColourWord(colour, flag), probe);
}

bool CProbeDocument::GetProbePosition(int probe, int32_t* x, int32_t* y)
{
    if (probe < 0) {
        if (x)
            *x = 0;
        if (y)
            *y = 0;
        return true;
    }
    if (x)
        *x = GetLongValue(6, 3, probe, 0);
    if (y)
        *y = GetLongValue(6, 4, probe, 0);
    return true;
}

bool CProbeDocument::SetProbePosition(int probe, int32_t x, int32_t y)
{
    if (probe < 0 || !SetLongValue(6, 3, x, probe))
        return false;
    return SetLongValue(6, 4, y, probe);
}

bool CProbeDocument::IsAirProbe(int probe) { return probe >= 0 && GetShortValue(6, 6, probe, 0) != 0; }
bool CProbeDocument::SetAirProbe(int probe, bool air) { return probe >= 0 && SetShortValue(6, 6, air ? 1 : 0, probe); }

bool CProbeDocument::IsProbeEnabled(int probe) { return probe < 0 || GetShortValue(6, 10, probe, 0) == 0; }
bool CProbeDocument::SetProbeEnabled(int probe, bool enabled)
{
    return probe >= 0 && SetShortValue(6, 10, enabled ? 0 : 1, probe);
}

bool CProbeDocument::IsResultProbe(int probe) { return probe < 0 || GetShortValue(6, 11, probe, 0) == 0; }

bool CProbeDocument::SetResultProbe(int probe, bool shown)
{
    if (probe < 0)
        return false;
    // An unchanged value is not written, so the document is not marked.
    if (const CDataDisk* b = FindBlock(6, 11)) {
        int16_t stored = 0;
        if (b->GetShort(stored, probe) && (stored == 0) == shown)
            return true;
    } else if (shown) {
        return true;  // no block: every probe is shown
    }
    return SetShortValue(6, 11, shown ? 0 : 1, probe);
}

bool CProbeDocument::IsChannelKind(int probe, int kind)
{
    return probe >= 0 && int16_t(GetShortValue(6, 12, probe, 0) + 1) == int16_t(kind);
}
bool CProbeDocument::SetChannelKind(int probe, int kind)
{
    return probe >= 0 && SetShortValue(6, 12, int16_t(kind - 1), probe);
}

bool CProbeDocument::IsAirTemperatureChannel(int probe)
{
    return probe >= 0 && GetShortValue(6, 14, probe, 0) != 0;
}
bool CProbeDocument::SetAirTemperatureChannel(int probe, bool air)
{
    return probe >= 0 && SetShortValue(6, 14, air ? 1 : 0, probe);
}

bool CProbeDocument::IsSpecialChannel(int probe) { return probe >= 0 && GetShortValue(6, 16, probe, 0) != 0; }
bool CProbeDocument::SetSpecialChannel(int probe, bool special)
{
    return probe >= 0 && SetShortValue(6, 16, special ? 1 : 0, probe);
}

int CProbeDocument::GetProbeTag13(int probe) { return probe < 0 ? 0 : GetShortValue(6, 13, probe, 0); }

bool CProbeDocument::SetDisplayFlags(int32_t bits) { return SetLongValue(6, 15, bits, 0); }

bool CProbeDocument::HasDisplayFlags(int32_t mask)
{
    const int32_t bits = GetLongValue(6, 15, 0, 0);
    if (mask == 0)
        return bits == 0;
    return (bits & mask) == mask;
}

qrv::Colour CProbeDocument::GetDisplayColour(int n, int& flag)
{
    return SplitColourWord(n < 0 ? 0 : GetLongValue(6, 8, n, 0), flag, n + 20);
}
bool CProbeDocument::SetDisplayColour(int n, int flag, qrv::Colour colour)
{
    return n >= 0 && SetLongValue(6, 8, MakeColourWord(colour, flag), n);
}

int CProbeDocument::GetFlowDirection() { return GetShortValue(6, 7, 0, 0); }

bool CProbeDocument::SetFlowDirection(int direction)
{
    m_flowDirection = int16_t(direction);
    return SetShortValue(6, 7, int16_t(direction), 0);
}

int32_t CProbeDocument::GetProbeLag(int probe)
{
    if (m_lagsFromPositions == 0)
        return probe < 0 ? 0 : GetLongValue(6, 9, probe, 0);
    const int direction = m_flowDirection;
    if (direction < 0 || direction > 3)
        return 0;
    // Directions 0 and 2 run along y, 1 and 3 along x.
    const int tag = (direction == 0 || direction == 2) ? 4 : 3;
    const bool smallest = direction == 0 || direction == 3;
    const int32_t count = std::max<int32_t>(0, GetLayoutValue(6));
    GetLongValue(6, tag, 0, 0);  // the positions block, created like any get
    const CDataDisk* b = FindBlock(6, tag);
    // Probes past the stored elements sit at 0; only stored elements are visited.
    const int stored = b ? std::min<int>(count, b->GetElementCount()) : 0;
    int64_t extreme = 0;
    for (int p = 0; p < stored; ++p) {
        int32_t v = 0;
        b->GetLong(v, p);
        if (p == 0 || (smallest ? v < extreme : v > extreme))
            extreme = v;
    }
    if (stored < count)
        extreme = smallest ? std::min<int64_t>(extreme, 0) : std::max<int64_t>(extreme, 0);
    int32_t pos = 0;
    if (probe >= 0 && b)
        b->GetLong(pos, probe);
    const int64_t lag = smallest ? int64_t(pos) - extreme : extreme - int64_t(pos);
    return int32_t(std::clamp<int64_t>(lag, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool CProbeDocument::SetProbeLag(int probe, int32_t lag) { return probe >= 0 && SetLongValue(6, 9, lag, probe); }

bool CProbeDocument::SetName(const std::string& name)
{
    m_strName = name;
    return SetStringValue(6, 0, name);
}
