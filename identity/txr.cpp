// The product identity of this build: names, registry locations, version and
// copyright texts, web addresses and the feature table. Only constants; no
// state. Another build of the suite differs only in this file.
#include "identity/txr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

int32_t nCuraval = 0;

namespace {

constexpr const char kProductName[] = "Curaval";
constexpr const char kGlobalRegistryLocationA[] = "Curaval V3";
constexpr const unsigned short kGlobalRegistryLocationW[] = {'C', 'u', 'r', 'a', 'v', 'a', 'l', ' ', 'V', '3', 0};
constexpr const char kVersionText[] = "4.0 Build 94";
constexpr const char kVersionMajor[] = "4";
constexpr const char kVersionMinor[] = "0";
constexpr const char kVersionBuild[] = "94";
constexpr uint32_t kMajor = 4, kMinor = 0, kBuild = 94;
// The legal copyright line, code page 1252 (0xA9 is the copyright sign).
constexpr const char kCopyright[] = "Copyright \xA9 1998-2008 Ostavik";
constexpr const char kWebHost[] = "https://www.ostavik.com/";
constexpr const char kContributors[] = "Ada Lindqvist and Marek Okafor";

// Feature flags 0 to 30 of this build.
constexpr unsigned char kModeFlags[31] = {
    1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1,
    1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1,
};

// Copies text into a bounded buffer, always terminated, cut to fit.
void copyBounded(char* out, size_t size, const std::string& text)
{
    if (!out || size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The year read from the copyright text: the decimal number that begins at
// its first '2'; 2008 when the text holds no '2'.
long copyrightYear(const char* text)
{
    const char* p = std::strchr(text, '2');
    if (!p)
        return 2008;
    long year = 0;
    while (*p >= '0' && *p <= '9')
        year = year * 10 + (*p++ - '0');
    return year;
}

std::string lowerNoBlanks(const char* s)
{
    std::string r;
    for (; *s; ++s) {
        if (*s == ' ')
            continue;
        r += (*s >= 'A' && *s <= 'Z') ? char(*s - 'A' + 'a') : *s;
    }
    return r;
}

std::string copyrightText(int kind)
{
    const std::string product = kProductName;
    switch (kind) {
    case 0:  // the rights notice with its years and the product name
        return product + " " + kCopyright + ". All rights reserved.";
    case 1:  // the legal copyright line alone
        return kCopyright;
    case 2:  // short form with the last copyright year
        return std::string("\xA9 ") + std::to_string(copyrightYear(kCopyright)) + " Ostavik";
    case 3:
        return kVersionText;
    default:  // credits
        return product + " " + kVersionText + ". Written by " + kContributors + ".";
    }
}

std::string productString(int page)
{
    std::string folder = std::string(kWebHost) + "downloads/software/" + lowerNoBlanks(kProductName) + "/";
    const char* name = page == 0 ? "info.php" : page == 1 ? "latest.php" : "unknown";
    char query[252];
    std::snprintf(query, sizeof query, "?major=%s&minor=%s&build=%s", kVersionMajor, kVersionMinor, kVersionBuild);
    return folder + name + query;
}

}  // namespace

extern "C" {

int GetProductNameT_s(char* out, size_t size)
{
    copyBounded(out, size, kProductName);
    return 0;
}

int GetCopyrightName_s(char* out, size_t size, int kind)
{
    copyBounded(out, size, copyrightText(kind));
    return 1;
}

int GetProductString_s(char* out, size_t size, int page)
{
    copyBounded(out, size, productString(page));
    return 0;
}

int GetGlobalRegistryNameT_s(char* out, size_t size)
{
    copyBounded(out, size, std::string(kProductName) + " V3");
    return 0;
}

int GetLocalRegistryNameT_s(char* out, size_t size)
{
    copyBounded(out, size, std::string("ZLM ") + kProductName);
    return 0;
}

int GetGlobalRegistryLocationA_s(char* out, size_t size)
{
    copyBounded(out, size, kGlobalRegistryLocationA);
    return 0;
}

int GetProductNameT(char* out) { return GetProductNameT_s(out, kTxrCallerBuffer); }
int GetCopyrightName(char* out, int kind) { return GetCopyrightName_s(out, kTxrCallerBuffer, kind); }
int GetProductString(char* out, int page) { return GetProductString_s(out, kTxrCallerBuffer, page); }
int GetGlobalRegistryNameT(char* out) { return GetGlobalRegistryNameT_s(out, kTxrCallerBuffer); }
int GetLocalRegistryNameT(char* out) { return GetLocalRegistryNameT_s(out, kTxrCallerBuffer); }
int GetGlobalRegistryLocationA(char* out) { return GetGlobalRegistryLocationA_s(out, kTxrCallerBuffer); }

int GetModeFlags(unsigned n)
{
    return n <= 30 ? kModeFlags[n] : 0;
}

int32_t DllGetVersion(TxrDllVersionInfo* info)
{
    if (!info)
        return int32_t(0x80004003u);  // no record to fill
    // The size field is not checked: every caller's record has these fields.
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformID = 1;
    return 0;
}

}  // extern "C"

int GetGlobalRegistryLocationT_s(unsigned short* out, size_t count)
{
    if (!out || count == 0)
        return 0;
    size_t n = 0;
    while (kGlobalRegistryLocationW[n] && n + 1 < count) {
        out[n] = kGlobalRegistryLocationW[n];
        ++n;
    }
    out[n] = 0;
    return 0;
}

int GetGlobalRegistryLocationT(unsigned short* out)
{
    return GetGlobalRegistryLocationT_s(out, kTxrCallerBuffer / sizeof(unsigned short));
}

extern const unsigned char kBitmap189[];
extern const size_t kBitmap189Size;
extern const unsigned char kBitmap241[];
extern const size_t kBitmap241Size;

extern "C" TXR_EXPORT int GetResourceBitmap(int id, const unsigned char** data, size_t* size)
{
    if (!data || !size)
        return 0;
    switch (id) {
    case 189: *data = kBitmap189; *size = kBitmap189Size; return 1;
    case 241: *data = kBitmap241; *size = kBitmap241Size; return 1;
    default: return 0;
    }
}
