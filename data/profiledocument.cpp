#include "data/profiledocument.h"
#include "platform/base/numeric.h"

#include "data/profilechannels.h"
#include "data/profilepreview.h"
#include "data/profileresults.h"
#include "data/profilescript.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "platform/file/file.h"
#include "settings/settings.h"
#include "settings/units.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <type_traits>

using qrv::kReadingNoValue;
using qrv::ReadingWord;

static_assert(std::endian::native == std::endian::little, "readings are copied as little-endian words");

namespace {

IProfileScriptHost* g_scriptHost = nullptr;
IProfilePreviewSource* g_previewSource = nullptr;

constexpr int kTagInfo = 17;
constexpr int kTagReadings = 18;
constexpr int kTagTexts = 21;
constexpr int kTagDetails = 22;
constexpr int kTagPreviews = 24;
constexpr int kTagRecords = 27;
// A result-column count beyond this in a file is damage, not columns.
constexpr int32_t kMaxAnnotationSlots = 1024;
// A zone count beyond this in an oven file is damage, not zones.
constexpr int kMaxZones = 1000;

const char* const kGraphOptions = "Graph Options";

bool isRawBlock(const CDataDisk* b) { return b && (b->GetKind() & 0x7FFF) == CDataDisk::KindStruct; }

// Days since 1 January 1970 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(yy + (m <= 2));
}

// Two lists of asynchronous blocks that make the same image.
bool sameAsynchBlocks(const qrv::CAsynchBlockList& a, const qrv::CAsynchBlockList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.m_Probe != y.m_Probe || x.m_First != y.m_First || x.m_Last != y.m_Last || x.m_Count != y.m_Count ||
            !x.m_Samples != !y.m_Samples)
            return false;
        if (x.m_Samples && x.m_Samples != y.m_Samples && !x.m_Samples->SameBytes(*y.m_Samples))
            return false;
    }
    return true;
}

template <typename List>
void readList(CSubDocument& doc, int index, List& list, std::vector<std::string>& problems, const char* what)
{
    const CDataDisk* b = doc.FindBlock(kTagRecords, index);
    if (!b || b->GetPayloadLength() == 0 || !b->GetPayload())
        return;
    std::string error;
    bool read = false;
    if constexpr (std::is_same_v<List, qrv::CAsynchBlockList>)
        read = qrv::ImageToList(b->GetPayload(), b->GetPayloadLength(), list, &error, b->GetSharedPayload());
    else
        read = qrv::ImageToList(b->GetPayload(), b->GetPayloadLength(), list, &error);
    if (!read)
        problems.push_back(std::string("The ") + what + " list could not be read whole: " + error);
}

}  // namespace

namespace qrv {
IProfileScriptHost* GetProfileScriptHost() { return g_scriptHost; }
void SetProfileScriptHost(IProfileScriptHost* host) { g_scriptHost = host; }
IProfilePreviewSource* GetProfilePreviewSource() { return g_previewSource; }
void SetProfilePreviewSource(IProfilePreviewSource* source) { g_previewSource = source; }
}  // namespace qrv

// --- Construction ---------------------------------------------------------------

CProfileDocument::CProfileDocument(IDocumentOwner* owner) : CTemplateDocument(owner) { m_nType = kDocProfile; }

CProfileDocument::~CProfileDocument() { CProfileDocument::Clear(); }

void CProfileDocument::resetProfileState()
{
    m_markers.clear();
    m_events.clear();
    m_triggers.clear();
    m_sections.clear();
    m_limits.clear();
    m_asynch.clear();
    m_readImages.clear();
    m_readAsynch.reset();
    m_copySnapshots[0].clear();
    m_copySnapshots[1].clear();
    m_bListsRead = false;
    m_nProbeCount = 0;
    m_nSampleCount = 0;
    m_nCapacity = 0;
    m_nInterval = 0;
    m_nOvenStart = 0;
    m_liveOrigin = 0;
    m_nLiveFlushed = 0;
    m_bSavedZoomValid = false;
    m_bSavedZoomKnown = false;
    std::fill(std::begin(m_savedZoom), std::end(m_savedZoom), 0.0f);
    m_nDaySpan = 0;
    m_hiddenProbes.clear();
}

void CProfileDocument::Clear()
{
    CTemplateDocument::Clear();  // the linked documents go before the blocks do
    DropCureCurveCache();
    RemoveComputedProbes();
    RemoveLiveBuffers();
    resetProfileState();
}

// --- Finding documents --------------------------------------------------------

CSubDocument* CProfileDocument::GetAsEx(int type, bool flag)
{
    if (type == kDocTemplate || type == m_nType)
        return this;
    CSubDocument* found = CTemplateDocument::GetAs(type);
    if (!found && flag && type == kDocProfile)
        return this;
    return found;
}

CSubDocument* CProfileDocument::GetAs(int type) { return GetAsEx(type, false); }

std::string CProfileDocument::GetTitle() const
{
    std::string left, right;
    SplitAtDoubleUnderscore(CTemplateDocument::GetTitle(), left, right);
    return right;
}

// --- Links ----------------------------------------------------------------------

CProbeDocument* CProfileDocument::GetProbeDocument() const
{
    const_cast<CProfileDocument*>(this)->syncOwnCopies();
    return m_pProbe.get();
}

CProductDocument* CProfileDocument::GetOwnProductDocument() const
{
    const_cast<CProfileDocument*>(this)->syncOwnCopies();
    return m_pProduct.get();
}

namespace {

uint32_t blockKey(const CDataDisk& b) { return (uint32_t(uint16_t(b.GetTag())) << 16) | uint16_t(b.GetIndex()); }

CProfileDocument::CopyBlockState stateOf(const CDataDisk& b)
{
    CProfileDocument::CopyBlockState s;
    s.kind = b.GetKind();
    s.declared = b.GetDeclaredSize();
    s.reserved = b.GetReserved();
    if (b.GetPayload())
        s.payload.assign(b.GetPayload(), b.GetPayload() + b.GetPayloadLength());
    return s;
}

bool sameState(const CDataDisk& b, const CProfileDocument::CopyBlockState& s)
{
    return b.GetKind() == s.kind && b.GetDeclaredSize() == s.declared && b.GetReserved() == s.reserved &&
           b.GetPayloadLength() == s.payload.size() &&
           (s.payload.empty() || std::memcmp(b.GetPayload(), s.payload.data(), s.payload.size()) == 0);
}

// First block of each key of the two tags, in list order.
std::map<uint32_t, CDataDisk*> blocksOfTags(const CSubDocument& doc, int tagA, int tagB)
{
    std::map<uint32_t, CDataDisk*> found;
    for (CDataDisk* b = doc.GetFirstBlock(); b; b = b->m_pNext)
        if (b->GetTag() == tagA || b->GetTag() == tagB)
            found.try_emplace(blockKey(*b), b);
    return found;
}

}  // namespace

