// The links of the install page and what each may do. The page's "cmd:"
// links name a fixed set of actions; the only paths they take are files and
// folders inside the program folder, checked after every link is resolved,
// so no link can reach outside it or start a program.
#pragma once

#include <QString>

namespace qrv::setup {

enum class LinkAction {
    About,          // "cmd:about", any letter case
    Exit,           // "cmd:exit", any letter case
    OpenDocument,   // "cmd:exe" + a document file inside the program folder
    OpenFolder,     // "cmd:explore" + a folder inside the program folder (empty: the folder itself)
    Install,        // "cmd:install..."
    SerialAdapter,  // "cmd:download..." or a link into a "software/usbdrivers/*" folder
    ShowPage,       // a page (.htm, .html) inside the program folder
    ScrollToAnchor, // "#name" on the page shown
    WebLink,        // http, https or mailto: handed to the desktop's browser or mail program
    Refused,        // anything else; `reason` says why
};

struct Link {
    LinkAction action = LinkAction::Refused;
    // OpenDocument, OpenFolder, ShowPage: the canonical absolute path;
    // ScrollToAnchor: the anchor; WebLink: the URL.
    QString target;
    QString reason;  // Refused: a sentence for the user
};

// Classifies the text of a link (its href as the page wrote it) against the
// program folder (absolute). `currentPage` is the page the link is on, for
// relative page links; empty means the program folder.
Link ClassifyLink(const QString& href, const QString& programFolder, const QString& currentPage = {});

// The path inside `folder` that `relative` names, canonical and existing,
// or empty when it does not exist, is absolute, or lies outside the folder
// (links followed).
QString ResolveInside(const QString& folder, const QString& relative);

// Document types the page may open; a file of another type, or one whose
// content is a program (an ELF file or a script), is refused.
bool IsOpenableDocument(const QString& canonicalPath);

}  // namespace qrv::setup
