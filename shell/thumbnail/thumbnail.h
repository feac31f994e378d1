// The thumbnail of a profile: the 2-D graph preview the main program stored
// in the file, scaled down (keeping its proportions) only when it is larger
// than the size asked for, written as a PNG file.
#pragma once

#include "platform/com/bitmap.h"

#include <string>

namespace qrv::shell {

// The bitmap fitted into size x size: itself when it fits, else scaled down
// by averaging the pixels each new pixel covers.
com::Bitmap FitThumbnail(const com::Bitmap& bitmap, int size);

// Writes an opaque 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const com::Bitmap& bitmap, const std::string& path);

enum class ThumbnailResult { Written, NoReader, Unreadable, NoPreview, WriteFailed };

// The whole job: read the profile, take its 2-D preview, fit and write it.
// Nothing is written unless there is a preview.
ThumbnailResult MakeThumbnail(const std::string& profile, int size, const std::string& png);

}  // namespace qrv::shell
