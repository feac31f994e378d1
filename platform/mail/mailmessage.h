// A mail with attachments as an Internet message (MIME): the sender, the
// recipients, the subject, an HTML body with a plain-text alternative, and
// files attached whole.
#pragma once

#include <string>
#include <vector>

namespace qrv::mail {

struct Attachment {
    std::string path;         // the file sent
    std::string name;         // the name the receiver sees; empty: the file's own
    std::string contentType;  // empty: from the extension
};

struct Message {
    std::string from;
    std::vector<std::string> to;
    std::string subject;
    std::string htmlBody;  // empty: a plain-text mail
    std::string textBody;
    std::vector<Attachment> attachments;
};

// The recipients of a text typed by a person: split at semicolons, commas
// and line ends, blanks around each taken off, empty parts dropped.
std::vector<std::string> SplitRecipients(const std::string& text);

// True when `address` has the form local@domain of a plain mail address:
// printable ASCII without blanks, quotes, angle brackets or control
// characters, one "@", a domain of dot-separated labels.
bool IsValidAddress(const std::string& address);

// The content type of a file by its extension ("application/octet-stream"
// when unknown).
std::string ContentTypeOf(const std::string& fileName);

// The whole message text with CR LF line ends, attachments read from disk
// and encoded in base64. The boundary is derived from `seed` so tests get a
// fixed text. False, with a reason, when an address is not valid or an
// attachment cannot be read; the text is then empty.
bool BuildMimeMessage(const Message& message, const std::string& seed, std::string& text, std::string& error);

// Base64 of `data` in lines of 76 characters, each ending in CR LF.
std::string Base64Lines(const std::string& data);

}  // namespace qrv::mail
