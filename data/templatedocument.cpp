#include "data/templatedocument.h"

#include "data/blockpeek.h"
#include "data/librarypath.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "platform/text/cp1252.h"
#include "settings/settings.h"
#include "settings/units.h"

#ifndef QRV_READER_BUILD
#include <QString>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Record size plus twice the title length is kept in 16 bits.
constexpr size_t kMaxTitleUnits = (0xFFFF - CResultColumn::kSize) / 2;
constexpr int kColumnKindStrings = 6000;
// The kind and title string of the automatic cure column.
constexpr int kCureColumnKind = 14;
constexpr int kCureColumnTitle = 1299;

bool validList(int list) { return list >= 0 && list < CTemplateDocument::kOverlayLists; }
bool validLink(int link) { return link >= 0 && link <= 2; }

#ifndef QRV_READER_BUILD
// Every occurrence of `code` replaced; the replacement is not searched again.
void replaceAll(std::string& text, const std::string& code, const std::string& with)
{
    size_t at = 0;
    while ((at = text.find(code, at)) != std::string::npos) {
        text.replace(at, code.size(), with);
        at += with.size();
    }
}

// Field `n` of a text whose fields are separated by line feeds.
std::string lineField(const std::string& text, int n)
{
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string::npos)
            return {};
        start = lf + 1;
    }
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

#endif

}  // namespace

CTemplateDocument::CTemplateDocument(IDocumentOwner* owner) : CSubDocument(owner)
{
    m_nType = kDocTemplate;
    SetLongValue(10, 1, qrv::Ui().DefaultTemperatureUnit(), kOptionTemperatureUnit);
    SetOwnModified(false);  // a fresh template holds nothing to save yet
}

CTemplateDocument::~CTemplateDocument()
{
    CTemplateDocument::Clear();
}

bool CTemplateDocument::AttachLink(int link, const std::string& path)
{
    if (!validLink(link))
        return false;
    switch (link) {
    case kLinkOvenSetup:
        m_pOvenSetup.reset();
        if (path.empty())
            return false;
        m_pOvenSetup = std::make_unique<COvenSetupDocument>(GetOwner());
        m_pOvenSetup->SetLinkingDocument(this);
        return m_pOvenSetup->Open(path, kDocOvenSetup);
    case kLinkProduct:
        m_pProduct.reset();
        if (path.empty())
            return false;
        m_pProduct = std::make_unique<CProductDocument>(GetOwner());
        m_pProduct->SetLinkingDocument(this);
        return m_pProduct->Open(path, kDocProduct);
    default:
        m_pProbe.reset();
        if (path.empty())
            return false;
        m_pProbe = std::make_unique<CProbeDocument>(GetOwner());
        m_pProbe->SetLinkingDocument(this);
        return m_pProbe->Open(path, kDocProbe);
    }
}

bool CTemplateDocument::ResolveLinkPath(const std::string& stored, std::string& path) const
{
    path = stored;
    if (!ExpandPath(path)) {
        path.clear();
        return false;
    }
    if (!path.empty())
        path = qrv::ResolveCaseInsensitive(path).string();
    return true;
}

void CTemplateDocument::attachStoredLink(int link, const std::string& stored)
{
#ifdef QRV_READER_BUILD
    // The reader opens no file a document names: a profile answers from its own blocks.
    (void)link;
    (void)stored;
    return;
#else
    std::string path;
    if (!ResolveLinkPath(stored, path)) {
        AttachLink(link, std::string());
        if (GetOwner()) {
            const qrv::FileError error(EACCES, stored, "outside its library folder");
            GetOwner()->ReportSaveLoadException(stored, &error, false, AFX_IDP_FAILED_TO_OPEN_DOC);
        }
        return;
    }
    AttachLink(link, path);
#endif
}

CSubDocument* CTemplateDocument::GetAs(int type)
{
    if (type == kDocTemplate)
        return this;
    if (m_pOvenSetup)
        if (CSubDocument* d = m_pOvenSetup->GetAs(type))
            return d;
    if (m_pProbe)
        if (CSubDocument* d = m_pProbe->GetAs(type))
            return d;
    if (m_pProduct)
        if (CSubDocument* d = m_pProduct->GetAs(type))
            return d;
    return nullptr;
}

