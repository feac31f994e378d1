#include "data/productdocument.h"

#include "data/blockpeek.h"
#include "data/readingword.h"
#include "data/resourceformat.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "platform/text/cp1252.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
enum : int { IDS_CONSTRAINT_NUMBER = 1054 };
// Record size plus name length is kept in 16 bits.
constexpr size_t kMaxConstraintName = 0xFFFF - CConstraintRecord::kSize;
}  // namespace

CProductDocument::CProductDocument(IDocumentOwner* owner) : CSubDocument(owner)
{
    m_nType = kDocProduct;
    SetLongValue(8, 1, qrv::Ui().DefaultTemperatureUnit(), kTemperatureUnit);
    SetOwnModified(false);  // a fresh paint type holds nothing to save yet
}

bool CProductDocument::AttachBlocks(CDataDisk* first, int type)
{
    m_strName.clear();
    const bool ok = CSubDocument::AttachBlocks(first, type);
    if (ok) {
        m_strName = qrv::PeekString(*this, 8, 0);  // opening leaves the blocks as they are
        m_bStructureOpen = true;
    }
    return ok;
}

bool CProductDocument::Read(qrv::File& file, int type)
{
    m_strName.clear();
    const bool ok = CSubDocument::Read(file, type);
    if (ok) {
        m_strName = qrv::PeekString(*this, 8, 0);
        m_bStructureOpen = true;
    }
    return ok;
}

void CProductDocument::Clear()
{
    CSubDocument::Clear();
    m_strName.clear();
}

bool CProductDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    CSubDocument::InitNew(type, path, v1, v2, v3);
    m_strName = path;
    SetValue(kMinTemperature, int32_t(qrv::EncodeTemperature(50.0)));
    SetValue(kMaxTemperature, int32_t(qrv::EncodeTemperature(250.0)));
    return true;
}

namespace {
// Cure point n is element n of (8, 3) and (8, 4); constraint n the block (9, n).
bool holdsCurePoint(const CSubDocument& d, int64_t n) { return d.HoldsElement(8, 3, n) || d.HoldsElement(8, 4, n); }
}  // namespace

int32_t CProductDocument::GetValue(int n)
{
    if (n < 0)
        return 0;
    const int32_t v = GetLongValue(8, 1, n, 0);
    switch (n) {
    case kAlwaysOne: return 1;
    case kCurePointCount: return v < 2 ? 2 : BorneCount(v, kMaxCurePoints, holdsCurePoint(*this, int64_t(v) - 1));
    case kConstraintCount: return v <= 0 ? 1 : BorneCount(v, kMaxConstraints, HoldsBlock(9, int64_t(v) - 1));
    default: return v;
    }
}

bool CProductDocument::CountsBorneOut()
{
    const int32_t points = qrv::PeekLong(*this, 8, 1, kCurePointCount);
    const int32_t constraints = qrv::PeekLong(*this, 8, 1, kConstraintCount);
    return BorneCount(points, kMaxCurePoints, holdsCurePoint(*this, int64_t(points) - 1)) == points &&
           BorneCount(constraints, kMaxConstraints, HoldsBlock(9, int64_t(constraints) - 1)) == constraints;
}

bool CProductDocument::SetValue(int n, int32_t value) { return n >= 0 && SetLongValue(8, 1, value, n); }

qrv::Colour CProductDocument::GetConstraintColour(int n, int& flag)
{
    return SplitColourWord(n < 0 ? 0 : GetLongValue(8, 2, n, 0), flag, n + 29);
}

bool CProductDocument::SetConstraintColour(int n, int flag, qrv::Colour colour)
{
    return n >= 0 && SetLongValue(8, 2, MakeColourWord(colour, flag), n);
}

bool CProductDocument::GetCurePoint(int n, int32_t* time, int32_t* temperature)
{
    if (time)
        *time = n < 0 ? 0 : GetLongValue(8, 3, n, 0);
    if (temperature)
        *temperature = n < 0 ? 0 : GetLongValue(8, 4, n, 0);
    return true;
}

bool CProductDocument::SetCurePoint(int n, int32_t time, int32_t temperature)
{
    if (n < 0 || !SetLongValue(8, 3, time, n))
        return false;
    return SetLongValue(8, 4, temperature, n);
}

bool CProductDocument::GetConstraint(int n, CConstraintRecord& record, std::string& name)
{
    record = CConstraintRecord();
    const int32_t size = GetStructSize(9, n, int32_t(CConstraintRecord::kSize));
    const CDataDisk* b = FindBlock(9, n);
    // The record must be whole: a declared size below the record size, or a
    // payload shorter than its declared size, is a damaged record.
    const bool whole = b && (b->GetKind() & 0x7FFF) == CDataDisk::KindStruct && b->GetPayloadLength() > 0 &&
                       size >= int32_t(CConstraintRecord::kSize) && uint32_t(size) <= b->GetPayloadLength();
    if (!whole) {
        name = qrv::FormatResourceString(IDS_CONSTRAINT_NUMBER, long(n) + 1);
        return true;
    }
    const uint8_t* p = b->GetPayload();
    std::memcpy(record.bytes.data(), p, CConstraintRecord::kSize);
    const auto* text = reinterpret_cast<const char*>(p + CConstraintRecord::kNameOffset);
    const size_t room = size_t(size) - CConstraintRecord::kNameOffset;
    name = qrv::cp1252ToUtf8(std::string_view(text, strnlen(text, room)));
    record.bytes[CConstraintRecord::kNameOffset] = 0;
    return true;
}

bool CProductDocument::SetConstraint(int n, const CConstraintRecord& record, const std::string& name)
{
    if (n < 0)
        return false;
    std::string bytes = qrv::utf8ToCp1252(name);
    bytes.resize(std::min(strnlen(bytes.c_str(), bytes.size()), kMaxConstraintName));
    std::vector<uint8_t> buffer(CConstraintRecord::kSize + bytes.size(), 0);
    std::memcpy(buffer.data(), record.bytes.data(), CConstraintRecord::kSize);
    std::memcpy(buffer.data() + CConstraintRecord::kNameOffset, bytes.data(), bytes.size());
    const int size = int(buffer.size());
    // The block takes the new size as its declared size.
    CDataDisk* b = GetBlock(9, n, CDataDisk::KindStruct, size);
    return b->SetStruct(buffer.data(), size);
}

bool CProductDocument::SetName(const std::string& name)
{
    m_strName = name;
    return SetStringValue(8, 0, name);
}
