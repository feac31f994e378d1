// vbsrun FILE...: runs the files as one script, for trying scripts by hand.
// A named object WScript offers Echo, which prints its arguments separated
// by blanks and ends the line. An error names the file it is in, with the
// line counted in that file.
#include "platform/text/cp1252.h"
#include "platform/vbscript/convert.h"
#include "platform/vbscript/engine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

using namespace qrv::vbs;

namespace {

// Output goes to standard output through the one member registered here; the lookup of names and
// the dispatch of calls come from HostObject.
class WScriptObject : public HostObject {
public:
    WScriptObject()
    {
        setTypeName("WScript");
        // The handler pays no heed to how the member is used, so reading Echo as a property prints
        // an empty line just as a call without arguments does. It answers Empty.
        addMember("Echo", [](Invoke, std::span<Value> args, const Value*) {
            std::string line;
            for (size_t i = 0; i < args.size(); ++i) {
                if (i)
                    line += ' ';
                // An object is printed by its default member. One that is Nothing, or has no
                // default, raises 91 or 438 here, before anything of the line is printed.
                Value v = defaultMemberValue(args[i]);
                // Null and a left-out argument are sorted out before toString. Null prints as a
                // word; a left-out argument adds no text, but its blank is already there, so Echo
                // 1, , 3 prints 1 and 3 with two blanks between.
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

// Walks the text sequence by sequence: the lead byte gives the length, and the bytes after it must
// have the form 10xxxxxx. Plain ASCII passes, as does empty text.
bool validUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = uint8_t(s[i]);
        // The lead byte's top bits choose the length, 0 meaning it cannot start a sequence. A code
        // page 1252 é (0xE9) reads as the start of three bytes, so a blank following it fails the
        // check below and the text is taken as 1252.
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
    // The byte order marks are tested first because they settle the encoding; only text without
    // one has to be judged by its content.
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::string out;
        // Starts after the mark and takes whole 16-bit units, low byte first; an odd byte at the
        // end is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t c = uint8_t(bytes[i]) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
                uint32_t lo = uint8_t(bytes[i + 2]) | (uint32_t(uint8_t(bytes[i + 3])) << 8);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400
                    // + 0x200 = 0x1F600, written below as F0 9F 98 80. The extra step of 2 skips
                    // the second unit.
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
    // Code page 1252 comes last since nearly any bytes can be read as it, whereas accented 1252
    // text seldom passes as UTF-8.
    if (validUtf8(bytes))
        return bytes;
    return qrv::cp1252ToUtf8(bytes);
}

// No script of a template comes near this size; anything larger (a device
// such as /dev/zero, a wrong file) is refused rather than read without end.
constexpr size_t kMostScriptBytes = size_t(16) << 20;

const char* const kUsage =
    "usage: vbsrun [--help] [--version] FILE...\n"
    "Runs the script files as one script, in the order given (a file of\n"
    "procedures first, then the file that calls them). WScript.Echo prints its\n"
    "arguments. Exit status: 0 done, 1 the script stopped on an error, 2 a file\n"
    "could not be read.\n";

// Reads one script file; false with a message naming the file.
bool readScript(const char* path, std::string& bytes, std::string& error)
{
    struct stat st {};
    if (::stat(path, &st) != 0) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    // Asked before opening, because a folder may open as a stream and fail only at the first read,
    // with a less helpful message.
    if (S_ISDIR(st.st_mode)) {
        error = std::string(path) + ": is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The stream need not set errno when it fails to open, so a general reason stands in when
        // it is 0.
        error = std::string(path) + ": " + std::strerror(errno ? errno : EACCES);
        return false;
    }
    bytes.clear();
    char buf[1 << 16];
    // The last block is usually short: read then reports failure though gcount is above 0, and
    // those bytes still have to be kept. The next round reads nothing and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        bytes.append(buf, size_t(in.gcount()));
        // Checked after each block, so at most one 64 KiB block beyond the limit is held in
        // memory. A file of exactly 16 MiB is accepted.
        if (bytes.size() > kMostScriptBytes) {
            error = std::string(path) + ": larger than 16 MiB, refused";
            return false;
        }
    }
    // The end of the file also leaves the stream failed; bad tells a real read error from it.
    if (in.bad()) {
        error = std::string(path) + ": read failed";
        return false;
    }
    return true;
}

class ConsoleHost : public Host {
public:
    // MsgBox prints its prompt and goes on without waiting. The answer is 1 (vbOK) whichever
    // buttons the script asked for.
    int messageBox(const std::string& prompt, int, const std::string&) override
    {
        std::cout << prompt << '\n';
        return 1;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("vbsrun %s\n", QRV_VERSION);
            return 0;
        }
        // A lone "-" is not an option here; it is taken as a file name.
        if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            std::fprintf(stderr, "vbsrun: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
        if (arg != "--")
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Where each file's lines start in the script made of all of them.
    struct Part {
        const char* file;
        // Counted from 0 in the joined text, like the engine's error lines.
        int firstLine;
    };
    std::vector<Part> parts;
    std::string text;
    int lines = 0;
    for (const char* file : files) {
        std::string bytes, error;
        // The files are all read before the engine starts, so an unreadable one means that no part
        // of the script has run.
        if (!readScript(file, bytes, error)) {
            std::fprintf(stderr, "vbsrun: %s\n", error.c_str());
            return 2;
        }
        parts.push_back({file, lines});
        std::string script = scriptText(bytes);
        // Without a final line end, the next file's first statement would join this file's last
        // line, and the line count would be one short.
        if (!script.empty() && script.back() != '\n')
            script += '\n';
        for (char c : script)
            lines += c == '\n';
        text += script;
    }
    Engine engine;
    ConsoleHost host;
    engine.setHost(&host);
    engine.addNamedItem("WScript", std::make_shared<WScriptObject>());
    bool ok = engine.execute(text);
    // Echo and MsgBox output is flushed first so that it comes before the error message when both
    // streams go to the same place.
    std::cout.flush();
    if (!ok) {
        const ErrorInfo& e = *engine.error();
        const Part* in = &parts.front();
        for (const Part& p : parts)
            if (e.line >= p.firstLine)
                in = &p;
        std::fprintf(stderr, "Error %d in %s at line %d, column %d: %s\n", e.number, in->file,
                     e.line - in->firstLine + 1, e.column + 1, e.description.c_str());
        return 1;
    }
    return 0;
}
