// Settings files are edited by hand. Whatever a file holds, reading it must
// not crash; a file we can read is written back the same way every time, and
// a value set in it reads back.
#include "platform/registry/registry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const auto syntax : {qrv::registry::Syntax::Regedit, qrv::registry::Syntax::Ini}) {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        qrv::registry::Document doc(syntax);
        std::string error;
        if (!doc.parse(text, error))
            continue;
        const std::string once = doc.format();
        qrv::registry::Document again(syntax);
        if (!again.parse(once, error) || again.format() != once)
            std::abort();
        const auto value = qrv::registry::Value::ofString("set by the fuzzer");
        again.setValue("HKEY_CURRENT_USER\\Software\\QRV\\Fuzz", "Name", value);
        qrv::registry::Document third(syntax);
        if (!third.parse(again.format(), error) || third.value("HKEY_CURRENT_USER\\Software\\QRV\\Fuzz", "Name") != value)
            std::abort();
    }
    return 0;
}
