// Damaged documents of every type opened the way the program opens them: each
// is refused, or opened as damaged, with one message naming the file, and
// nothing is read past what the file holds. A plain program, not a GoogleTest
// one, so that the sanitizer build runs it too; it prints every case that
// failed and exits with 1.
#include "data/srcdoc.h"

#include "data/uiservices.h"
#include "tests/data/blockfile/blockbytes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

using namespace blockbytes;
namespace fs = std::filesystem;

namespace {

struct RecordingUi : qrv::UiServices {
    int MessageBox(const std::string& text, const std::string&, unsigned flags) override
    {
        messages.push_back(text);
        return (flags & 0xF) == qrv::MB_YESNOCANCEL ? qrv::IDCANCEL : qrv::IDOK;
    }
    std::vector<std::string> messages;
};

struct TypeCase {
    int type;
    const char* file;
};

const TypeCase kTypes[] = {
    {1, "oven.ovn"}, {2, "line A.ost"}, {3, "layout.ply"}, {4, "powder.prd"},
    {5, "standard.tem"}, {6, "run 12.qrv"}, {7, "band.tolerance"}, {8, "curve.tarvel"},
};

// A sound document: a name and a long array.
Bytes goodDocument()
{
    return concat({stringBlock(2, 4, "name"), longBlock(17, 1, {0, 0, 0, 0, 0, 0, 0})});
}

Bytes shortBlock(int16_t tag, int16_t index, int16_t value)
{
    const Bytes p{uint8_t(value), uint8_t(uint16_t(value) >> 8)};
    return block(2, tag, index, 0, 3, 0, p);
}

struct Damage {
    const char* name;
    Bytes bytes;
    bool emptyDocument = false;  // opens as an empty document, without a message
    bool profileOpens = false;   // a run opens without a message (its counts are taken as far as borne out)
};

std::vector<Damage> damages()
{
    const Bytes good = goodDocument();
    std::vector<Damage> all;
    all.push_back({"zero bytes", {}, true});
    // The first block's header and nothing of its payload.
    all.push_back({"cut after the header", Bytes(good.begin(), good.begin() + 16)});
    // A block whose payload length runs past the end of the file.
    all.push_back({"block size past the end",
                   concat({stringBlock(2, 4, "name"), block(0x7FFFFFF0u, 17, 1, 0, 5, 0, {1, 0, 0, 0})})});
    // A long array whose byte count runs past the end by a little.
    all.push_back({"count past the end",
                   concat({stringBlock(2, 4, "name"), block(32, 17, 1, 0, 5, 0, {0, 0, 0, 0, 0, 0, 0, 0})})});
    // The file ends inside the header of its second block.
    all.push_back({"cut inside a header", concat({stringBlock(2, 4, "name"), Bytes(good.begin(), good.begin() + 9)})});
    all.push_back({"file of zeros", Bytes(4096, 0)});
    std::mt19937 random(54);
    Bytes noise(4096);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    all.push_back({"random bytes", noise});
    // Random bytes after a sound first block.
    all.push_back({"random after a block", concat({stringBlock(2, 4, "name"), noise})});
    // Sound blocks whose counts claim far more than the file holds: zones and
    // controls of an oven, probes of a layout, cure points and constraints of
    // a paint type, files of a template's overlay lists.
    const int32_t most = 0x7FFFFFFF;
    all.push_back({"counts past what the file holds",
                   concat({stringBlock(2, 4, "name"), shortBlock(2, 0, 0x7FFF), shortBlock(2, 9, 0x7FFF),
                           longBlock(6, 2, {0, 0, 0, 0, 0, 0, most}), longBlock(8, 1, {0, 0, most, most}),
                           longBlock(10, 1, {0, most, most, most, most, most}), longBlock(2, 7, {0, 1000, 2000})}),
                   false, true});
    return all;
}

}  // namespace

int main()
{
    char pattern[] = "/tmp/qrvdamaged.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path dir(made);
    RecordingUi ui;
    qrv::SetUiServices(&ui);

    int failures = 0;
    auto fail = [&](const std::string& where, const std::string& what) {
        std::fprintf(stderr, "FAILED %s: %s\n", where.c_str(), what.c_str());
        ++failures;
    };
    for (const Damage& damage : damages()) {
        for (const TypeCase& t : kTypes) {
            const std::string where = std::string(damage.name) + ", " + t.file;
            const std::string path = (dir / t.file).string();
            writeFile(path, damage.bytes);
            ui.messages.clear();
            CSrcDoc doc;
            const bool opened = doc.OpenDocumentOfType(path, t.type);
            std::fprintf(stderr, "%s: %s, %zu message(s)%s%s\n", where.c_str(), opened ? "opened" : "refused",
                         ui.messages.size(), ui.messages.empty() ? "" : ": ",
                         ui.messages.empty() ? "" : ui.messages.front().c_str());
            if (damage.emptyDocument) {
                // An empty file is a block file without blocks, of every type.
                if (!opened || !ui.messages.empty())
                    fail(where, "an empty file did not open as an empty document without a message");
                continue;
            }
            if (damage.profileOpens && t.type >= 6 && opened && ui.messages.empty())
                continue;
            // A set-up keeps no counts of its own; the oven beside it is
            // refused as an oven and named as such.
            if (damage.profileOpens && t.type == 2)
                continue;
            if (ui.messages.size() != 1) {
                fail(where, std::to_string(ui.messages.size()) + " messages, one expected");
                continue;
            }
            const std::string& message = ui.messages.front();
            if (message.find(path) == std::string::npos)
                fail(where, "the message does not name the file: " + message);
            if (opened && message.find("damaged") == std::string::npos)
                fail(where, "opened without saying the file is damaged: " + message);
            if (!opened && doc.GetSubDocument() != nullptr)
                fail(where, "refused, but a document is left open");
            if (readFile(path) != damage.bytes)
                fail(where, "the file was changed");
        }
    }
    qrv::SetUiServices(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (failures)
        std::fprintf(stderr, "%d case(s) failed\n", failures);
    return failures ? 1 : 0;
}
