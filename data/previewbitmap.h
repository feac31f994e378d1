// The preview pictures a profile keeps in raw blocks (24,k) are bitmap file
// images: a 14-byte file header starting with "BM", a 40-byte info header,
// the colour table (2^(planes x bits) entries of 4 bytes up to 8 bits per
// pixel, none above) and the pixel rows, each padded to 32 bits, bottom-up
// unless the height is negative.
#pragma once

#include "platform/com/bitmap.h"

#include <cstddef>
#include <cstdint>

class CProfileDocument;

namespace qrv {

// Decodes a bitmap file image; false (and an empty bitmap) when it is no
// uncompressed 1, 4, 8, 16, 24 or 32 bit image or its rows are not all there.
// Every size is checked against the bytes given before anything is allocated.
bool DecodeBitmapFileImage(const uint8_t* bytes, size_t size, com::Bitmap& out);

// Preview k of a profile read back: 0 when its block (24,k) is missing,
// empty, 64 KiB or larger, or shorter than it declares; otherwise non-zero,
// with `bitmap` holding the picture when the block is a bitmap file image
// and left empty when it is something else (a block that does not start
// with "BM"). A bitmap whose rows are not all there is unreadable (0).
int GetPreviewImage(CProfileDocument& profile, int k, com::Bitmap& bitmap);

}  // namespace qrv