bool CTemplateDocument::Read(qrv::File& file, int type)
{
    m_strName.clear();
    const bool ok = CSubDocument::Read(file, type);
    // A file cut short still links what its blocks name. Opening creates no
    // blocks, so an unchanged file is written back byte for byte.
    m_strName = qrv::PeekString(*this, 10, 0);
    for (int link = 0; link <= 2; ++link)
        attachStoredLink(link, qrv::PeekString(*this, 10, 2 + link));
    m_bStructureOpen = true;
    return ok;
}

void CTemplateDocument::Clear()
{
    m_pOvenSetup.reset();
    m_pProduct.reset();
    m_pProbe.reset();
    CSubDocument::Clear();
    m_strName.clear();
}

bool CTemplateDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    CSubDocument::InitNew(type, path, v1, v2, v3);
    m_strName = path;
    return true;
}

bool CTemplateDocument::SetName(const std::string& name)
{
    m_strName = name;
    return SetStringValue(10, 0, name);
}

namespace {
bool countsColumns(int option) { return option >= 4 && option < 4 + CTemplateDocument::kResultTables; }
}  // namespace

int32_t CTemplateDocument::GetOption(int n)
{
    if (n < 0)
        return 0;
    const int32_t v = GetLongValue(10, 1, n, 0);
    return countsColumns(n) ? BorneCount(v, kMaxResultColumns, HoldsBlock(14, int64_t(v) - 1)) : v;
}
bool CTemplateDocument::SetOption(int n, int32_t value) { return n >= 0 && SetLongValue(10, 1, value, n); }

bool CTemplateDocument::GetLinkPath(int link, std::string& path)
{
    path.clear();
    return validLink(link) && GetStringValue(10, 2 + link, path);
}

bool CTemplateDocument::SetLink(int link, const std::string& path)
{
    if (!validLink(link))
        return false;
    const bool stored = SetStringValue(10, 2 + link, path);
    if (!path.empty())
        attachStoredLink(link, path);
    if (link == kLinkOvenSetup)
        AllocZoomTable(0);
    return stored;
}

bool CTemplateDocument::ClearLink(int link)
{
    if (!validLink(link))
        return false;
    AttachLink(link, std::string());
    if (link == kLinkOvenSetup)
        AllocZoomTable(0);
    return true;
}

int CTemplateDocument::GetOverlayFileCount(int list)
{
    if (!validList(list))
        return 0;
    const int32_t count = GetOption(1 + list);
    return BorneCount(count, kMaxOverlayFiles, HoldsBlock(11 + list, int64_t(count) - 1));
}

bool CTemplateDocument::CountsBorneOut()
{
    // A profile is a run that may exist nowhere else: it opens, and its
    // counts are only taken as far as they are borne out.
    if (GetTypeNumber() != kDocTemplate)
        return true;
    for (int list = 0; list < kOverlayLists; ++list) {
        const int32_t count = qrv::PeekLong(*this, 10, 1, 1 + list);
        if (BorneCount(count, kMaxOverlayFiles, HoldsBlock(11 + list, int64_t(count) - 1)) != count)
            return false;
    }
    for (int table = 0; table < kResultTables; ++table) {
        const int32_t count = qrv::PeekLong(*this, 10, 1, 4 + table);
        if (BorneCount(count, kMaxResultColumns, HoldsBlock(14, int64_t(count) - 1)) != count)
            return false;
    }
    return true;
}

bool CTemplateDocument::SetOverlayFileCount(int list, int count)
{
    return validList(list) && SetOption(1 + list, count);
}

bool CTemplateDocument::GetOverlayFile(int list, int n, std::string& path)
{
    path.clear();
    if (!validList(list) || n < 0 || n >= GetOverlayFileCount(list))
        return false;
    return GetStringValue(11 + list, n, path);
}

bool CTemplateDocument::SetOverlayFile(int list, int n, const std::string& path)
{
    if (!validList(list) || n < 0)
        return false;
    if (n <= GetOverlayFileCount(list))
        SetOverlayFileCount(list, n + 1);
    return SetStringValue(11 + list, n, path);
}

