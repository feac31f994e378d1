// The exported side of one language library. The language's constants come
// as compile definitions; the tables come from the generated source.
#include "lang/langexports.h"
#include "lang/langtable.h"

#include <cstring>

namespace {

const qrv::LangTable* findTable(const char* name)
{
    if (!name)
        return nullptr;
    for (unsigned i = 0; i < kQrvLangTableCount; ++i)
        if (std::strcmp(kQrvLangTables[i].name, name) == 0)
            return &kQrvLangTables[i];
    return nullptr;
}

// An array with its length written to *count.
template <class T>
const T* withCount(const T* items, unsigned n, unsigned* count)
{
    if (count)
        *count = n;
    return items;
}

}  // namespace

extern "C" {

int GetFlagId(void)
{
    return QRV_LANG_FLAG;
}

char* GetStringName(char* buffer, int length)
{
    static const char name[] = QRV_LANG_NAME;
    if (!buffer || length <= 0)
        return buffer;
    // Names are single-byte code page 1252 text, so no character can be cut
    // in half at the end of the buffer.
    const size_t n = sizeof name - 1;
    size_t i = 0;
    for (; i < size_t(length) && i < n; ++i)
        buffer[i] = name[i];
    for (; i < size_t(length); ++i)
        buffer[i] = '\0';
    return buffer;
}

unsigned QrvLangLanguageId(void)
{
    return QRV_LANG_ID;
}

unsigned QrvLangResourceLanguage(void)
{
    return QRV_LANG_RESOURCE_ID;
}

const char* QrvLangFindText(const char* table, unsigned key1, unsigned key2)
{
    const qrv::LangTable* t = findTable(table);
    if (!t)
        return nullptr;
    uint32_t lo = 0, hi = t->count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const qrv::LangEntry& e = t->entries[mid];
        if (e.key1 < key1 || (e.key1 == key1 && e.key2 < key2))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < t->count && t->entries[lo].key1 == key1 && t->entries[lo].key2 == key2)
        return t->entries[lo].text;
    return nullptr;
}

unsigned QrvLangEntryCount(const char* table)
{
    const qrv::LangTable* t = findTable(table);
    return t ? t->count : 0;
}

const char* QrvLangEntryAt(const char* table, unsigned index, unsigned* key1, unsigned* key2)
{
    const qrv::LangTable* t = findTable(table);
    if (!t || index >= t->count)
        return nullptr;
    if (key1)
        *key1 = t->entries[index].key1;
    if (key2)
        *key2 = t->entries[index].key2;
    return t->entries[index].text;
}

unsigned QrvLangTableCount(void)
{
    return kQrvLangTableCount;
}

const char* QrvLangTableName(unsigned index)
{
    return index < kQrvLangTableCount ? kQrvLangTables[index].name : nullptr;
}

const qrv::LangMenuItem* QrvLangMenuItems(unsigned* count)
{
    return withCount(kQrvLangMenuItems, kQrvLangMenuItemCount, count);
}

const qrv::LangToolbarButton* QrvLangToolbarButtons(unsigned* count)
{
    return withCount(kQrvLangToolbarButtons, kQrvLangToolbarButtonCount, count);
}

const qrv::LangAccelerator* QrvLangAccelerators(unsigned* count)
{
    return withCount(kQrvLangAccelerators, kQrvLangAcceleratorCount, count);
}

const qrv::LangPicture* QrvLangPictures(unsigned* count)
{
    return withCount(kQrvLangPictures, kQrvLangPictureCount, count);
}

}  // extern "C"