void CProfileDocument::snapshotCopy(int link)
{
    CSubDocument* copy = link == kLinkProbe ? static_cast<CSubDocument*>(m_pProbe.get())
                                            : static_cast<CSubDocument*>(m_pProduct.get());
    auto& snapshot = m_copySnapshots[link == kLinkProbe ? 0 : 1];
    snapshot.clear();
    if (!copy)
        return;
    const int tagA = link == kLinkProbe ? 6 : 8;
    for (const auto& [key, block] : blocksOfTags(*copy, tagA, tagA + 1))
        snapshot.emplace(key, stateOf(*block));
}

void CProfileDocument::refreshCopyCaches(int link)
{
    PreserveModified keep(*this);
    if (link == kLinkProbe && m_pProbe) {
        CSubDocument::PreserveModified keepLayout(*m_pProbe);
        if (const CDataDisk* b = m_pProbe->FindBlock(6, 0)) {
            std::string name;
            b->GetString(name);
            m_pProbe->SetName(name);
        }
        if (const CDataDisk* b = m_pProbe->FindBlock(6, 2)) {
            int32_t v = 0;
            b->GetLong(v, 7);
            m_pProbe->SetLayoutValue(7, v);
        }
        if (const CDataDisk* b = m_pProbe->FindBlock(6, 7)) {
            int16_t v = 0;
            b->GetShort(v, 0);
            m_pProbe->SetFlowDirection(v);
        }
    } else if (link == kLinkProduct && m_pProduct) {
        CSubDocument::PreserveModified keepPaint(*m_pProduct);
        if (const CDataDisk* b = m_pProduct->FindBlock(8, 0)) {
            std::string name;
            b->GetString(name);
            m_pProduct->SetName(name);
        }
    }
}

void CProfileDocument::loadOwnCopy(int link)
{
    // The copy holds its own blocks: documents that share one block list
    // would append past each other's last block.
    PreserveModified keep(*this);
    if (link == kLinkProbe) {
        auto layout = std::make_unique<CProbeDocument>(GetOwner());
        // Only the profile's blocks: none of the defaults a new layout stores.
        layout->RemoveBlocks(6, -1);
        layout->RemoveBlocks(7, -1);
        layout->CopyBlocks(*this, 6, -1);
        layout->CopyBlocks(*this, 7, -1);
        layout->SetLinkingDocument(this);
        m_pProbe = std::move(layout);
    } else {
        auto paint = std::make_unique<CProductDocument>(GetOwner());
        paint->RemoveBlocks(8, -1);
        paint->RemoveBlocks(9, -1);
        paint->CopyBlocks(*this, 8, -1);
        paint->CopyBlocks(*this, 9, -1);
        paint->SetLinkingDocument(this);
        m_pProduct = std::move(paint);
    }
    refreshCopyCaches(link);
    snapshotCopy(link);
}

void CProfileDocument::syncOwnCopies()
{
    // Three-way: each block of the copy and of the profile is compared with
    // its state at the last sync. A change made through the copy goes into
    // the profile's block (in place, so an unchanged block stays byte for
    // byte where it is); a change made to the profile's block goes into the
    // copy. Removals go across the same way.
    for (const int link : {int(kLinkProbe), int(kLinkProduct)}) {
        CSubDocument* copy = link == kLinkProbe ? static_cast<CSubDocument*>(m_pProbe.get())
                                                : static_cast<CSubDocument*>(m_pProduct.get());
        if (!copy)
            continue;
        const int tagA = link == kLinkProbe ? 6 : 8;
        auto& snapshot = m_copySnapshots[link == kLinkProbe ? 0 : 1];
        const auto mine = blocksOfTags(*this, tagA, tagA + 1);
        const auto theirs = blocksOfTags(*copy, tagA, tagA + 1);
        std::set<uint32_t> keys;
        for (const auto& m : {&mine, &theirs})
            for (const auto& [key, block] : *m)
                keys.insert(key);
        for (const auto& [key, state] : snapshot)
            keys.insert(key);
        bool copyChanged = false;
        for (const uint32_t key : keys) {
            const int tag = int16_t(key >> 16), index = int16_t(key & 0xFFFF);
            const auto p = mine.find(key), c = theirs.find(key);
            const auto s = snapshot.find(key);
            CDataDisk* pb = p == mine.end() ? nullptr : p->second;
            CDataDisk* cb = c == theirs.end() ? nullptr : c->second;
            const bool cDiffers = cb ? (s == snapshot.end() || !sameState(*cb, s->second)) : s != snapshot.end();
            const bool pDiffers = pb ? (s == snapshot.end() || !sameState(*pb, s->second)) : s != snapshot.end();
            if (cDiffers) {
                if (cb && pb)
                    pb->TakeOver(*cb);
                else if (cb)
                    AppendBlock(new CDataDisk(*cb));
                else if (pb)
                    RemoveBlocks(tag, index);
            } else if (pDiffers) {
                if (pb && cb)
                    cb->TakeOver(*pb);
                else if (pb)
                    copy->AppendBlock(new CDataDisk(*pb));
                else if (cb)
                    copy->RemoveBlocks(tag, index);
                copyChanged = true;
            } else {
                continue;
            }
            const CDataDisk* now = cDiffers ? cb : pb;
            if (now)
                snapshot[key] = stateOf(*now);
            else
                snapshot.erase(key);
        }
        if (copyChanged)
            refreshCopyCaches(link);
    }
}

void CProfileDocument::mergeProbeLayout(CSubDocument& layout)
{
    const int probes = m_nProbeCount;
    for (CDataDisk* b = layout.GetFirstBlock(); b; b = b->m_pNext) {
        const int tag = b->GetTag(), n = b->GetIndex();
        if (tag == 7) {
            if (IsComputedProbe(n))
                continue;
        } else if (tag == 6) {
            const bool longs = n == 3 || n == 4 || n == 5 || n == 8 || n == 9;
            const bool shorts = n == 6 || n == 10 || n == 11 || n == 12 || n == 13 || n == 14 || n == 16;
            if (longs || shorts) {
                for (int p = 0; p < probes; ++p) {
                    if (IsComputedProbe(p))
                        continue;
                    if (longs) {
                        int32_t v = 0;
                        b->GetLong(v, p);
                        SetLongValue(6, n, v, p);
                    } else {
                        int16_t v = 0;
                        b->GetShort(v, p);
                        SetShortValue(6, n, v, p);
                    }
                }
                continue;
            }
        } else {
            continue;
        }
        if (CDataDisk* mine = FindBlock(tag, n))
            mine->TakeOver(*b);
        else
            AppendBlock(new CDataDisk(*b));
        BlockChanged();
    }
}

