#include "data/doctypes.h"
#include "platform/text/textutil.h"

#include <cctype>

const char* const kFileKindExtensions[8] = {
    "\\oven.ovn", "ost", "ply", "prd", "tem", "tolerance", "tarvel", "qrv",
};

namespace {

// Type number of each file kind index.
constexpr int kTypeOfFileKind[8] = {1, 2, 3, 4, 5, 7, 8, 6};
constexpr int kLibraryOfType[9] = {-1, 0, 0, 1, 3, 4, 8, 7, 6};


std::string extensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

}  // namespace

int GetDocumentIndexFromExtension(const std::string& path)
{
    const std::string ext = extensionOf(path);
    if (ext.empty())
        return -1;
    for (int i = 0; i < 8; ++i)
        if (qrv::EqualNoCase(ext, extensionOf(kFileKindExtensions[i]).empty() ? kFileKindExtensions[i]
                                                                          : extensionOf(kFileKindExtensions[i])))
            return i;
    return -1;
}

int DocumentTypeFromFileKind(int index)
{
    return index >= 0 && index < 8 ? kTypeOfFileKind[index] : 0;
}

int FileKindFromDocumentType(int type)
{
    for (int i = 0; i < 8; ++i)
        if (kTypeOfFileKind[i] == type)
            return i;
    return -1;
}

std::string DocumentExtension(int type)
{
    const int kind = FileKindFromDocumentType(type);
    if (kind < 0)
        return {};
    const std::string entry = kFileKindExtensions[kind];
    const std::string ext = extensionOf(entry);
    return ext.empty() ? entry : ext;
}

int DocumentLibraryFolder(int type)
{
    return type >= 1 && type <= 8 ? kLibraryOfType[type] : -1;
}

CSubDocument* NewSubDocumentOfType(int type, IDocumentOwner* owner)
{
    switch (type) {
    case kDocOven: return new COvenDocument(owner);
    case kDocOvenSetup: return new COvenSetupDocument(owner);
    case kDocProbe: return new CProbeDocument(owner);
    case kDocProduct: return new CProductDocument(owner);
    case kDocTemplate: return new CTemplateDocument(owner);
    case kDocProfile: return new CProfileDocument(owner);
    case kDocToleranceBand: return new CToleranceBandDocument(owner);
    case kDocTarvelCurve: return new CTarvelCurveDocument(owner);
    default: return nullptr;
    }
}
