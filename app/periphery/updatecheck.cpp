/*
 * Carries out the update query and turns its result into an opened page or a message.
 * RunUpdateCheck builds the query and runs CheckForUpdate, on a worker thread when there is a
 * QApplication; that fetches the reply with HttpGetText and picks the address out of it. One long
 * carries the result through these layers: libcurl's codes, the values from 0x1001 up, and 0 or 1
 * for found and none. The worker and the busy dialog share an atomic cancel flag, polled by
 * libcurl's progress callback. The address goes to the browser only after IsProductDownloadAddress
 * accepts it.
 */
#include "app/periphery/updatecheck.h"

#include "ui/controls/uitexts.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <curl/curl.h>

#include <mutex>
#include <thread>

namespace qrv::periphery {

namespace {

constexpr char kUserAgent[] = "ZLM/Curaval";
constexpr size_t kLongestAddress = 2048;

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string* body = nullptr;
    size_t cap = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

// libcurl hands over the body in pieces and treats a return value other than the piece's size as
// an error. With a cap of 65536 and 65000 bytes held, a piece of 536 still fits and one of 537
// ends the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body->size() + n > t->cap) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body->append(data, n);
    return n;
}

// A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which HttpGetText turns
// into kHttpCancelled. With a null cancel pointer the transfer cannot be given up.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* t = static_cast<const Transfer*>(user);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

QString Text(int id, const char* english) { return ui::ResourceText(id, english); }

}  // namespace

long HttpGetText(const std::string& address, std::string& reply, const HttpOptions& options, std::string* detail)
{
    reply.clear();
    InitCurlOnce();
    CURL* c = curl_easy_init();
    if (!c) {
        if (detail)
            *detail = "libcurl could not be started";
        return CURLE_FAILED_INIT;
    }
    std::string body;
    Transfer transfer{&body, options.maxReplyBytes, false, options.cancel};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
    // Keeps libcurl from using signals for its time-outs, needed because the request can run on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxReplyBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // libcurl calls the progress callback only when NOPROGRESS is off; without this line Cancel
    // would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);

    // libcurl's code stands unless a case below replaces it. An oversized body stopped by
    // WriteBody arrives here as a plain write error, so tooLarge is what tells it apart from other
    // write errors.
    long result = rc;
    std::string why = error[0] ? error : curl_easy_strerror(rc);
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        result = kHttpCancelled;
    } else if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result = kHttpReplyTooLarge;
        why = "the reply is larger than " + std::to_string(options.maxReplyBytes) + " bytes";
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        result = kHttpNotHttps;
    } else if (rc == CURLE_OK && (status < 200 || status >= 300)) {
        // FAILONERROR already fails statuses from 400 up; this catches the rest outside 200 to
        // 299, such as a 304.
        result = kHttpStatusError;
        why = "the server answered with status " + std::to_string(status);
    }
    if (result != 0) {
        if (detail)
            *detail = why;
        return result;
    }
    reply = std::move(body);
    return 0;
}

std::string UpdateQueryAddress(const std::string& page1Address)
{
    // Always these values, whatever the language and logger family in use:
    // the server expects them.
    return page1Address + "&Lang=english&logger=Pyrox";
}

bool ParseDownloadAddress(const std::string& reply, std::string& address)
{
    static constexpr char kMarker[] = "URL=\"";
    const size_t at = reply.find(kMarker);
    // A marker at the very start of the reply does not count.
    if (at == std::string::npos || at == 0)
        return false;
    // sizeof counts the closing null, so begin is 5 past the marker's start. In x URL="abc" the
    // marker is at 2, begin is 7, end is 10 and the address is the 3 characters abc.
    const size_t begin = at + sizeof kMarker - 1;
    const size_t end = reply.find('"', begin);
    if (end == std::string::npos)
        return false;
    address = reply.substr(begin, end - begin);
    return true;
}

long CheckForUpdate(const std::string& queryAddress, std::string& download, const HttpOptions& options,
                    std::string* detail)
{
    download.clear();
    std::string reply;
    if (const long rc = HttpGetText(queryAddress, reply, options, detail))
        return rc;
    return ParseDownloadAddress(reply, download) ? kUpdateFound : kUpdateNone;
}

bool IsProductDownloadAddress(const std::string& address, const std::string& productAddress)
{
    if (address.empty() || address.size() > kLongestAddress)
        return false;
    // Only the ASCII characters 0x21 to 0x7E pass, so blanks, control characters and non-ASCII
    // letters are out before QUrl parses the text.
    for (unsigned char ch : address)
        if (ch <= 0x20 || ch >= 0x7F)
            return false;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QUrl product(QString::fromStdString(productAddress), QUrl::StrictMode);
    if (!url.isValid() || !product.isValid() || product.host().isEmpty())
        return false;
    // The host must be the same name, ignoring case; a subdomain does not match. port(443) fills
    // in 443 where no port is given, so an address with port 443 written out matches one without.
    return url.scheme() == QLatin1String("https") && product.scheme() == QLatin1String("https") &&
           url.userInfo().isEmpty() && !url.host().isEmpty() &&
           url.host().compare(product.host(), Qt::CaseInsensitive) == 0 && url.port(443) == product.port(443);
}

