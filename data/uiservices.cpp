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
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    switch (flags & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
    }
}

UiServices& Ui()
{
    UiServices* s = g_current.load();
    return s ? *s : g_quiet;
}

void SetUiServices(UiServices* services) { g_current.store(services); }

}  // namespace qrv
