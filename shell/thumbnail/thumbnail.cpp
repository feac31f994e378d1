/*
 * Turns a profile into a PNG preview. MakeThumbnail opens the profile through the reader client,
 * takes the stored 2-D image as a handle, copies it into a Bitmap, and passes that through
 * FitThumbnail to WritePng. Each stage that fails ends the job with its own result, and the output
 * path is first touched in WritePng.
 */
#include "shell/thumbnail/thumbnail.h"

#include "shell/client/readerclient.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qrv::shell {

com::Bitmap FitThumbnail(const com::Bitmap& bitmap, int size)
{
    if (bitmap.empty() || size <= 0 || (bitmap.width <= size && bitmap.height <= size))
        return bitmap;
    // The smaller ratio keeps both sides within size: 400 x 300 into 128 gives 0.32 and so 128 x
    // 96. The floor of 1 below keeps very thin images from vanishing.
    const double scale = std::min(double(size) / bitmap.width, double(size) / bitmap.height);
    com::Bitmap out;
    out.width = std::max(1, int(bitmap.width * scale + 0.5));
    out.height = std::max(1, int(bitmap.height * scale + 0.5));
    out.bitCount = 32;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    const double sx = double(bitmap.width) / out.width, sy = double(bitmap.height) / out.height;
    for (int y = 0; y < out.height; ++y) {
        // Source rows from y0 up to, not including, y1. With a step of 3.125, row 0 covers 0 to 3
        // and row 1 covers 3 to 6, so neighbours may share an edge row. At least one row is taken,
        // which keeps n above zero in the division below.
        const int y0 = int(y * sy), y1 = std::max(y0 + 1, std::min(bitmap.height, int((y + 1) * sy + 0.999)));
        for (int x = 0; x < out.width; ++x) {
            const int x0 = int(x * sx), x1 = std::max(x0 + 1, std::min(bitmap.width, int((x + 1) * sx + 0.999)));
            uint64_t r = 0, g = 0, b = 0, n = 0;
            for (int v = y0; v < y1; ++v)
                for (int u = x0; u < x1; ++u) {
                    const uint32_t p = bitmap.pixel(u, v);
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] =
                0xFF000000u | uint32_t((r / n) << 16) | uint32_t((g / n) << 8) | uint32_t(b / n);
        }
    }
    return out;
}

bool WritePng(const com::Bitmap& bitmap, const std::string& path)
{
    if (bitmap.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built ahead of setjmp, so a jump out of libpng cannot skip its construction or destruction.
    std::vector<png_byte> row(size_t(bitmap.width) * 3);
    bool ok = png && info;
    // libpng reports errors by jumping back here with a non-zero value, which leads to the else
    // branch.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(bitmap.width), png_uint_32(bitmap.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                const uint32_t p = bitmap.pixel(x, y);
                row[size_t(x) * 3] = png_byte(p >> 16);
                row[size_t(x) * 3 + 1] = png_byte(p >> 8);
                row[size_t(x) * 3 + 2] = png_byte(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(file) != 0)
        ok = false;
    // Runs after fclose, because buffered data may fail to reach the disk only there; a partial
    // file is removed.
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

ThumbnailResult MakeThumbnail(const std::string& profile, int size, const std::string& png)
{
    com::ComPtr<IZLM_DataFile> reader;
    int32_t error = -1;
    if (OpenProfile(profile, reader, error, true) != S_OK)
        return ThumbnailResult::NoReader;
    if (error != 0)
        return ThumbnailResult::Unreadable;
    com::Variant v;
    reader->get_varProfileAttribute(ZLM_2D_GRAPH_IMAGE, &v);
    const int32_t* handle = v.asI4();
    // Owns the handle from here on, so that each return below releases it.
    com::BitmapHandle owned(handle ? *handle : 0);
    com::Bitmap bitmap;
    if (!owned || !com::GetBitmapOfHandle(owned.get(), bitmap))
        return ThumbnailResult::NoPreview;  // no image, or a block that is no bitmap
    return WritePng(FitThumbnail(bitmap, size), png) ? ThumbnailResult::Written : ThumbnailResult::WriteFailed;
}

}  // namespace qrv::shell
