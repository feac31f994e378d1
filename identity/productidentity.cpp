#include "identity/productidentity.h"

#include "identity/programfolder.h"
#include "platform/text/cp1252.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstddef>

namespace qrv {

namespace {

using TextFn = int (*)(char*, size_t);
using KindTextFn = int (*)(char*, size_t, int);
using FlagFn = int (*)(unsigned);
using BitmapFn = int (*)(int, const unsigned char**, size_t*);

constexpr size_t kTextBuffer = 1024;

}  // namespace

std::string IdentityLoadFailureMessage()
{
    return std::string("Unable to load resource DLL ") + kIdentityLibraryFile + ". Try re-installing the software";
}

struct CProductIdentity::Impl {
    void* handle = nullptr;
    TextFn productName = nullptr;
    TextFn localName = nullptr;
    TextFn globalName = nullptr;
    TextFn globalLocation = nullptr;
    KindTextFn copyright = nullptr;
    KindTextFn productString = nullptr;
    FlagFn modeFlags = nullptr;
    BitmapFn bitmap = nullptr;

    ~Impl()
    {
        if (handle)
            ::dlclose(handle);
    }

    static std::string call(TextFn fn)
    {
        if (!fn)
            return {};
        char buf[kTextBuffer] = {};
        fn(buf, sizeof buf);
        return cp1252ToUtf8(buf);
    }
    static std::string call(KindTextFn fn, int arg)
    {
        if (!fn)
            return {};
        char buf[kTextBuffer] = {};
        fn(buf, sizeof buf, arg);
        return cp1252ToUtf8(buf);
    }
};

CProductIdentity::CProductIdentity() = default;
CProductIdentity::~CProductIdentity() = default;

bool CProductIdentity::Load(const std::string& folder)
{
    m_Impl.reset();
    m_Error.clear();
    const std::string dir = folder.empty() ? ProgramFolder() : folder;
    const std::string path = ModulePathIn(dir, kIdentityLibraryFile);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        m_Error = IdentityLoadFailureMessage();
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!impl->handle) {
        m_Error = IdentityLoadFailureMessage();
        return false;
    }
    auto sym = [&](const char* name) { return ::dlsym(impl->handle, name); };
    impl->productName = reinterpret_cast<TextFn>(sym("GetProductNameT_s"));
    impl->localName = reinterpret_cast<TextFn>(sym("GetLocalRegistryNameT_s"));
    impl->globalName = reinterpret_cast<TextFn>(sym("GetGlobalRegistryNameT_s"));
    impl->globalLocation = reinterpret_cast<TextFn>(sym("GetGlobalRegistryLocationA_s"));
    impl->copyright = reinterpret_cast<KindTextFn>(sym("GetCopyrightName_s"));
    impl->productString = reinterpret_cast<KindTextFn>(sym("GetProductString_s"));
    impl->modeFlags = reinterpret_cast<FlagFn>(sym("GetModeFlags"));
    impl->bitmap = reinterpret_cast<BitmapFn>(sym("GetResourceBitmap"));
    if (!impl->productName || !impl->localName || !impl->globalLocation || !impl->modeFlags) {
        m_Error = IdentityLoadFailureMessage();
        return false;
    }
    m_Impl = std::move(impl);
    return true;
}

bool CProductIdentity::IsLoaded() const { return m_Impl != nullptr; }

std::string CProductIdentity::ProductName() const { return m_Impl ? Impl::call(m_Impl->productName) : std::string(); }
std::string CProductIdentity::LocalRegistryName() const { return m_Impl ? Impl::call(m_Impl->localName) : std::string(); }
std::string CProductIdentity::GlobalRegistryName() const { return m_Impl ? Impl::call(m_Impl->globalName) : std::string(); }
std::string CProductIdentity::GlobalRegistryLocation() const
{
    return m_Impl ? Impl::call(m_Impl->globalLocation) : std::string();
}
std::string CProductIdentity::CopyrightText(int kind) const
{
    return m_Impl ? Impl::call(m_Impl->copyright, kind) : std::string();
}
std::string CProductIdentity::ProductString(int page) const
{
    return m_Impl ? Impl::call(m_Impl->productString, page) : std::string();
}
bool CProductIdentity::GetModeFlag(unsigned n) const
{
    return m_Impl && m_Impl->modeFlags && m_Impl->modeFlags(n) != 0;
}

std::vector<unsigned char> CProductIdentity::Bitmap(int id) const
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!m_Impl || !m_Impl->bitmap || !m_Impl->bitmap(id, &data, &size) || !data)
        return {};
    return std::vector<unsigned char>(data, data + size);
}

}  // namespace qrv
