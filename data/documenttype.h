// The eight document types: their type numbers, file extensions and library
// folders, and the file kind index that decides the main window's mode when a
// file is opened by path.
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

class IDocumentOwner;
class CSubDocument;

// A new, empty sub-document of a type number with its owner; null outside 1-8.
CSubDocument* NewSubDocumentOfType(int type, IDocumentOwner* owner);
