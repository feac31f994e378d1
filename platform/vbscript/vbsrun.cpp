// vbsrun FILE...: runs the files as one script, for trying scripts by hand.
// A named object WScript offers Echo, which prints its arguments separated
// by blanks and ends the line.
#include "platform/vbscript/convert.h"
#include "platform/vbscript/engine.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace qrv::vbs;

namespace {

class WScriptObject : public HostObject {
public:
    WScriptObject()
    {
        setTypeName("WScript");
        addMember("Echo", [](Invoke, std::span<Value> args, const Value*) {
            std::string line;
            for (size_t i = 0; i < args.size(); ++i) {
                if (i)
                    line += ' ';
                Value v = defaultMemberValue(args[i]);
                if (v.isNull())
                    line += "Null";
                else if (v.type() == VT::Error && v.asError() == int32_t(0x80020004))
                    continue;
                else
                    line += toString(v);
            }
            std::cout << line << '\n';
            return Value();
        });
    }
};

class ConsoleHost : public Host {
public:
    int messageBox(const std::string& prompt, int, const std::string&) override
    {
        std::cout << prompt << '\n';
        return 1;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vbsrun FILE...\n");
        return 2;
    }
    std::string text;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        text += ss.str();
        if (!text.empty() && text.back() != '\n')
            text += '\n';
    }
    Engine engine;
    ConsoleHost host;
    engine.setHost(&host);
    engine.addNamedItem("WScript", std::make_shared<WScriptObject>());
    bool ok = engine.execute(text);
    std::cout.flush();
    if (!ok) {
        const ErrorInfo& e = *engine.error();
        std::fprintf(stderr, "Error %d at line %d, column %d: %s\n", e.number, e.line + 1, e.column + 1,
            e.description.c_str());
        return 1;
    }
    return 0;
}
