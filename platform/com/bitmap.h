// Bitmaps handed between components by handle, the way a reader object hands
// a picture to its client: the creator makes a handle, the client reads the
// pixels and deletes the handle when done. Handles are process-wide (the
// table lives in this shared library) and never 0; every new handle is a
// new number, so asking twice gives two handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrv::com {

// Pixels as 0xAARRGGBB words, rows top-down, no padding; `bitCount` keeps the
// colour depth the picture was stored with.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    std::vector<uint32_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    uint32_t pixel(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A new handle owning the bitmap.
int32_t CreateBitmapHandle(Bitmap bitmap);
// A copy of the bitmap of a live handle; false for 0 or an unknown handle.
bool GetBitmapOfHandle(int32_t handle, Bitmap& out);
// Frees the handle; false when it was not live.
bool DeleteBitmapHandle(int32_t handle);
// Handles alive (for tests of who frees what).
size_t LiveBitmapHandles();

// Owns a handle and deletes it when it goes.
class BitmapHandle {
public:
    BitmapHandle() = default;
    explicit BitmapHandle(int32_t h) : h_(h) {}
    ~BitmapHandle() { reset(); }
    BitmapHandle(const BitmapHandle&) = delete;
    BitmapHandle& operator=(const BitmapHandle&) = delete;
    BitmapHandle(BitmapHandle&& o) noexcept : h_(o.release()) {}
    BitmapHandle& operator=(BitmapHandle&& o) noexcept
    {
        if (this != &o) {
            reset();
            h_ = o.release();
        }
        return *this;
    }
    int32_t get() const { return h_; }
    int32_t release()
    {
        const int32_t h = h_;
        h_ = 0;
        return h;
    }
    void reset()
    {
        if (h_)
            DeleteBitmapHandle(h_);
        h_ = 0;
    }
    explicit operator bool() const { return h_ != 0; }

private:
    int32_t h_ = 0;
};

}  // namespace qrv::com
