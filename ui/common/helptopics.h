// Where each help context id of the program is explained in the manual: the
// page of a language's help set and the anchor on it (the id itself). Every
// help context that a mode, a dialog, a wizard page or a property page sets
// is listed here once; the manual's pages carry an element with that id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrv {

struct HelpTopic {
    uint32_t context;
    const char* page;  // file name inside a language's help folder
    const char* what;  // who sets it, for the manual's writers and the tests
};

// Every help context the program uses, with its page.
const std::vector<HelpTopic>& HelpTopics();

// The page of a context; the contents page for 0 and for an id the manual
// does not know.
std::string HelpPageOf(uint32_t context);

// True when the manual has a topic of its own for the context.
bool IsKnownHelpContext(uint32_t context);

}  // namespace qrv
