#include "data/tolerancebanddocument.h"

#include "data/profilerecords.h"
#include "platform/file/file.h"


namespace {
constexpr int kTagBand = 28;
constexpr int kTagRecordImages = 27;
constexpr int kDefaultColourSetting = 38;
}  // namespace

bool CToleranceBandDocument::Read(qrv::File& file, int type)
{
    const bool ok = CProfileDocument::Read(file, type);
    if (ok)
        m_bStructureOpen = true;
    return ok;
}

bool CToleranceBandDocument::Write(qrv::File& file)
{
    if (!IsSavingAs()) {
        const qrv::CToleranceBandSectionList& sections = GetToleranceSections();
        const std::vector<uint8_t> image = qrv::ListToImage(sections);
        const CDataDisk* stored = FindBlock(kTagRecordImages, qrv::kToleranceSectionListIndex);
        bool keep = false;
        if (stored && stored->GetPayloadLength() > 0 && stored->GetPayload()) {
            // A list as it was read keeps its block byte for byte, also when
            // the block could not be read whole: nothing read is lost.
            qrv::CToleranceBandSectionList asRead;
            qrv::ImageToList(stored->GetPayload(), stored->GetPayloadLength(), asRead, nullptr);
            keep = qrv::ListToImage(asRead) == image;
        } else {
            keep = sections.empty();  // no sections, no block: nothing to store
        }
        if (!keep && !image.empty())
            SetStructValue(kTagRecordImages, qrv::kToleranceSectionListIndex, image.data(), int(image.size()));
    }
    return CProfileDocument::Write(file);
}

void CToleranceBandDocument::Clear()
{
    // The whole profile is cleared, not only the blocks: the profile's own
    // copies of its layout and paint type share the block list, and lists
    // kept from an earlier file would survive into the next one read.
    CProfileDocument::Clear();
}

bool CToleranceBandDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    return CProfileDocument::InitNew(type, path, v1, v2, v3);
}

int CToleranceBandDocument::GetThickness()
{
    const int32_t t = GetLongValue(kTagBand, 0, 0, 0);
    return t == 0 ? GetDefaultThickness() : t;
}

bool CToleranceBandDocument::SetThickness(int thickness) { return SetLongValue(kTagBand, 0, thickness, 0); }

qrv::Colour CToleranceBandDocument::GetColour(int n, int& flag)
{
    return SplitColourWord(n < 0 ? 0 : GetLongValue(kTagBand, 1, n, 0), flag, kDefaultColourSetting);
}

bool CToleranceBandDocument::SetColour(int n, qrv::Colour colour)
{
    return n >= 0 && SetLongValue(kTagBand, 1, MakeColourWord(colour, 1), n);
}

bool CToleranceBandDocument::GetDisplayName(std::string& name) { return GetStringValue(kTagBand, 2, name); }
bool CToleranceBandDocument::SetDisplayName(const std::string& name) { return SetStringValue(kTagBand, 2, name); }