// Result columns are the main program's: the reader build has no titles,
// units or column texts.
#ifndef QRV_READER_BUILD
bool CTemplateDocument::GetResultColumn(int, int n, CResultColumn& record, std::string& title)
{
    record = CResultColumn();
    title.clear();
    if (n < 0 || n > SHRT_MAX)
        return true;
    const int32_t size = GetStructSize(14, n, int32_t(CResultColumn::kSize));
    const CDataDisk* b = FindBlock(14, n);
    // A whole record only: a declared size below the record size, or above
    // what the payload holds, reads as an empty column.
    if (!b || (b->GetKind() & 0x7FFF) != CDataDisk::KindStruct || b->GetPayloadLength() == 0 ||
        size < int32_t(CResultColumn::kSize) || uint32_t(size) > b->GetPayloadLength())
        return true;
    const uint8_t* p = b->GetPayload();
    std::memcpy(record.bytes.data(), p, CResultColumn::kSize);
    const uint8_t* t = p + CResultColumn::kTitleOffset;
    const size_t room = size_t(size) - CResultColumn::kTitleOffset;
    if (record.GetWideTitle() != 0) {
        std::u16string wide;
        for (size_t i = 0; i + 1 < room; i += 2) {
            const char16_t c = char16_t(t[i] | (t[i + 1] << 8));
            if (c == 0)
                break;
            wide.push_back(c);
        }
        title = QString::fromStdU16String(wide).toStdString();
        record.bytes[CResultColumn::kTitleOffset] = 0;
        record.bytes[CResultColumn::kTitleOffset + 1] = 0;
    } else {
        const auto* text = reinterpret_cast<const char*>(t);
        title = qrv::cp1252ToUtf8(std::string_view(text, strnlen(text, room)));
        record.bytes[CResultColumn::kTitleOffset] = 0;
    }
    return true;
}

bool CTemplateDocument::SetResultColumn(int, int n, CResultColumn& record, const std::string& title)
{
    if (n < 0 || n > SHRT_MAX)
        return false;
    record.SetWideTitle(1);
    std::u16string wide = QString::fromStdString(title).toStdU16String();
    const size_t end = wide.find(u'\0');
    if (end != std::u16string::npos)
        wide.resize(end);
    if (wide.size() > kMaxTitleUnits)
        wide.resize(kMaxTitleUnits);
    std::vector<uint8_t> buffer(CResultColumn::kSize + 2 * wide.size(), 0);
    std::memcpy(buffer.data(), record.bytes.data(), CResultColumn::kSize);
    for (size_t i = 0; i < wide.size(); ++i) {
        buffer[CResultColumn::kTitleOffset + 2 * i] = uint8_t(wide[i]);
        buffer[CResultColumn::kTitleOffset + 2 * i + 1] = uint8_t(wide[i] >> 8);
    }
    // The last two bytes of the buffer stay 0: the title's terminator.
    const int size = int(buffer.size());
    CDataDisk* b = GetBlock(14, n, CDataDisk::KindStruct, size);
    return b->SetStruct(buffer.data(), size);
}

#endif

int32_t CTemplateDocument::GetResultColumnParameter(const CResultColumn& column, int i, int)
{
    const int32_t stored = column.GetParameter(i);
    CProductDocument* paint = GetLinkedProductDocument();
    switch (column.GetParameterSource(i)) {
    case CResultColumn::kSourcePaintMaximum:
        return paint ? paint->GetValue(CProductDocument::kMaxTemperature) : stored;
    case CResultColumn::kSourcePaintMinimum:
        return paint ? paint->GetValue(CProductDocument::kMinTemperature) : stored;
    default: return stored;
    }
}

