// vbsrun FILE...: runs the files as one script, for trying scripts by hand.
// A named object WScript offers Echo, which prints its arguments separated
// by blanks and ends the line.
#include "platform/text/cp1252.h"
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

bool validUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = uint8_t(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// Script files from the other platform: UTF-16 with a byte order mark,
// UTF-8 with or without one, or code page 1252.
std::string scriptText(const std::string& bytes)
{
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t c = uint8_t(bytes[i]) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
                uint32_t lo = uint8_t(bytes[i + 2]) | (uint32_t(uint8_t(bytes[i + 3])) << 8);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            if (c < 0x80) out += char(c);
            else if (c < 0x800) { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
            else if (c < 0x10000) { out += char(0xE0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
            else { out += char(0xF0 | (c >> 18)); out += char(0x80 | ((c >> 12) & 0x3F)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
        }
        return out;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    if (validUtf8(bytes))
        return bytes;
    return qrv::cp1252ToUtf8(bytes);
}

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
        text += scriptText(ss.str());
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
