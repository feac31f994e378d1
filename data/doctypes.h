// The eight document types as classes over the sub-document base, their type
// numbers, file extensions and library folders, and the file kind index that
// decides the main window's mode when a file is opened by path.
//
//   type 1 oven "oven.ovn"        library 0     file kind 0
//   type 2 oven set-up ".ost"     library 0     file kind 1
//   type 3 probe layout ".ply"    library 1     file kind 2
//   type 4 paint type ".prd"      library 3     file kind 3
//   type 5 template ".tem"        library 4     file kind 4
//   type 6 profile ".qrv"         library 8     file kind 7
//   type 7 tolerance band ".tolerance"       library 7   file kind 5
//   type 8 reference cure curve ".tarvel"    library 6   file kind 6
#pragma once

#include "data/subdocument.h"

#include <string>

enum DocumentType : int {
    kDocNone = 0,
    kDocOven = 1,
    kDocOvenSetup = 2,
    kDocProbe = 3,
    kDocProduct = 4,
    kDocTemplate = 5,
    kDocProfile = 6,
    kDocToleranceBand = 7,
    kDocTarvelCurve = 8,
};

// Extension table of the file kinds, in file kind order. Entry 0 is the
// oven's fixed file name; its extension "ovn" is what is compared.
extern const char* const kFileKindExtensions[8];
// The fixed file name of an oven inside its own folder.
inline constexpr const char kOvenFileName[] = "oven.ovn";

// File kind index 0-7 of a path by its extension, compared without regard to
// case; -1 when it is none of them.
int GetDocumentIndexFromExtension(const std::string& path);
// Document type of a file kind index, and back; 0 / -1 when out of range.
int DocumentTypeFromFileKind(int index);
int FileKindFromDocumentType(int type);
// The extension (without the dot) of a document type, empty outside 1-8.
std::string DocumentExtension(int type);
// The library folder number of a document type; -1 outside 1-8.
int DocumentLibraryFolder(int type);

class COvenDocument : public CSubDocument {
public:
    explicit COvenDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocOven; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};

class COvenSetupDocument : public CSubDocument {
public:
    explicit COvenSetupDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocOvenSetup; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};

class CProbeDocument : public CSubDocument {
public:
    explicit CProbeDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocProbe; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};

class CProductDocument : public CSubDocument {
public:
    explicit CProductDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocProduct; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};

class CTemplateDocument : public CSubDocument {
public:
    explicit CTemplateDocument(IDocumentOwner* owner = nullptr) : CSubDocument(owner) { m_nType = kDocTemplate; }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};

class CProfileDocument : public CTemplateDocument {
public:
    explicit CProfileDocument(IDocumentOwner* owner = nullptr) : CTemplateDocument(owner) { m_nType = kDocProfile; }
    // Asked as a profile with the flag set, a tolerance band or reference
    // cure curve answers as the profile it derives from.
    CSubDocument* GetAsEx(int type, bool flag) override;
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;

    // Information value n: element n of the long array (17, 1), default 0.
    // Value 6 is the logger kind (1: dew-point logger).
    int32_t GetInfo(int n);
    bool SetInfo(int n, int32_t value);
};

class CToleranceBandDocument : public CProfileDocument {
public:
    explicit CToleranceBandDocument(IDocumentOwner* owner = nullptr) : CProfileDocument(owner)
    {
        m_nType = kDocToleranceBand;
    }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};

class CTarvelCurveDocument : public CToleranceBandDocument {
public:
    explicit CTarvelCurveDocument(IDocumentOwner* owner = nullptr) : CToleranceBandDocument(owner)
    {
        m_nType = kDocTarvelCurve;
    }
    bool InitNew(int type, const std::string& path, int value1, int value2, int value3) override;
};

// A new, empty sub-document of a type number with its owner; null outside 1-8.
CSubDocument* NewSubDocumentOfType(int type, IDocumentOwner* owner);
