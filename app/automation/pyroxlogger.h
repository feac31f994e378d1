// The logger object of automation: opens, closes and downloads the
// program's one logger link for one client, without dialogs. The logger work
// runs on the logger thread; answers come back on the user-interface thread.
//
// The client that opened the link owns it until it closes the link or
// leaves: other clients and the user's own logger commands are told the
// logger is busy meanwhile.
#pragma once

#include "app/automation/automation.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qrv {
class Folder;
}

namespace qrv::logger {
class CLoggerThread;
class CDataloggerComLink;
class IDownloadHost;
}  // namespace qrv::logger

namespace qrv::automation {

// Who holds the logger link through automation; empty when nobody does.
// User-interface thread only.
class CLinkOwner {
public:
    static CLinkOwner& Instance();
    const std::string& Owner() const { return m_strOwner; }
    bool IsOwnedBy(const std::string& client) const { return !m_strOwner.empty() && m_strOwner == client; }
    bool IsOwned() const { return !m_strOwner.empty(); }
    void Claim(const std::string& client) { m_strOwner = client; }
    void Release() { m_strOwner.clear(); }

private:
    std::string m_strOwner;
};

// The text of the logger's busy answer.
std::string LoggerBusyText();

// When an automation client owns the logger link: says so in a message box
// over `parent` and returns true (the user's logger command then stops).
bool ReportLinkOwnedByClient(QWidget* parent);

// Closes the link on the logger thread when `client` owns it, and forgets
// the owner (the client left the bus).
void ReleaseLinkOf(logger::IDownloadHost& host, const std::string& client);

// The download folder of a client's directory argument: the setting
// "Logger"/"folder" (default: the profiles folder), then the directory
// (without a leading backslash), ending in '/'. Refused (nullopt) when the
// directory is absolute, names a drive, steps up with "..", or leads out of
// the download folder through a link.
std::optional<std::string> DownloadFolderFor(const std::string& directory);
// The same as the download folder ("base", ending in '/') and the directory
// below it ("rest", '/'-separated, maybe empty).
struct DownloadFolderParts {
    std::string base;
    std::string rest;
};
std::optional<DownloadFolderParts> DownloadFolderPartsFor(const std::string& directory);
// A template name is a plain file name: no separators, no "..".
bool IsPlainTemplateName(const std::string& name);
// The template path of a template name: setting "logger"/"template" with
// "$4$<name>" (name "default" when empty) as default, expanded.
std::string TemplatePathFor(const std::string& name);
// The twelve probe names: string "Probe #%d", replaced by the names of the
// template's probe layout when it can be read.
std::vector<std::string> LoadProbeNames(const std::string& templatePath);
// The batches to fetch: all, or those without a file "<stem>.qrv" or
// "<stem>__<anything>.<ext>" in the folder.
std::vector<int32_t> BuildBatchList(const logger::CDataloggerComLink& link, const qrv::Folder& folder, bool all);

class CPyroxLogger : public IPyroxLogger {
public:
    CPyroxLogger(logger::IDownloadHost& host, std::string client);

    void bOpen(std::function<void(bool opened, std::string reason)> done) override;
    void bClose(std::function<void(Status, bool closed)> done) override;
    void lGetLoggerSerialNumber(std::function<void(Status, int32_t serial)> done) override;
    void varDownloadData(const std::string& operatorName, const std::string& directory, bool overwriteExisting,
                         const std::string& templateName,
                         std::function<void(Status, std::vector<std::string> paths)> done) override;

    const std::string& Client() const { return m_strClient; }

private:
    // Busy when another client owns the link; not open when nobody does.
    Status CheckOwner() const;

    logger::IDownloadHost& m_Host;
    std::string m_strClient;
};

}  // namespace qrv::automation