bool CProfileDocument::AttachLink(int link, const std::string& path)
{
    switch (link) {
    case kLinkProduct: {
        DropCureCurveCache();
        syncOwnCopies();  // changes of the old copy reach the profile's blocks first
        m_pProduct.reset();
        if (!path.empty()) {
            CProductDocument file(GetOwner());
            if (file.Open(path, kDocProduct)) {
                ReplaceBlocksOfTags(file, 8, 9);
            } else {
                RemoveBlocks(8, -1);
                RemoveBlocks(9, -1);
            }
        }
        loadOwnCopy(kLinkProduct);
#ifndef QRV_READER_BUILD
        if (!path.empty())
            CProfileChannels::AddPaintTypeResultColumns(*this);
#endif
        return true;
    }
    case kLinkProbe: {
        syncOwnCopies();  // changes of the old copy are merged over, not lost
        m_pProbe.reset();
        if (!path.empty()) {
            CProbeDocument file(GetOwner());
            if (file.Open(path, kDocProbe))
                mergeProbeLayout(file);
        }
        loadOwnCopy(kLinkProbe);
        return true;
    }
    default: return CTemplateDocument::AttachLink(link, path);
    }
}

// --- Recalculation ---------------------------------------------------------------

void CProfileDocument::Recalculate()
{
    std::erase_if(m_events, [](const qrv::CGraphEvents& e) { return e.m_Transient == 2; });
#ifndef QRV_READER_BUILD
    CProfileChannels::Recalculate(*this);
#endif
}

// The reader build computes nothing: no channels are derived and columns
// take their stored parameters.
#ifdef QRV_READER_BUILD
int32_t CProfileDocument::GetResultColumnParameter(const CResultColumn& column, int i, int probe)
{
    return CTemplateDocument::GetResultColumnParameter(column, i, probe);
}

void CProfileDocument::AddDerivedChannels() {}
#else
int32_t CProfileDocument::GetResultColumnParameter(const CResultColumn& column, int i, int probe)
{
    return ::GetResultColumnParameter(column, i, probe, this, nullptr);
}

void CProfileDocument::AddDerivedChannels() { CProfileChannels::AddDerivedChannels(*this); }
#endif

// --- Cure-curve cache --------------------------------------------------------------

void CProfileDocument::DropCureCurveCache()
{
    m_cureCurves.clear();
    m_bCureCurvesTried = false;
    m_nLastShiftProbe = -1;
}

bool CProfileDocument::buildCureCurves()
{
    if (m_bCureCurvesTried)
        return !m_cureCurves.empty();
    m_bCureCurvesTried = true;
#ifdef QRV_READER_BUILD
    return false;
#else
    const int probes = GetProbeCount();
    const size_t samples = size_t(std::max(m_nSampleCount, 0));
    if (probes <= 0 || samples == 0)
        return false;
    try {
        std::vector<float> all(size_t(probes) * samples, 0.0f);
        bool any = false;
        CProfileResults engine(*this);
        std::vector<float> curve;
        for (int p = 0; p < probes; ++p) {
            int32_t capped = 0;
            curve.clear();
            if (engine.GetCureCurve(p, curve, capped)) {
                std::copy_n(curve.begin(), std::min(curve.size(), samples), all.begin() + ptrdiff_t(size_t(p) * samples));
                any = true;
            }
        }
        if (any)
            m_cureCurves = std::move(all);
    } catch (const std::bad_alloc&) {
        m_cureCurves.clear();
    }
    return !m_cureCurves.empty();
#endif
}

const float* CProfileDocument::GetProbeCureCurve(int n)
{
    if (n < 0 || n >= GetProbeCount() || !buildCureCurves())
        return nullptr;
    return m_cureCurves.data() + size_t(n) * size_t(m_nSampleCount);
}

float CProfileDocument::GetCurveValue(int n, int32_t s)
{
    const float* curve = GetProbeCureCurve(n);
    if (!curve || m_nSampleCount <= 0)
        return 0.0f;
    if (n != m_nLastShiftProbe) {
        m_nLastShift = GetProbeShift(n);
        m_nLastShiftProbe = n;
    }
    const int64_t at = std::clamp<int64_t>(int64_t(s) - m_nLastShift, 0, m_nSampleCount - 1);
    return curve[at];
}

float CProfileDocument::GetMaximumCurveTotal()
{
    float largest = 0.0f;
    for (int p = 0; p < GetProbeCount(); ++p)
        if (const float* curve = GetProbeCureCurve(p); curve && m_nSampleCount > 0)
            largest = std::max(largest, curve[m_nSampleCount - 1]);
    return largest;
}

bool CProfileDocument::RefreshResults()
{
    Recalculate();
    return true;
}

void CProfileDocument::runEventScript()
{
    if (IProfileScriptHost* host = qrv::GetProfileScriptHost())
        host->RunTemplateScript(*this, 0);
}

// --- Information values ----------------------------------------------------------

int32_t CProfileDocument::GetInfo(int n) { return GetLongValue(kTagInfo, 1, n, 0); }

bool CProfileDocument::SetInfo(int n, int32_t value) { return SetLongValue(kTagInfo, 1, value, n); }

bool CProfileDocument::SetProbeCount(int n)
{
    if (n < 0 || n >= 256)
        return true;
    m_nProbeCount = n;
    bool ok = true;
    if (GetInfo(ZLM_NUMBER_OF_PROBES) != n)
        ok = SetInfo(ZLM_NUMBER_OF_PROBES, n);
    setLayoutProbeCount(n);
    return ok;
}

bool CProfileDocument::SetSampleCount(int32_t n)
{
    m_nSampleCount = std::max(0, n);
    m_nCapacity = std::max(m_nCapacity, m_nSampleCount);
    if (GetInfo(ZLM_NUMBER_OF_READINGS) != n)
        return SetInfo(ZLM_NUMBER_OF_READINGS, n);
    return true;
}

bool CProfileDocument::SetSampleCapacity(int32_t n)
{
    if (m_nCapacity != 0 || n < 0)
        return false;
    m_nCapacity = std::max(n, m_nSampleCount);
    return true;
}

bool CProfileDocument::SetSampleInterval(int32_t milliseconds)
{
    m_nInterval = milliseconds;
    if (GetInfo(ZLM_SAMPLE_RATE) != milliseconds)
        return SetInfo(ZLM_SAMPLE_RATE, milliseconds);
    return true;
}

bool CProfileDocument::SetOvenStartSample(int32_t n)
{
    m_nOvenStart = n;
    if (GetInfo(ZLM_OVEN_START_OFFSET) != n)
        return SetInfo(ZLM_OVEN_START_OFFSET, n);
    return true;
}

bool CProfileDocument::HasLoggerLimits() { return GetInfo(ZLM_SHOW_LOGGER_LIMITS) != 0; }

