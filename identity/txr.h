// Exports of the product identity library txr. Programs never link it: they
// load txr.so from their own folder by absolute path and look the functions up
// by name (see productidentity.h for the loader).
//
// The classic exports write into a caller buffer whose size they are not told
// (callers pass 1024 bytes); narrow strings are code page 1252. Each has a
// bounded twin with an "_s" suffix that takes the buffer size, always
// terminates and cuts the text to fit.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define TXR_EXPORT __attribute__((visibility("default")))
#else
#define TXR_EXPORT
#endif

// The platform's standard version query record.
struct TxrDllVersionInfo {
    uint32_t cbSize;
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformID;  // 1: Windows
};

// Caller buffer size the classic exports assume.
constexpr size_t kTxrCallerBuffer = 1024;

extern "C" {

TXR_EXPORT extern int32_t nCuraval;

TXR_EXPORT int GetProductNameT(char* out);
TXR_EXPORT int GetCopyrightName(char* out, int kind);
TXR_EXPORT int GetProductString(char* out, int page);
TXR_EXPORT int GetModeFlags(unsigned n);
TXR_EXPORT int GetGlobalRegistryNameT(char* out);
TXR_EXPORT int GetLocalRegistryNameT(char* out);
TXR_EXPORT int GetGlobalRegistryLocationA(char* out);
TXR_EXPORT int32_t DllGetVersion(TxrDllVersionInfo* info);

// The library's pictures as bitmap files (BMP bytes, file header included):
// 189 the product name set diagonally, the backdrop of the menus; 241 a
// computer, a datalogger and a chart, the banner of the download dialogs and
// the settings wizard. The bytes belong to the library and stay valid while it
// is loaded. 1 with the data, 0 for any other id.
TXR_EXPORT int GetResourceBitmap(int id, const unsigned char** data, size_t* size);

TXR_EXPORT int GetProductNameT_s(char* out, size_t size);
TXR_EXPORT int GetCopyrightName_s(char* out, size_t size, int kind);
TXR_EXPORT int GetProductString_s(char* out, size_t size, int page);
TXR_EXPORT int GetGlobalRegistryNameT_s(char* out, size_t size);
TXR_EXPORT int GetLocalRegistryNameT_s(char* out, size_t size);
TXR_EXPORT int GetGlobalRegistryLocationA_s(char* out, size_t size);

}  // extern "C"

// Exported under the compiler's decorated name of a function taking a pointer
// to 16-bit characters and returning int; no program looks it up.
TXR_EXPORT int GetGlobalRegistryLocationT(unsigned short* out);
TXR_EXPORT int GetGlobalRegistryLocationT_s(unsigned short* out, size_t count);

// Symbol name of GetGlobalRegistryLocationT for dlsym.
#define TXR_GLOBAL_LOCATION_W_SYMBOL "_Z26GetGlobalRegistryLocationTPt"
