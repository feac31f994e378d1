// The product identity of the running build, read from the identity library
// txr.so next to the program. The library is loaded by absolute path only and
// its functions are looked up by name; the bounded exports are used, so no
// text can overrun a buffer.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qrv {

// File name of the identity library next to the program.
inline constexpr const char kIdentityLibraryFile[] = "txr.so";

// Shown when the identity library cannot be loaded; start-up stops after it.
std::string IdentityLoadFailureMessage();

class CProductIdentity {
public:
    CProductIdentity();
    ~CProductIdentity();
    CProductIdentity(const CProductIdentity&) = delete;
    CProductIdentity& operator=(const CProductIdentity&) = delete;

    // Loads folder/txr.so (the program folder when folder is empty). False
    // with error() set when the file is missing, does not load or lacks an
    // export. The module stays loaded until this object is destroyed.
    bool Load(const std::string& folder = {});
    bool IsLoaded() const;
    const std::string& error() const { return m_Error; }

    // The texts, converted from code page 1252 to UTF-8; empty when not loaded.
    std::string ProductName() const;
    std::string LocalRegistryName() const;
    std::string GlobalRegistryName() const;
    std::string GlobalRegistryLocation() const;
    std::string CopyrightText(int kind) const;
    std::string ProductString(int page) const;
    // Feature n of this build; false when not loaded.
    bool GetModeFlag(unsigned n) const;
    // Picture 189 or 241 of the library as bitmap-file bytes; empty when
    // missing.
    std::vector<unsigned char> Bitmap(int id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    std::string m_Error;
};

}  // namespace qrv
