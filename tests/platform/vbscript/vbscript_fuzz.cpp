// Feeds arbitrary text to the parser and runner under a step budget.
#include "platform/vbscript/engine.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    using namespace qrv::vbs;
    Engine engine;
    engine.setLocale(Locale::usEnglish());
    engine.setStepLimit(5000);
    engine.setCallDepthLimit(64);
    Limits limits;
    limits.maxStringBytes = 64 << 10;
    limits.maxArrayElements = 1 << 14;
    engine.setLimits(limits);
    auto obj = std::make_shared<HostObject>();
    obj->addMember("Echo", [](Invoke, std::span<Value>, const Value*) { return Value(); });
    engine.addNamedItem("WScript", obj);
    engine.execute(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
