#include "data/uiservices.h"

#include <atomic>
#include <cstdio>

namespace qrv {
namespace {
UiServices g_quiet;
std::atomic<UiServices*> g_current{nullptr};
}  // namespace

int UiServices::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    // Nobody can be asked: the answer is the one that changes and loses
    // nothing (Cancel where it is offered, else No), and the message is logged
    // with that answer.
    int answer = IDOK;
    const char* said = "OK";
    switch (flags & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        answer = IDCANCEL;
        said = "Cancel";
        break;
    case MB_YESNO:
        answer = IDNO;
        said = "No";
        break;
    default: break;
    }
    std::fprintf(stderr, "%s%s%s [answered %s: nobody to ask]\n", caption.c_str(), caption.empty() ? "" : ": ",
                 text.c_str(), said);
    return answer;
}

UiServices& Ui()
{
    UiServices* s = g_current.load();
    return s ? *s : g_quiet;
}

void SetUiServices(UiServices* services) { g_current.store(services); }

}  // namespace qrv
