// Exports of a language library (txr409.so, txr407.so, ...). Programs load
// the library of their language from their own folder and look these up by
// name. GetFlagId and GetStringName tell the language choosers which
// language a library is; the QrvLang* functions look texts up by id.
#pragma once

#include "lang/langtable.h"

#if defined(__GNUC__)
#define QRV_LANG_EXPORT __attribute__((visibility("default")))
#else
#define QRV_LANG_EXPORT
#endif

extern "C" {

// The language's flag picture number (0 English ... 6 Chinese).
QRV_LANG_EXPORT int GetFlagId(void);
// Copies the language's own name (code page 1252) into buffer: at most length
// bytes, the rest of the length filled with zero bytes, no terminator when the
// name fills all of it. Returns buffer.
QRV_LANG_EXPORT char* GetStringName(char* buffer, int length);

// Language identifier of the file name (0x409 for txr409.so).
QRV_LANG_EXPORT unsigned QrvLangLanguageId(void);
// Language of the resources themselves (2057 for the English library).
QRV_LANG_EXPORT unsigned QrvLangResourceLanguage(void);
// The UTF-8 text of (key1, key2) in the named table; null when missing.
QRV_LANG_EXPORT const char* QrvLangFindText(const char* table, unsigned key1, unsigned key2);
// Walking a table in key order: its size, and entry i (null past the end).
QRV_LANG_EXPORT unsigned QrvLangEntryCount(const char* table);
QRV_LANG_EXPORT const char* QrvLangEntryAt(const char* table, unsigned index, unsigned* key1, unsigned* key2);
QRV_LANG_EXPORT unsigned QrvLangTableCount(void);
QRV_LANG_EXPORT const char* QrvLangTableName(unsigned index);

// The menus, tool bars, accelerators and pictures, each as one array in its
// sort order (langtable.h); the count is written to *count.
QRV_LANG_EXPORT const qrv::LangMenuItem* QrvLangMenuItems(unsigned* count);
QRV_LANG_EXPORT const qrv::LangToolbarButton* QrvLangToolbarButtons(unsigned* count);
QRV_LANG_EXPORT const qrv::LangAccelerator* QrvLangAccelerators(unsigned* count);
QRV_LANG_EXPORT const qrv::LangPicture* QrvLangPictures(unsigned* count);

}  // extern "C"