void CProfileDocument::ReloadCachedValues()
{
    SetProbeCount(GetInfo(ZLM_NUMBER_OF_PROBES));
    SetSampleCount(GetInfo(ZLM_NUMBER_OF_READINGS));
    SetSampleInterval(GetInfo(ZLM_SAMPLE_RATE));
    SetOvenStartSample(GetInfo(ZLM_OVEN_START_OFFSET));
    // Day span: calendar-day boundaries between the oven start and the end of the run.
    double start = 0;
    GetDateValue(kTagTexts, ZLM_START_RUN_DATE_TIME, start, 0);
    const double d0 = start + double(m_nOvenStart) * m_nInterval / 1000.0 / 86400.0;
    const double d1 = d0 + std::round(double(m_nSampleCount) * m_nInterval / 1000.0) / 86400.0;
    m_nDaySpan = (std::isfinite(d0) && std::isfinite(d1) && std::abs(d0) < 1e7 && std::abs(d1) < 1e7)
                     ? int(int64_t(d1) - int64_t(d0))
                     : 0;
}

// --- Texts and dates ------------------------------------------------------------

bool CProfileDocument::GetInfoText(int n, std::string& text, bool raw)
{
    const bool ok = GetStringValue(kTagTexts, n, text);
    if (n == ZLM_USER_NOTES && !raw)
        text += GetScriptOutput();
    if (n == ZLM_OPERATOR_NAME && text.empty())
        GetComputerUserName(text);
    return ok;
}

bool CProfileDocument::SetInfoText(int n, const std::string& text) { return SetStringValue(kTagTexts, n, text); }

bool CProfileDocument::GetDateTime(int n, double& date) { return GetDateValue(kTagTexts, n, date, 0); }

bool CProfileDocument::SetDateTime(int n, double date) { return SetDateValue(kTagTexts, n, date, 0); }

bool CProfileDocument::GetDetailText(int n, std::string& text) { return GetStringValue(kTagDetails, n, text); }

bool CProfileDocument::SetDetailText(int n, const std::string& text)
{
    return SetStringValue(kTagDetails, n, text);
}

bool CProfileDocument::SetName(const std::string& text)
{
    m_strProfileName = text;
    return SetStringValue(kTagInfo, 0, text);
}

bool CProfileDocument::SetPreviewImage(int k, const std::vector<uint8_t>& bitmapFile)
{
    if (k < 0 || k > 3 || bitmapFile.empty() || bitmapFile.size() > kMaxPreviewImageSize)
        return false;
    return SetStructValue(kTagPreviews, k, bitmapFile.data(), int(bitmapFile.size()));
}

bool CProfileDocument::GetSavedZoom(float zoom[4]) const
{
    std::copy(std::begin(m_savedZoom), std::end(m_savedZoom), zoom);
    return m_bSavedZoomValid;
}

void CProfileDocument::SetSavedZoom(const float zoom[4])
{
    std::copy(zoom, zoom + 4, m_savedZoom);
    m_bSavedZoomKnown = true;
}

// --- Probes and readings -------------------------------------------------------------

bool CProfileDocument::AllocateProbe(int n, ReadingWord*& buffer)
{
    buffer = nullptr;
    if (n < 0 || n >= m_nProbeCount)
        return false;
    if (auto it = m_computed.find(n); it != m_computed.end()) {
        buffer = it->second.data();
    } else if (auto live = m_live.find(n); live != m_live.end()) {
        buffer = live->second.data();
    } else {
        const size_t words = size_t(std::max(m_nCapacity, 1));
        buffer = new (std::nothrow) ReadingWord[words];
        if (!buffer)
            return false;
        // Readings shorter than the sample count (a damaged file) keep what
        // they hold; the rest reads as 0, no reading.
        size_t copied = 0;
        const CDataDisk* b = FindBlock(kTagReadings, n);
        if (isRawBlock(b) && b->GetPayload()) {
            copied = std::min<size_t>(b->GetPayloadLength() / 4, size_t(m_nCapacity));
            std::memcpy(buffer, b->GetPayload(), copied * 4);
        }
        std::fill(buffer + copied, buffer + words, ReadingWord(0));
    }
    ++m_nHandedOut;
    return true;
}

const ReadingWord* CProfileDocument::PeekProbeReadings(int n, size_t& words, std::shared_ptr<const void>* keep) const
{
    words = 0;
    if (keep)
        keep->reset();
    if (n < 0 || n >= m_nProbeCount)
        return nullptr;
    const size_t capacity = size_t(std::max(m_nCapacity, 1));
    if (auto it = m_computed.find(n); it != m_computed.end()) {
        words = std::min(capacity, it->second.size());
        return it->second.data();
    }
    if (auto live = m_live.find(n); live != m_live.end()) {
        words = std::min(capacity, live->second.size());
        return live->second.data();
    }
    const CDataDisk* b = FindBlock(kTagReadings, n);
    if (!isRawBlock(b) || !b->GetPayload())
        return nullptr;
    words = std::min<size_t>(b->GetPayloadLength() / 4, size_t(m_nCapacity));
    if (keep && words)
        *keep = b->GetSharedPayload();
    return words ? reinterpret_cast<const ReadingWord*>(b->GetPayload()) : nullptr;
}

uint64_t CProfileDocument::ProbeReadingsStamp(int n) const
{
    if (n < 0 || n >= m_nProbeCount || m_computed.count(n) || m_live.count(n))
        return 0;
    const CDataDisk* b = FindBlock(kTagReadings, n);
    return isRawBlock(b) && b->GetPayload() ? b->Stamp() : 0;
}

bool CProfileDocument::BorrowProbe(int n, const ReadingWord*& readings, std::shared_ptr<const void>& keep)
{
    readings = nullptr;
    keep.reset();
    if (n < 0 || n >= m_nProbeCount)
        return false;
    if (!m_computed.count(n) && !m_live.count(n)) {
        const CDataDisk* b = FindBlock(kTagReadings, n);
        const size_t words = size_t(std::max(m_nCapacity, 1));
        if (isRawBlock(b) && b->GetSharedPayload() && b->GetPayloadLength() / 4 >= words) {
            keep = b->GetSharedPayload();
            readings = reinterpret_cast<const ReadingWord*>(b->GetPayload());
            ++m_nHandedOut;
            return true;
        }
    }
    // Computed probes and live buffers are handed out as they are; other
    // readings are copied, zeros after what the block holds.
    ReadingWord* buffer = nullptr;
    if (!AllocateProbe(n, buffer))
        return false;
    if (!m_computed.count(n) && !m_live.count(n))
        keep = std::shared_ptr<const void>(buffer, std::default_delete<ReadingWord[]>());
    readings = buffer;
    return true;
}

void CProfileDocument::ReturnProbe(int n, const ReadingWord*& readings, std::shared_ptr<const void>& keep)
{
    (void)n;
    if (readings)
        --m_nHandedOut;
    readings = nullptr;
    keep.reset();
}

