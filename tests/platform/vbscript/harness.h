// Runs a script with a named object "Out" whose Echo collects lines.
#pragma once

#include "platform/vbscript/convert.h"
#include "platform/vbscript/engine.h"

#include <memory>
#include <string>

namespace qrv::vbs::test {

class Collector : public HostObject {
public:
    Collector()
    {
        addMember("Echo", [this](Invoke, std::span<Value> args, const Value*) {
            std::string line;
            for (size_t i = 0; i < args.size(); ++i) {
                if (i)
                    line += ' ';
                Value v = defaultMemberValue(args[i]);
                line += v.isNull() ? std::string("Null") : toString(v);
            }
            text += line + "\n";
            return Value();
        });
    }
    std::string text;
};

struct Outcome {
    std::string out;
    bool ok = true;
    ErrorInfo error;
};

inline Outcome runScript(const std::string& script, const Locale& locale = Locale::usEnglish(), uint64_t steps = 10'000'000)
{
    Engine engine;
    engine.setLocale(locale);
    engine.setStepLimit(steps);
    auto out = std::make_shared<Collector>();
    engine.addNamedItem("Out", out);
    Outcome r;
    r.ok = engine.execute(script);
    r.out = out->text;
    if (!r.ok)
        r.error = *engine.error();
    return r;
}

}  // namespace qrv::vbs::test
