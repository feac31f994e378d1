/*
 * Sends a message through an SMTP server with libcurl, blocking until the server has taken it or
 * the attempt fails. SendSmtp checks the server name, has BuildMimeMessage produce the text, sets
 * up the transfer and lets libcurl fetch the text piece by piece through readMessage. The sender
 * and recipients are given to libcurl separately from the headers, as the server delivers by those
 * and not by the To line.
 */
#include "platform/mail/smtpclient.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

namespace qrv::mail {

namespace {

// Borrows the text, which must outlive the transfer; at counts the bytes already handed over.
struct Upload {
    const std::string* text;
    size_t at = 0;
};

// Copies as much as fits and moves on. With room for 16384 bytes, a text of 40000 goes out as
// 16384, 16384 and 7232, and the next call returns 0, which means the end.
size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = up->text->size() - up->at;
    const size_t n = room < left ? room : left;
    std::memcpy(buffer, up->text->data() + up->at, n);
    up->at += n;
    return n;
}

void initialiseOnce()
{
    static std::once_flag once;
    // call_once makes threads that arrive together wait until the library is ready.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

int PortOf(const std::string& text)
{
    // At most five digits reach stoi, so it can neither throw nor overflow. "587" gives 587, while
    // "0", "99999" and "abc" give 25.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return 25;
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535 ? port : 25;
}

bool SendSmtp(const SmtpAccount& account, const Message& message, std::string& error)
{
    // These characters would change the meaning of the URL built below. A colon is allowed, for
    // IPv6 addresses.
    if (account.server.empty() || account.server.find_first_of("/@ \t\r\n?#") != std::string::npos) {
        error = "The mail server \"" + account.server + "\" is not a valid server name.";
        return false;
    }
    std::string text;
    // The clock value gives two mails with the same sender and subject different boundaries and
    // message identifiers.
    const std::string seed = message.from + message.subject +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    if (!BuildMimeMessage(message, seed, text, error))
        return false;

    initialiseOnce();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        error = "The mail library could not be started.";
        return false;
    }
    CURL* c = curl.get();
    // On port 465 TLS starts with the connection; on other ports it begins in plain text and is
    // upgraded by STARTTLS.
    const bool implicitTls = account.port == 465;
    // Brackets keep the colons of an IPv6 address apart from the one before the port.
    const std::string host = account.server.find(':') != std::string::npos ? "[" + account.server + "]" : account.server;
    const std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + host + ":" + std::to_string(account.port);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, account.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (account.user.empty()) {
        // Without a login, TLS is used if the server offers it, and otherwise the mail goes out
        // unencrypted.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    } else {
        // Credentials only over TLS: libcurl fails before it logs in when
        // the server offers no STARTTLS.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    }
    const std::string from = "<" + message.from + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_slist* recipients = nullptr;
    for (const std::string& to : message.to)
        recipients = curl_slist_append(recipients, ("<" + to + ">").c_str());
    // libcurl does not copy this list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> keep(recipients, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    Upload upload{&text};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(text.size()));

    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK)
        return true;
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    error = "The mail could not be sent through " + account.server + ":" + std::to_string(account.port) + ": ";
    // The buffer starts out empty, so an empty one means libcurl left no detail and its general
    // text for the code is used.
    error += errorText[0] ? errorText : curl_easy_strerror(result);
    if (result == CURLE_USE_SSL_FAILED)
        error += " (the server offers no encrypted connection, and the password is never sent without one)";
    // Zero means that no answer from the server was received.
    if (response > 0)
        error += " (server answer " + std::to_string(response) + ")";
    return false;
}

}  // namespace qrv::mail