bool CProfileDocument::FreeProbe(int n, ReadingWord*& buffer, bool writeBack)
{
    if (n < 0 || n >= m_nProbeCount)
        return false;
    if (buffer && writeBack)
        SetStructValue(kTagReadings, n, buffer, int(std::min<int64_t>(int64_t(m_nCapacity) * 4, INT32_MAX / 4 * 4)));
    const auto c = m_computed.find(n);
    const auto l = m_live.find(n);
    const bool shared = (c != m_computed.end() && c->second.data() == buffer) ||
                        (l != m_live.end() && l->second.data() == buffer);
    if (buffer && !shared)
        delete[] buffer;
    if (buffer)
        --m_nHandedOut;
    buffer = nullptr;
    return true;
}

int CProfileDocument::AddComputedProbe(const ReadingWord* readings, int32_t count)
{
    if (count != m_nSampleCount || (count > 0 && !readings))
        return -1;
    std::vector<ReadingWord> array;
    try {
        array.assign(size_t(std::max(m_nCapacity, 1)), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::copy(readings, readings + count, array.begin());
    const int index = m_nProbeCount;
    m_computed.emplace(index, std::move(array));
    ++m_nProbeCount;
    DropCureCurveCache();
    setLayoutProbeCount(m_nProbeCount);
    return index;
}

void CProfileDocument::RemoveComputedProbes()
{
    for (const auto& [p, array] : m_computed) {
        DropAsynchBlocks(p);
        --m_nProbeCount;
    }
    m_computed.clear();
    m_dewPointProbes.clear();
    m_nDeltaTProbe = -1;
    m_derivedProgress[0] = {};
    m_derivedProgress[1] = {};
}

void CProfileDocument::RemoveLiveBuffers()
{
    for (const auto& [p, array] : m_live) {
        DropAsynchBlocks(p);
        --m_nProbeCount;
    }
    m_live.clear();
    m_nProbeCount = std::max(0, m_nProbeCount);
    m_nLiveFlushed = 0;
}

void CProfileDocument::DropAsynchBlocks(int probe)
{
    std::erase_if(m_asynch, [probe](const qrv::CAsynchBlockOfData& b) { return b.m_Probe == probe; });
}

void CProfileDocument::AddAsynchBlock(int probe, int32_t first, int32_t last, int32_t count,
                                      const qrv::AsynchSample* samples)
{
    if (count <= 0 || !samples || probe < 0 || probe > 0xFFFF)
        return;
    DropAsynchBlocks(probe);
    // A block counts its samples in 16 bits: more samples go into further blocks.
    for (int32_t at = 0; at < count; at += 0xFFFF) {
        const auto part = uint16_t(std::min<int32_t>(0xFFFF, count - at));
        m_asynch.push_back(qrv::NewAsynchBlockOfData(uint16_t(probe), first, last, part, samples + at));
    }
}

void CProfileDocument::ExtendAsynchBlock(int probe, int32_t first, int32_t last, int32_t keep, int32_t count,
                                         const qrv::AsynchSample* samples)
{
    if (probe < 0 || probe > 0xFFFF || keep < 0 || count < 0 || (count > 0 && !samples) ||
        int64_t(keep) + count == 0)
        return;
    constexpr size_t kBlock = 0xFFFF;
    std::vector<qrv::CAsynchBlockOfData> made;
    std::vector<qrv::AsynchSample> rest;
    size_t kept = 0;
    bool leading = true;
    for (const auto& b : m_asynch) {
        if (b.m_Probe != probe)
            continue;
        const size_t n = b.SampleCount();
        if (leading && n == kBlock && b.m_First == first && b.m_Last == last && kept + n <= size_t(keep)) {
            made.push_back(b);  // shares its samples
            kept += n;
            continue;
        }
        leading = false;
        for (size_t i = 0; i < n && kept + rest.size() < size_t(keep); ++i)
            rest.push_back(b.Sample(i));
    }
    rest.insert(rest.end(), samples, samples + count);
    for (size_t at = 0; at < rest.size(); at += kBlock) {
        const auto part = uint16_t(std::min(kBlock, rest.size() - at));
        made.push_back(qrv::NewAsynchBlockOfData(uint16_t(probe), first, last, part, rest.data() + at));
    }
    DropAsynchBlocks(probe);
    for (auto& b : made)
        m_asynch.push_back(std::move(b));
}

void CProfileDocument::setLayoutProbeCount(int n)
{
    if (CProbeDocument* layout = GetProbeDocument()) {
        if (layout->GetLayoutValue(6) != n)
            layout->SetLayoutValue(6, n);
    } else if (GetLongValue(6, 2, 6, 0) != n) {
        SetLongValue(6, 2, n, 6);
    }
}

bool CProfileDocument::GetProbeName(int n, std::string& name)
{
    if (CProbeDocument* layout = GetProbeDocument())
        return layout->GetProbeName(n, name);
    const bool ok = GetStringValue(7, n, name);
    if (WasBlockCreated()) {
        // A missing name is generated: special channels use up no number.
        int number = 0;
        {
            PreserveModified keep(*this);
            for (int i = 0; i < n; ++i)
                if (GetShortValue(6, 16, i, 0) == 0)
                    ++number;
        }
        // The reader's default names are English whatever the user's language.
#ifdef QRV_READER_BUILD
        std::string format;
#else
        std::string format = qrv::LoadResourceString(1033);
#endif
        if (format.empty())
            format = "Probe #%d";
        char text[256];
        std::snprintf(text, sizeof text, format.c_str(), number + 1);
        name = text;
        SetStringValue(7, n, name);
    }
    return ok;
}

bool CProfileDocument::IsAirProbe(int n)
{
    if (CProbeDocument* layout = GetProbeDocument()) {
        CSubDocument::PreserveModified keep(*layout);
        return layout->IsAirProbe(n);
    }
    PreserveModified keep(*this);
    return GetShortValue(6, 6, n, 0) != 0;
}

bool CProfileDocument::isResultProbe(int p)
{
    if (CProbeDocument* layout = GetProbeDocument()) {
        CSubDocument::PreserveModified keep(*layout);
        return layout->IsResultProbe(p);
    }
    PreserveModified keep(*this);
    return GetShortValue(6, 11, p, 0) == 0;
}

int CProfileDocument::CountResultProbes()
{
    int count = 0;
    for (int p = 0; p < m_nProbeCount; ++p)
        if (isResultProbe(p))
            ++count;
    return count;
}

int CProfileDocument::GetResultProbe(int k)
{
    for (int p = 0; p < m_nProbeCount; ++p)
        if (isResultProbe(p) && k-- == 0)
            return p;
    return 0;
}

int32_t CProfileDocument::GetProbeShift(int n)
{
    PreserveModified keep(*this);
    const int32_t kind = GetInfo(ZLM_LOGGER_KIND);
    if (kind == 1 || kind == 2 || !m_pOvenSetup)
        return 0;
    int32_t speed = 0;
    {
        CSubDocument::PreserveModified keepSetup(*m_pOvenSetup);
        speed = m_pOvenSetup->GetLineSpeed();
    }
    // A speed or interval a file holds as 0 (or less) gives no shift.
    if (speed <= 0 || m_nInterval <= 0)
        return 0;
    int32_t lag = 0;
    if (CProbeDocument* layout = GetProbeDocument()) {
        CSubDocument::PreserveModified keepLayout(*layout);
        lag = layout->GetProbeLag(n);
    } else {
        lag = GetLongValue(6, 9, n, 0);
    }
    const double x = double(lag) * 1000.0 / (double(speed) / 3600.0);
    return qrv::SaturatingInt32(x / m_nInterval + 0.5);
}

bool CProfileDocument::ProbeHasReadingKind(int n, uint32_t kind)
{
    CSampleReader reader(*this, n);
    for (int32_t s = m_nSampleCount - 1; s >= 0; --s) {
        const ReadingWord w = reader.GetReading(s);
        if (qrv::IsValidReading(w))
            return qrv::ReadingKind(w) == kind;
    }
    return false;
}

uint32_t CProfileDocument::GetFirstNonTemperatureKind()
{
    CSampleReader reader(*this);
    for (int p = 0; p < m_nProbeCount; ++p) {
        if (!reader.SelectProbe(p))
            continue;
        for (int32_t s = 0; s < m_nSampleCount; ++s) {
            const ReadingWord w = reader.GetRawReading(s);
            if (qrv::IsValidReading(w)) {
                if (qrv::ReadingKind(w) != qrv::kReadingKindTemperature)
                    return qrv::ReadingKind(w);
                break;
            }
        }
    }
    return 0;
}

int32_t CProfileDocument::GetRowCount()
{
    if (IsGrowing() || m_asynch.empty())
        return m_nSampleCount;
    // The rows of a merged table with regular rows: every regular sample and
    // every distinct asynchronous time from the first sample on.
    std::vector<int64_t> times;
    for (const auto& block : m_asynch)
        for (size_t i = 0, c = block.SampleCount(); i < c; ++i)
            if (const int64_t t = block.Sample(i).time; t >= 0)
                times.push_back(t);
    std::sort(times.begin(), times.end());
    const auto distinct = std::unique(times.begin(), times.end()) - times.begin();
    return qrv::SaturatingInt32(double(m_nSampleCount) + double(distinct));
}

bool CProfileDocument::AppendReadings(double dateTime, const ReadingWord* readings, int count)
{
    if (!IsGrowing() || !readings || count <= 0)
        return false;
    const int probes = std::min(m_nProbeCount, count);
    auto bufferOf = [&](int i) -> std::vector<ReadingWord>* {
        auto it = m_live.find(i);
        if (it != m_live.end())
            return &it->second;
        try {
            std::vector<ReadingWord> array(size_t(std::max(m_nCapacity, 1)), 0);
            array[0] = readings[i];
            return &m_live.emplace(i, std::move(array)).first->second;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    };
    int32_t n = 0;
    if (m_nSampleCount == 0) {
        for (int i = 0; i < probes; ++i)
            if (!IsComputedProbe(i))
                bufferOf(i);
        m_liveOrigin = dateTime;
        n = 1;
    } else {
        if (m_nInterval <= 0)
            return false;
        // Whole intervals since the newest sample's time, so a reading one
        // interval after it is the next sample, stored at its own time; the
        // times are reckoned from the origin so that no rounding piles up.
        const double newest = m_liveOrigin + double(m_nSampleCount - 1) * m_nInterval / 86400000.0;
        const double elapsedMs = std::trunc((dateTime - newest) * 86400000.0 + 1e-3);
        const double d = std::trunc(elapsedMs / m_nInterval);
        n = qrv::SaturatingInt32(std::min<double>(d, double(m_nCapacity) - m_nSampleCount));
        if (n <= 0)
            return false;
        // Appended in place: each poll touches only its new samples; the
        // readings blocks are brought up to date when the profile is written.
        for (int i = 0; i < probes; ++i) {
            if (IsComputedProbe(i))
                continue;
            std::vector<ReadingWord>* array = bufferOf(i);
            if (!array)
                continue;
            const int32_t end = std::min<int32_t>(m_nSampleCount + n, int32_t(array->size()));
            std::fill(array->begin() + m_nSampleCount, array->begin() + end, readings[i]);
        }
    }
    SetSampleCount(m_nSampleCount + n);
    SetOwnModified(true);
    DropCureCurveCache();
    AddDerivedChannels();
    runEventScript();
    return true;
}

void CProfileDocument::flushLiveBuffers()
{
    if (m_live.empty() || m_nLiveFlushed == m_nSampleCount)
        return;
    for (auto& [p, array] : m_live) {
        const size_t words = std::min(array.size(), size_t(m_nSampleCount));
        SetStructValue(kTagReadings, p, array.data(), int(words * 4));
    }
    m_nLiveFlushed = m_nSampleCount;
}

// --- Times ---------------------------------------------------------------------------

double CProfileDocument::runStartDate()
{
    PreserveModified keep(*this);
    double start = 0;
    GetDateValue(kTagTexts, ZLM_START_RUN_DATE_TIME, start, 0);
    return start;
}

bool CProfileDocument::GetSampleDateTime(int64_t hundredths, double& date, bool absolute)
{
    int64_t h = hundredths;
    if (!absolute)
        h += int64_t(m_nOvenStart) * m_nInterval / 10;
    date = runStartDate() + double(h / 100) / 86400.0;
    return true;
}

int32_t CProfileDocument::GetSampleAtDateTime(double date)
{
    if (m_nInterval <= 0)
        return 0;
    const double seconds = std::round((date - runStartDate()) * 86400.0);
    return qrv::SaturatingInt32(seconds / (m_nInterval / 1000.0) + 0.5);
}

int32_t CProfileDocument::GetSecondsSinceStart(double date)
{
    return qrv::SaturatingInt32(std::round((date - runStartDate()) * 86400.0));
}

void CProfileDocument::FormatSampleTime(int64_t p, int style, int decimals, std::string& text)
{
    text.clear();
    {
        PreserveModified keep(*this);
        if (GetInfo(ZLM_RELATIVE_TIME) != 0) {
#ifndef QRV_READER_BUILD
            qrv::FormatDuration(text, int(std::clamp<int64_t>(p, INT32_MIN + 1, INT32_MAX)), decimals);
#endif
            return;
        }
    }
    double date = 0;
    GetSampleDateTime(p, date, false);
    struct tm tm {};
    if (!AutomationDateToTm(date, tm)) {
        text = "??";
        return;
    }
    const char* format = "%X";
    if (style == 2 || (style != 1 && m_nDaySpan >= 1))
        format = "%d %b %Y %X";
    char buffer[128];
    if (std::strftime(buffer, sizeof buffer, format, &tm) == 0)
        buffer[0] = 0;
    text = buffer;
    if (style == 1 && decimals == 2) {
        char tail[16];
        std::snprintf(tail, sizeof tail, ".%2.2d", int(std::llabs(p % 100)));
        text += tail;
    }
}

void CProfileDocument::FormatSampleTime64(int64_t milliseconds, int style, int decimals, std::string& text)
{
    FormatSampleTime(milliseconds / 10, style, decimals, text);
}

void CProfileDocument::FormatSampleTimeHint(int decimals, std::string& text)
{
    text.clear();
#ifndef QRV_READER_BUILD
    PreserveModified keep(*this);
    qrv::FormatDurationHint(text, GetInfo(ZLM_RELATIVE_TIME) != 0 ? decimals : 4);
#else
    (void)decimals;
#endif
}

// --- Zoom table -------------------------------------------------------------------------

void CProfileDocument::AllocZoomTable(int)
{
    std::pair<int32_t, int32_t> current{0, 0};
    if (m_zoom.size() > 2)
        current = m_zoom[2];
    COvenDocument* oven = GetOvenDocument();
    int zones = 0;
    int32_t speed = 10000;
    if (m_pOvenSetup) {
        CSubDocument::PreserveModified keep(*m_pOvenSetup);
        speed = m_pOvenSetup->GetLineSpeed();
    }
    if (m_pOvenSetup && oven) {
        CSubDocument::PreserveModified keep(*oven);
        zones = std::clamp(oven->GetZoneCount(), 0, kMaxZones);
    }
    m_zoom.assign(size_t(3 + zones), {0, 0});
    if (zones > 0) {
        CSubDocument::PreserveModified keep(*oven);
        CSampleReader reader(*this);
        int64_t before = 0;
        for (int i = 1; i <= zones; ++i) {
            const int64_t length = before + oven->GetZoneLength(i);
            if (length > 0 && speed > 0)
                m_zoom[size_t(2 + i)] = {reader.SecondsToSample(double(before) * 3600.0 / speed),
                                         reader.SecondsToSample(double(length) * 3600.0 / speed)};
            before = length;
        }
    }
    m_zoom[2] = current;
    m_zoom[1] = {0, m_nSampleCount};
    m_zoom[0] = {0, m_nSampleCount};
}

// --- Reading and writing ------------------------------------------------------------------

bool CProfileDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    if (!CTemplateDocument::InitNew(type, path, v1, v2, v3))
        return false;
    SetName(path);
    AttachLink(2, {});
    AttachLink(1, {});
    ReloadCachedValues();
    AllocZoomTable(0);
    // A new profile writes a list only once something was put into it.
    m_readImages[qrv::kMarkerListIndex] = qrv::ListToImage(m_markers);
    m_readImages[qrv::kEventListIndex] = qrv::ListToImage(m_events);
    m_readImages[qrv::kTriggerListIndex] = qrv::ListToImage(m_triggers);
    m_readImages[qrv::kLimitListIndex] = qrv::ListToImage(m_limits);
    m_readAsynch = m_asynch;
    return true;
}

void CProfileDocument::readLists()
{
    readList(*this, qrv::kMarkerListIndex, m_markers, m_readProblems, "marker");
    readList(*this, qrv::kEventListIndex, m_events, m_readProblems, "event");
    const int64_t runEnd = int64_t(m_nSampleCount) * m_nInterval / 1000;
    for (auto& e : m_events)
        if (e.m_End == 0)
            e.m_End = double(runEnd);
    readList(*this, qrv::kTriggerListIndex, m_triggers, m_readProblems, "logger trigger");
    readList(*this, qrv::kAsynchBlockListIndex, m_asynch, m_readProblems, "asynchronous sample");
    readList(*this, qrv::kToleranceSectionListIndex, m_sections, m_readProblems, "tolerance band section");
    readList(*this, qrv::kLimitListIndex, m_limits, m_readProblems, "logger limit");
    m_readImages[qrv::kMarkerListIndex] = qrv::ListToImage(m_markers);
    m_readImages[qrv::kEventListIndex] = qrv::ListToImage(m_events);
    m_readImages[qrv::kTriggerListIndex] = qrv::ListToImage(m_triggers);
    m_readImages[qrv::kLimitListIndex] = qrv::ListToImage(m_limits);
    m_readAsynch = m_asynch;
}

void CProfileDocument::buildTriggerAnnotations()
{
    for (size_t i = 0; i < m_triggers.size(); ++i) {
        const auto& t = m_triggers[i];
        CGraphAnnotation a(CGraphAnnotation::Level, int(i));
        a.SetLine(0, t.m_PenWidth, 3, t.m_Colour, t.m_PenStyle);
        if (t.m_ShowText)
            a.SetText(t.m_Text, t.m_Colour);
        const double level = qrv::DecodeReadingValue(t.m_Level);
        a.SetPoints(0, level, 1000, level);
        AddAnnotation(a);
    }
}

bool CProfileDocument::Read(qrv::File& file, int type)
{
    m_strProfileName.clear();
    m_readProblems.clear();
    if (!CSubDocument::Read(file, type)) {
        // Only the blocks are there. The lists stay unread, so a save keeps
        // their blocks as they are.
        m_readProblems.push_back("The file ends inside a block: reading stopped at the damage.");
        return false;
    }
    m_bListsRead = true;
    m_strProfileName = GetStringValue(kTagInfo, 0);
    m_strName = GetStringValue(10, 0);  // the template's name
    ReloadCachedValues();
    // Readings shorter than the sample count are damage; a count beyond every
    // readings block is not taken as it stands.
    {
        int64_t longest = 0;
        for (int p = 0; p < m_nProbeCount; ++p)
            if (const CDataDisk* b = FindBlock(kTagReadings, p); isRawBlock(b))
                longest = std::max<int64_t>(longest, b->GetPayloadLength() / 4);
        if (m_nSampleCount > longest) {
            m_readProblems.push_back("The readings hold " + std::to_string(longest) + " of " +
                                     std::to_string(m_nSampleCount) + " samples.");
            m_nSampleCount = m_nCapacity = int32_t(longest);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const std::string stored = GetStringValue(10, 2 + k);
        if (stored.empty())
            continue;
        if (k == kLinkOvenSetup)
            attachStoredLink(k, stored);  // expanded inside its library folder; never in the reader
        else
            AttachLink(k, {});  // the profile's own copy
    }
    AllocZoomTable(0);
#ifndef QRV_READER_BUILD
    {
        const int32_t columns = std::clamp(GetLongValue(10, 1, 4, 0), 0, kMaxAnnotationSlots);
        m_annotations.resize(size_t(columns));
        m_annotationStamp = CDataDisk::NewStamp();
    }
    // The reader drops the record lists unread.
    readLists();
#endif
    // Saved zoom of the 2-D graph.
    if (const CDataDisk* b = FindBlock(kTagRecords, qrv::kSavedZoomIndex);
        b && b->GetStruct(m_savedZoom, int(sizeof m_savedZoom), false)) {
        m_bSavedZoomKnown = true;
#ifdef QRV_READER_BUILD
        m_bSavedZoomValid = true;
#else
        m_bSavedZoomValid = qrv::ReadSettingInt(kGraphOptions, "SaveZoom", 1) != 0;
#endif
        const float y1 = m_savedZoom[1], y2 = m_savedZoom[3];
        const float span = std::abs(y1 - y2);
        if (!(y1 >= -272 && y2 >= -272 && span >= 0.1f && span <= 10000))
            m_bSavedZoomValid = false;
    }
#ifndef QRV_READER_BUILD
    // The reader recalculates nothing and runs no script.
    Recalculate();
    AddDerivedChannels();
    runEventScript();
    buildTriggerAnnotations();
#endif
    m_bStructureOpen = true;
    return true;
}

void CProfileDocument::StoreListImage(int index, const std::vector<uint8_t>& image)
{
    if (!image.empty())
        SetStructValue(kTagRecords, index, image.data(), int(image.size()));
}

void CProfileDocument::writeLists()
{
    auto store = [&](int index, std::vector<uint8_t> image) {
        const auto it = m_readImages.find(index);
        if (it != m_readImages.end() && it->second == image)
            return;  // unchanged: the block stays as it was read
        if (image.empty())
            return;  // no image came out: no block
        StoreListImage(index, image);
        m_readImages[index] = std::move(image);
    };
    store(qrv::kMarkerListIndex, qrv::ListToImage(m_markers));
    store(qrv::kEventListIndex, qrv::ListToImage(m_events));
    store(qrv::kTriggerListIndex, qrv::ListToImage(m_triggers));
    store(qrv::kLimitListIndex, qrv::ListToImage(m_limits));
    // The asynchronous blocks: compared with those read, field by field and
    // sample by sample (the samples mostly still shared with them).
    if (m_readAsynch && sameAsynchBlocks(*m_readAsynch, m_asynch))
        return;
    std::vector<uint8_t> image = qrv::ListToImage(m_asynch);
    if (image.empty())
        return;
    StoreListImage(qrv::kAsynchBlockListIndex, image);
    m_readAsynch = m_asynch;
}

bool CProfileDocument::Write(qrv::File& file)
{
    if (IsDamaged() && !IsSavingAs()) {
        // What could not be read would be lost: the damaged file stays as it is.
        throw CDocumentFormatException("a damaged profile is saved only under another name");
    }
    auto storeZoom = [&] {
        if (m_bSavedZoomKnown || !FindBlock(kTagRecords, qrv::kSavedZoomIndex))
            SetStructValue(kTagRecords, qrv::kSavedZoomIndex, m_savedZoom, int(sizeof m_savedZoom));
    };
#ifndef QRV_READER_BUILD
    if (!IsSavingAs()) {
        IProfilePreviewSource* source = qrv::GetProfilePreviewSource();
        if (source && qrv::ReadSettingInt(kGraphOptions, "SavePreview", 0) == 0 && source->CanDrawPreviews()) {
            auto preview = [&](int graphType, int k) {
                std::vector<uint8_t> image;
                if (source->DrawPreview(*this, graphType, 100, 50, image))
                    SetPreviewImage(k, image);
            };
            preview(0, ZLM_2D_GRAPH_IMAGE);
            if (qrv::HasProductFeature(17))
                preview(1, ZLM_3D_GRAPH_IMAGE);
            if (qrv::HasProductFeature(18))
                preview(2, ZLM_TIME_ABOVE_GRAPH_IMAGE);
            if (qrv::HasProductFeature(16))
                preview(3, ZLM_GRAPH_CURE_GRAPH_IMAGE);
            else if (qrv::HasProductFeature(12))
                preview(5, ZLM_GRAPH_CURE_GRAPH_IMAGE);
        }
        if (qrv::ReadSettingInt(kGraphOptions, "SaveZoom", 1) != 0)
            storeZoom();
    }
#endif
    if (!m_bListsRead && !IsDamaged())
        storeZoom();
    if (!IsDamaged())
        writeLists();
    flushLiveBuffers();
    syncOwnCopies();
    return CTemplateDocument::Write(file);
}

void CProfileDocument::CopyBlocksFrom(const CSubDocument& other)
{
    syncOwnCopies();
    for (int tag = 0; tag <= 22; ++tag) {
        RemoveBlocks(tag, -1);
        CopyBlocks(other, tag, -1);
    }
    BlockChanged();
    DropCureCurveCache();
    syncOwnCopies();
}

// --- Free functions ---------------------------------------------------------------

void SplitAtDoubleUnderscore(const std::string& text, std::string& left, std::string& right)
{
    const size_t at = text.find("__");
    if (at == std::string::npos || at == 0) {
        left = right = text;
        return;
    }
    left = text.substr(0, at);
    right = text.substr(at + 2);
}

void JoinWithDoubleUnderscore(std::string& out, const std::string& left, const std::string& right)
{
    out = left + "__" + right;
}

void AppendNumber(long value, std::string& text) { text += std::to_string(value); }

void CombineFolderAndName(const std::string& path1, std::string& out, const std::string& path2)
{
    const size_t folderEnd = path1.find_last_of("/\\");
    const size_t nameStart = path2.find_last_of("/\\");
    out = (folderEnd == std::string::npos ? std::string() : path1.substr(0, folderEnd + 1)) +
          (nameStart == std::string::npos ? path2 : path2.substr(nameStart + 1));
}

bool AutomationDateToTm(double date, struct tm& out)
{
    // Years 100 to 9999, as automation dates allow.
    if (!std::isfinite(date) || date < -657434.0 || date >= 2958466.0)
        return false;
    int64_t day = int64_t(date);  // toward zero: the time is the distance from that day
    int64_t seconds = int64_t(std::llround(std::abs(date - double(day)) * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        day += date < 0 ? -1 : 1;
    }
    int y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(day + daysFromCivil(1899, 12, 30), y, m, d);
    out = {};
    out.tm_year = y - 1900;
    out.tm_mon = int(m) - 1;
    out.tm_mday = int(d);
    out.tm_hour = int(seconds / 3600);
    out.tm_min = int(seconds / 60 % 60);
    out.tm_sec = int(seconds % 60);
    out.tm_wday = int(((day + daysFromCivil(1899, 12, 30)) % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    out.tm_isdst = -1;
    return true;
}