QString UpdateMessage(const UpdateCheckResult& result)
{
    switch (result.outcome) {
    case UpdateOutcome::UpToDate: return Text(51916, "Software is upto date");
    case UpdateOutcome::Failed:
        // The code is put in as hex digits: libcurl's time-out, 28, reads 0x1c.
        return Text(51917, "Unable to check for updates. (Perhaps internet connection error 0x%lx)")
            .replace(QLatin1String("%lx"), QString::number(result.code, 16));
    case UpdateOutcome::Refused:
        return Text(51918, "The update server named a download address outside the product's web site. It was "
                           "not opened.");
    case UpdateOutcome::OpenFailed:
        return Text(51921, "A newer version is available, but no web browser could be started to show its "
                           "download page:\n%s")
            .replace(QLatin1String("%s"), QString::fromStdString(result.address));
    case UpdateOutcome::Opened:
    case UpdateOutcome::Cancelled: break;
    }
    return {};
}

UpdateCheckResult RunUpdateCheck(const UpdateCommandContext& context)
{
    const std::string query = UpdateQueryAddress(context.queryAddress);
    InitCurlOnce();  // here, before any other thread can use libcurl
    std::atomic<bool> cancel{false};
    HttpOptions options = context.options;
    options.cancel = &cancel;
    long code = 0;
    std::string download, detail;

    // Widgets need a QApplication; without one the request runs on the calling thread, and this
    // call blocks until it ends.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The request runs beside a busy dialog, shown when it takes a moment,
        // whose Cancel gives up.
        QEventLoop loop;
        std::atomic<bool> done{false};
        // The worker writes code, download and detail without a lock; they are read only after the
        // join. The quit is queued so that it runs in the loop's own thread, inside exec.
        std::thread worker([&] {
            code = CheckForUpdate(query, download, options, &detail);
            done = true;
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        QProgressDialog busy(Text(51919, "Checking for updates..."), QString(), 0, 0, context.owner);
        busy.setWindowTitle(Text(51920, "Check for Updates"));
        busy.setCancelButtonText(QProgressDialog::tr("Cancel"));
        busy.setWindowModality(Qt::ApplicationModal);
        busy.setMinimumWidth(busy.fontMetrics().horizontalAdvance(QLatin1Char('x')) * 45);
        busy.setAutoClose(false);
        busy.setAutoReset(false);
        busy.setMinimumDuration(24 * 3600 * 1000);  // shown by the timer below only
        QObject::connect(&busy, &QProgressDialog::canceled, [&] { cancel = true; });
        QObject::connect(&busy, &QDialog::rejected, [&] { cancel = true; });
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, &busy, [&] {
            if (!done)
                busy.show();
        });
        later.start(300);
        // If the worker ends between this test and exec, its queued quit is still waiting and ends
        // the loop as soon as it runs.
        if (!done)
            loop.exec();
        // Needed after a cancel too: the worker uses locals of this block by reference, and
        // destroying a std::thread that is still joinable terminates the program.
        worker.join();
        busy.hide();
    } else {
        code = CheckForUpdate(query, download, options, &detail);
    }

    UpdateCheckResult result;
    result.code = code;
    result.detail = detail;
    result.address = download;
    int icon = QMessageBox::Information;
    if (code == kHttpCancelled) {
        result.outcome = UpdateOutcome::Cancelled;
    } else if (code == kUpdateNone) {
        result.outcome = UpdateOutcome::UpToDate;
    } else if (code != kUpdateFound) {
        result.outcome = UpdateOutcome::Failed;
        icon = QMessageBox::Warning;
    } else if (!IsProductDownloadAddress(download, context.productAddress)) {
        result.outcome = UpdateOutcome::Refused;
        result.detail = download;
        icon = QMessageBox::Warning;
    } else {
        const QUrl url(QString::fromStdString(download), QUrl::StrictMode);
        // An unset open function ends as OpenFailed. The warning icon matters only for that
        // outcome, as Opened has no message.
        result.outcome = context.open && context.open(url) ? UpdateOutcome::Opened : UpdateOutcome::OpenFailed;
        icon = QMessageBox::Warning;
    }

    const QString text = UpdateMessage(result);
    if (!text.isEmpty()) {
        const QString more = QString::fromStdString(result.detail);
        if (context.report) {
            context.report(icon, text, more);
        } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // What the server sent is shown as text, never as markup.
            QMessageBox box(QMessageBox::Icon(icon), ui::ProgramTitle(), text, QMessageBox::Ok, context.owner);
            box.setTextFormat(Qt::PlainText);
            if (!more.isEmpty())
                box.setInformativeText(QStringLiteral("<p>%1</p>").arg(more.toHtmlEscaped()));
            box.exec();
        }
    }
    return result;
}

}  // namespace qrv::periphery
