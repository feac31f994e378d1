#include "platform/com/bitmap.h"

#include <mutex>
#include <unordered_map>

namespace qrv::com {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<int32_t, Bitmap> bitmaps;
    int32_t next = 0;
};

Table& table()
{
    static Table t;
    return t;
}

}  // namespace

int32_t CreateBitmapHandle(Bitmap bitmap)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    do {
        t.next = t.next == INT32_MAX ? 1 : t.next + 1;
    } while (t.bitmaps.count(t.next));
    t.bitmaps.emplace(t.next, std::move(bitmap));
    return t.next;
}

bool GetBitmapOfHandle(int32_t handle, Bitmap& out)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.bitmaps.find(handle);
    if (it == t.bitmaps.end())
        return false;
    out = it->second;
    return true;
}

bool DeleteBitmapHandle(int32_t handle)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.bitmaps.erase(handle) != 0;
}

size_t LiveBitmapHandles()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.bitmaps.size();
}

}  // namespace qrv::com