#ifndef QRV_READER_BUILD
bool CTemplateDocument::GetResultColumnTitle(int table, int n, CResultColumn& record, std::string& title,
                                             int temperatureUnit, int durationStyle)
{
    if (!GetResultColumn(table, n, record, title))
        return false;
    // The cure column the paint type adds by itself is named in the language
    // shown, whichever language added it.
    if (record.GetKind() == kCureColumnKind && record.GetAutomatic() != 0) {
        const std::string cure = qrv::LoadResourceString(kCureColumnTitle);
        if (!cure.empty())
            title = cure;
    }
    if (title.find('$') == std::string::npos)
        return true;

    const int64_t stringId = int64_t(kColumnKindStrings) + record.GetKind();
    const std::string kindName =
        (stringId >= 0 && stringId <= INT_MAX) ? lineField(qrv::LoadResourceString(int(stringId)), 1) : std::string();
    replaceAll(title, "$$", kindName);

    std::string zone;
    if (COvenDocument* oven = GetOvenDocument()) {
        const int32_t range = record.GetZoomRange();
        oven->GetZoneLabel(range < 0 ? range : (range == INT_MAX ? range : range + 1), zone, 2);
    }
    replaceAll(title, "$Z", zone);

    // The formatters leave the text alone for a unit or style they do not know.
    std::string text;
    qrv::TemperatureUnitText(text, temperatureUnit);
    replaceAll(title, "$T", text);

    for (int i = 0; i < 3; ++i) {
        std::string value;
        if (record.GetParameterSource(i) == CResultColumn::kSourceProbeMaximum)
            value = "*#*";
        else
            qrv::FormatTemperature(value, qrv::ReadingWord(GetResultColumnParameter(record, i, -1)), temperatureUnit);
        replaceAll(title, "$P" + std::to_string(i + 1), value);
    }

    text.clear();
    qrv::FormatRateUnit(text, temperatureUnit);
    replaceAll(title, "$R", text);
    text.clear();
    qrv::FormatDurationHint(text, durationStyle);
    replaceAll(title, "$H", text);
    for (int i = 0; i < 3; ++i) {
        text.clear();
        qrv::FormatDuration(text, record.GetDuration(i), durationStyle);
        replaceAll(title, "$A" + std::to_string(i + 1), text);
    }
    return true;
}

#endif

bool CTemplateDocument::GetScriptText(int n, std::string& text) { return GetStringValue(15, n, text); }
bool CTemplateDocument::SetScriptText(int n, const std::string& text) { return SetStringValue(15, n, text); }

bool CTemplateDocument::GetPackedOption(int n, int& low, int& high)
{
    const uint32_t word = n < 0 ? 0 : uint32_t(GetLongValue(17, 26, n, 0));
    low = int(word & 0xFF);
    high = int((word >> 16) & 0xFF);
    return true;
}

bool CTemplateDocument::SetPackedOption(int n, int low, int high)
{
    const uint32_t word = ((uint32_t(high) << 16) & 0xFFFFFF) | (uint32_t(low) & 0xFF);
    return n >= 0 && SetLongValue(17, 26, int32_t(word), n);
}

bool CTemplateDocument::GetInfoText(int n, std::string& text)
{
    const bool ok = GetStringValue(21, n, text);
    if (n == 1 && text.empty())
        GetComputerUserName(text);
    return ok;
}

bool CTemplateDocument::SetInfoText(int n, const std::string& text) { return SetStringValue(21, n, text); }

bool GetSystemUserName(std::string& text)
{
    text.clear();
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found) {
        // The comment field holds the full name first, then office and
        // telephone numbers after commas.
        if (found->pw_gecos) {
            std::string full = found->pw_gecos;
            full.resize(std::min(full.find(','), full.size()));
            const size_t first = full.find_first_not_of(' ');
            const size_t last = full.find_last_not_of(' ');
            if (first != std::string::npos)
                text = full.substr(first, last - first + 1);
        }
        if (text.empty() && found->pw_name)
            text = found->pw_name;
    }
    if (text.empty())
        if (const char* env = ::getenv("USER"))
            text = env;
    return !text.empty();
}

bool GetComputerUserName(std::string& text)
{
    text.clear();
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0]) {
        std::string h(host);
        if (const size_t dot = h.find('.'); dot != std::string::npos)
            h.resize(dot);  // the computer's own name, not its domain
        text = h.substr(0, 15) + "\\";
    }
    std::string user;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        user = found->pw_name;
    if (user.empty())
        if (const char* env = ::getenv("USER"))
            user = env;
    if (user.empty())
        return false;
    text += user.substr(0, 99);
    return true;
}
