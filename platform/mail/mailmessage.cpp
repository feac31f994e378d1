/*
 * Splits typed recipients, checks mail addresses and assembles a complete MIME message in memory.
 * BuildMimeMessage checks the sender and recipients and reads the attachments before it writes a
 * header, so a failure leaves no half-built text. Addresses go into the headers unchanged because
 * IsValidAddress has passed them, while free text goes through oneLine, headerText or
 * fileNameParameter. Bodies and files are encoded by Base64Lines, whose closing CR LF lets a
 * boundary line follow directly.
 */
#include "platform/mail/mailmessage.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <sstream>

namespace qrv::mail {

namespace {

std::string trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    // The cast is needed because isspace is undefined for negative char values. A text of blanks
    // alone moves a up to b and gives an empty string.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string base64(const std::string& data)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 1 byte gives (1 + 2) / 3 * 4 = 4.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size, not i < size - 2, which would wrap around for data shorter than two
    // bytes.
    for (; i + 2 < data.size(); i += 3) {
        // Going through uint8_t keeps bytes from 0x80 up from being sign-extended into the bits of
        // their neighbours.
        const unsigned v = (unsigned(uint8_t(data[i])) << 16) | (unsigned(uint8_t(data[i + 1])) << 8) | uint8_t(data[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One or two bytes are left over; missing bits count as zero and "=" fills the group to four.
    // The single byte "A" (0x41) gives the indexes 16 and 16, so "QQ==".
    if (i < data.size()) {
        unsigned v = unsigned(uint8_t(data[i])) << 16;
        if (i + 1 < data.size())
            v |= unsigned(uint8_t(data[i + 1])) << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < data.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool isPlainAscii(const std::string& s)
{
    // An empty string passes, so an empty subject is written as it stands. After oneLine, only
    // bytes from 0x80 up can make this false.
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    });
}

// A header value on one line: line ends and other control characters
// become blanks, so no text can start a header of its own.
std::string oneLine(const std::string& s)
{
    std::string out = s;
    // Each byte is replaced one for one, so CR LF becomes two blanks. Bytes from 0x80 up stay,
    // which keeps UTF-8 characters whole.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

// An unstructured header text: as it stands when plain ASCII, else as
// encoded words of UTF-8 in base64 (whole characters per word).
std::string headerText(const std::string& text)
{
    const std::string line = oneLine(text);
    if (isPlainAscii(line))
        return line;
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
        // 45 bytes become 60 base64 characters, and with the 12 of the frame a word has 72, within
        // the 75 that an encoded word may have.
        size_t end = std::min(line.size(), at + 45);
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character starts at
        // offset 44, the cut moves back from 45 to 44 and the character opens the next word.
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end;
        if (end <= at)
            end = std::min(line.size(), at + 45);
        // The blank after the line end makes this a continuation of the same header. Readers drop
        // the gap between neighbouring encoded words, so no blank appears in the text.
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + base64(line.substr(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

// The file-name parameter: quoted when plain ASCII, else in the extended
// form with percent-encoded UTF-8.
std::string fileNameParameter(const std::string& name)
{
    const std::string line = oneLine(name);
    if (isPlainAscii(line)) {
        std::string quoted;
        for (char c : line) {
            // Inside the quotes a bare quote would end the name and a backslash would escape what
            // follows, so both get a backslash in front.
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return "filename=\"" + quoted + "\"";
    }
    static const char* hex = "0123456789ABCDEF";
    std::string out = "filename*=UTF-8''";
    // Works on bytes, not characters: "ü" is C3 BC in UTF-8 and becomes %C3%BC, and a blank
    // becomes %20.
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '.' || c == '-' || c == '_') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Day and month names come from tables because the header needs the English ones whatever the
// locale. gmtime_r gives UTC, which is why the offset is always +0000; time 0 gives "Thu, 01 Jan
// 1970 00:00:00 +0000".
std::string rfc5322Date(std::time_t t)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// The number n keeps texts from one seed apart. The "=_" at the start cannot occur in base64 data,
// so no encoded part can contain the boundary; the "=" also means the boundary must be quoted in
// the header. std::hash promises equal results for equal seeds only within one run of the program.
std::string boundaryOf(const std::string& seed, int n)
{
    size_t h = std::hash<std::string>{}(seed);
    char text[64];
    std::snprintf(text, sizeof text, "=_qrv_%d_%016zx", n, h);
    return text;
}

// Text in quoted-printable-free form: base64 lines, safe for any bytes.
std::string textPart(const std::string& type, const std::string& body)
{
    return "Content-Type: " + type + "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(body);
}

}  // namespace

std::vector<std::string> SplitRecipients(const std::string& text)
{
    std::vector<std::string> out;
    std::string part;
    // Ends the current part and keeps it only if something is left after trimming. For "a; ,b" the
    // middle part is a single blank and is dropped, giving "a" and "b".
    auto flush = [&] {
        std::string t = trimmed(part);
        if (!t.empty())
            out.push_back(t);
        part.clear();
    };
    for (char c : text) {
        if (c == ';' || c == ',' || c == '\n' || c == '\r')
            flush();
        else
            part += c;
    }
    // The last part has no separator after it and would be lost without this call.
    flush();
    return out;
}

bool IsValidAddress(const std::string& address)
{
    const size_t at = address.find('@');
    // Past this test both sides of the "@" have at least one character, which the front() and
    // back() calls below rely on.
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    if (address.size() > 254)
        return false;
    static const std::string localExtra = "!#$%&'*+-/=?^_`{|}~.";
    const std::string local = address.substr(0, at);
    if (local.size() > 64 || local.front() == '.' || local.back() == '.' || local.find("..") != std::string::npos)
        return false;
    for (char c : local)
        if (!std::isalnum(static_cast<unsigned char>(c)) && localExtra.find(c) == std::string::npos)
            return false;
    const std::string domain = address.substr(at + 1);
    std::istringstream labels(domain);
    std::string label;
    int count = 0;
    // getline yields no empty label after a final dot, so that case has to be caught here, before
    // the loop.
    if (domain.front() == '.' || domain.back() == '.')
        return false;
    while (std::getline(labels, label, '.')) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return false;
        ++count;
    }
    // One label is enough: a host name without a dot is accepted as the domain.
    return count >= 1;
}

std::string ContentTypeOf(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of('.');
    // Only the part after the last dot counts, in lower case: "PHOTO.JPG" gives "jpg" and so
    // image/jpeg. A name without a dot gives an empty extension, which matches no entry.
    const std::string ext = dot == std::string::npos ? std::string() : lower(fileName.substr(dot + 1));
    static const std::pair<const char*, const char*> types[] = {
        {"htm", "text/html"},  {"html", "text/html"},  {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
        {"png", "image/png"},  {"svg", "image/svg+xml"}, {"bmp", "image/bmp"}, {"gif", "image/gif"},
        {"txt", "text/plain"}, {"csv", "text/csv"},    {"pdf", "application/pdf"},
        {"qrv", "application/zlm"},
    };
    for (const auto& [e, type] : types)
        if (ext == e)
            return type;
    return "application/octet-stream";
}

std::string Base64Lines(const std::string& data)
{
    const std::string all = base64(data);
    std::string out;
    // Room for the text, two characters for each full line and two for a shorter last one. 100
    // bytes give 136 characters in lines of 76 and 60, so 140 in all.
    out.reserve(all.size() + all.size() / 76 * 2 + 2);
    for (size_t at = 0; at < all.size(); at += 76) {
        out.append(all, at, 76);
        out += "\r\n";
    }
    return out;
}

bool BuildMimeMessage(const Message& message, const std::string& seed, std::string& text, std::string& error)
{
    // Cleared first and filled only by the move at the end, so the caller never sees a partial
    // message.
    text.clear();
    if (!IsValidAddress(message.from)) {
        error = "The sender address \"" + oneLine(message.from) + "\" is not a valid mail address.";
        return false;
    }
    if (message.to.empty()) {
        error = "The mail has no recipient.";
        return false;
    }
    for (const std::string& to : message.to)
        if (!IsValidAddress(to)) {
            error = "\"" + oneLine(to) + "\" is not a valid mail address.";
            return false;
        }
    std::vector<std::string> files;
    for (const Attachment& a : message.attachments) {
        std::ifstream in(a.path, std::ios::binary);
        if (!in) {
            error = "The file \"" + a.path + "\" cannot be read.";
            return false;
        }
        std::ostringstream data;
        // An empty file inserts nothing, which sets the fail bit of data but not of in; the file
        // is still attached, with no content.
        data << in.rdbuf();
        if (in.bad()) {
            error = "The file \"" + a.path + "\" cannot be read.";
            return false;
        }
        // One entry per attachment in the same order; the loop that writes the parts relies on
        // files[i] belonging to attachments[i].
        files.push_back(data.str());
    }

    std::string out;
    out += "Date: " + rfc5322Date(std::time(nullptr)) + "\r\n";
    out += "From: <" + message.from + ">\r\n";
    out += "Reply-To: <" + message.from + ">\r\n";
    out += "To: ";
    // From the second recipient on, each goes on a line of its own that starts with a blank, which
    // continues the To header.
    for (size_t i = 0; i < message.to.size(); ++i)
        out += (i ? ",\r\n <" : "<") + message.to[i] + ">";
    out += "\r\n";
    out += "Subject: " + headerText(message.subject) + "\r\n";
    // substr(2) cuts off the "=_", and the number 9 keeps the identifier apart from the two
    // boundaries made with 1 and 2.
    out += "Message-ID: <" + boundaryOf(seed, 9).substr(2) + "@" + message.from.substr(message.from.find('@') + 1) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    const std::string mixed = boundaryOf(seed, 1);
    const std::string alternative = boundaryOf(seed, 2);
    // Holds its own Content-Type header, so it can either finish the message headers directly or
    // stand as the first part of the mixed message.
    std::string body;
    if (message.htmlBody.empty()) {
        body = textPart("text/plain", message.textBody);
    } else {
        body = "Content-Type: multipart/alternative; boundary=\"" + alternative + "\"\r\n\r\n";
        // Plain text comes before HTML because readers show the last alternative they can handle.
        body += "--" + alternative + "\r\n" + textPart("text/plain", message.textBody);
        body += "--" + alternative + "\r\n" + textPart("text/html", message.htmlBody);
        body += "--" + alternative + "--\r\n";
    }
    if (message.attachments.empty()) {
        out += body;
    } else {
        out += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
        // Text ahead of the first boundary is ignored by MIME readers and seen only in programs
        // that do not know the format.
        out += "This is a message in MIME format.\r\n";
        out += "--" + mixed + "\r\n" + body;
        for (size_t i = 0; i < message.attachments.size(); ++i) {
            const Attachment& a = message.attachments[i];
            const std::string name = a.name.empty() ? baseName(a.path) : a.name;
            // The type follows the name the receiver sees, not the path: a name without an
            // extension gives application/octet-stream even for a PDF file.
            const std::string type = a.contentType.empty() ? ContentTypeOf(name) : a.contentType;
            out += "--" + mixed + "\r\n";
            out += "Content-Type: " + oneLine(type) + "\r\n";
            out += "Content-Transfer-Encoding: base64\r\n";
            out += "Content-Disposition: attachment; " + fileNameParameter(name) + "\r\n\r\n";
            out += Base64Lines(files[i]);
        }
        out += "--" + mixed + "--\r\n";
    }
    text = std::move(out);
    return true;
}

}  // namespace qrv::mail
