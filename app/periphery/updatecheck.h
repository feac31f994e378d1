// Check for Updates: asks the maker's web server over HTTPS whether a newer
// build exists and, when the reply names a download address on the product's
// own web site, opens it in the web browser.
//
// The request runs through libcurl with the certificate and host checks on,
// connect and total time-outs, HTTPS only (redirects too), and the reply read
// to its end under a size cap: a reply that ends early or is larger than the
// cap is an error, never a reply without an address.
#pragma once

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

class QWidget;

namespace qrv::periphery {

struct HttpOptions {
    // Certificates to trust; empty: the system's store.
    std::string caFile;
    long connectTimeoutSeconds = 15;
    long totalTimeoutSeconds = 30;
    // Largest reply body taken; a larger one is an error.
    size_t maxReplyBytes = 64 * 1024;
    // Set from another thread to give up (the result is then kHttpCancelled).
    const std::atomic<bool>* cancel = nullptr;
};

// Result codes besides libcurl's own (which are all below 0x1000).
enum : long {
    kUpdateFound = 0,      // a download address was found
    kUpdateNone = 1,       // the reply names none
    kHttpCancelled = 0x1001,
    kHttpStatusError = 0x1002,  // the server answered with an HTTP error status
    kHttpReplyTooLarge = 0x1003,
    // libcurl's "unsupported protocol" (an address or a redirect off
    // HTTPS), whose own number 1 would read as "no update".
    kHttpNotHttps = 0x1004,
};

// GETs `address` (https:// only). 0 with the whole body in `reply`, else an
// error code; `detail` then says what failed in words (libcurl's text).
long HttpGetText(const std::string& address, std::string& reply, const HttpOptions& options, std::string* detail = nullptr);

// The query address of the page-1 address of the identity library: the
// language and logger family appended.
std::string UpdateQueryAddress(const std::string& page1Address);

// The download address of a reply: the text between the quotation marks of
// the first URL=" found above position 0. False when there is none.
bool ParseDownloadAddress(const std::string& reply, std::string& address);

// kUpdateFound with the address, kUpdateNone, or the error of the request.
long CheckForUpdate(const std::string& queryAddress, std::string& download, const HttpOptions& options,
                    std::string* detail = nullptr);

// True when `address` is an https:// address on the host (and port) of
// `productAddress`, the product's information page, without user
// information: the only download addresses the browser is given.
bool IsProductDownloadAddress(const std::string& address, const std::string& productAddress);

// What a run of the command came to.
enum class UpdateOutcome {
    Opened,      // a newer build: its page was handed to the browser
    OpenFailed,  // a newer build, but no browser took the address
    UpToDate,
    Failed,      // the request failed (code and detail say why)
    Refused,     // the reply named an address off the product's web site
    Cancelled,
};

struct UpdateCheckResult {
    UpdateOutcome outcome = UpdateOutcome::Failed;
    long code = 0;
    std::string address;
    std::string detail;
};

struct UpdateCommandContext {
    std::string queryAddress;    // the page-1 address (without language and logger)
    std::string productAddress;  // the page-0 address: the product's web site
    HttpOptions options;
    // Opens an address in the browser; false when nothing could.
    std::function<bool(const QUrl&)> open;
    // Tells the user: the icon is QMessageBox's; null shows a message box.
    std::function<void(int icon, const QString& text, const QString& detail)> report;
    QWidget* owner = nullptr;
};

// The command: the request off the user-interface thread beside a small
// busy dialog with Cancel, then the address opened or the user told.
UpdateCheckResult RunUpdateCheck(const UpdateCommandContext& context);

// The messages of the outcomes (empty for Opened and Cancelled).
QString UpdateMessage(const UpdateCheckResult& result);

}  // namespace qrv::periphery
