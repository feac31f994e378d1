// The program's automation objects as C++ interfaces: the application
// object ("Curaval.Application") and the logger object ("Curaval.PyroxLogger").
// The session-bus adaptors (dbusserver.h) are a thin layer over them; the
// express download and the tests use them in process.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qrv::automation {

// The name, paths and interfaces on the session bus.
inline constexpr const char kServiceName[] = "Curaval.Application";
inline constexpr const char kApplicationPath[] = "/Application";
inline constexpr const char kApplicationInterface[] = "Curaval.IApplication";
inline constexpr const char kLoggerPathPrefix[] = "/PyroxLogger/";
inline constexpr const char kLoggerInterface[] = "Curaval.IPyroxLogger";
// The running program's own interface for a second start of the program.
inline constexpr const char kInstanceInterface[] = "Curaval.Instance";

// Named failures of the automation calls.
inline constexpr const char kErrorFailed[] = "Curaval.Error.Failed";
inline constexpr const char kErrorNotSupported[] = "Curaval.Error.NotSupported";
inline constexpr const char kErrorBusy[] = "Curaval.Error.Busy";
inline constexpr const char kErrorNotCreated[] = "Curaval.Error.NotCreated";
inline constexpr const char kErrorNotOpen[] = "Curaval.Error.NotOpen";
inline constexpr const char kErrorBadPath[] = "Curaval.Error.BadPath";
inline constexpr const char kErrorWriteFailed[] = "Curaval.Error.WriteFailed";
inline constexpr const char kErrorNoObject[] = "Curaval.Error.NoSuchObject";

// Texts of the automation objects.
enum : int {
    IDS_AUTOMATION_LOGGER_BUSY = 50600,
    IDS_AUTOMATION_LOGGER_NOT_CREATED = 50601,
    IDS_AUTOMATION_LOGGER_NOT_OPEN = 50602,
    IDS_AUTOMATION_FOLDER_REFUSED = 50603,
    IDS_AUTOMATION_TEMPLATE_REFUSED = 50604,
    IDS_AUTOMATION_NOT_SUPPORTED = 50605,
    IDS_AUTOMATION_IMAGE_NOT_WRITTEN = 50606,
    IDS_AUTOMATION_NO_OBJECT = 50607,
    IDS_AUTOMATION_3D_NOT_DRAWN = 50620,
    IDS_AUTOMATION_GRAPH_NOT_DRAWN = 50621,
};

// The outcome of a call: success, or a named failure with its text.
struct Status {
    std::string error;  // empty: success
    std::string text;
    bool ok() const { return error.empty(); }
    static Status Success() { return {}; }
    static Status Failure(std::string name, std::string message) { return {std::move(name), std::move(message)}; }
};

// Graph kinds of the application object.
enum GraphType : int { ZLM_GRAPH2D = 0, ZLM_GRAPH_DEFAULT = 0, ZLM_GRAPH3D = 1, ZLM_GRAPH_TIME_ABOVE = 2, ZLM_GRAPH_CURE = 3 };
inline int ClampGraphType(int32_t type) { return type < 0 ? 0 : type > 3 ? 3 : int(type); }

class IPyroxLogger;

// The application object. Every call runs on the user-interface thread.
// The calls that work on the graph view use the main window's profile graph
// view; without one they do nothing (and give empty results).
class IApplication {
public:
    virtual ~IApplication() = default;
    // The product title without level immediately followed by the version.
    virtual std::string strGetSoftwareVersion() = 0;
    // Opens a file through the program's document opening; true when a
    // document results.
    virtual bool bOpenDocument(const std::string& file) = 0;
    // The graph of a kind drawn at width x height as PNG bytes; empty
    // without a graph view.
    virtual QByteArray hGetGraphImage(int32_t graphType, int32_t width, int32_t height) = 0;
    virtual std::string strGetCopyrightText() = 0;
    // Sends the main window the direct-print command; the style is ignored.
    virtual void PrintCurrentDocument(int32_t style) = 0;
    // Results set n as rows of columns (header row, one row per probe row,
    // the last row); empty without a profile in the graph view.
    virtual std::vector<std::vector<std::string>> varProfileResults(int32_t set) = 0;
    // The run information as label and value pairs.
    virtual std::vector<std::pair<std::string, std::string>> arrGetProfileSupportingInformation() = 0;
    virtual void SetGraphType(int32_t graphType) = 0;
    // Writes the graph of a kind as an SVG picture (the image type is
    // ignored); a failure when the file cannot be written.
    virtual Status SaveGraphAsImage(int32_t graphType, int32_t imageType, const std::string& file) = 0;
    // The data-information placeholder: always "not supported".
    virtual Status function1(int32_t item) = 0;
    // A new logger object working for `client` (a bus name, or an in-process
    // user's own name).
    virtual std::shared_ptr<IPyroxLogger> PyroxLogger(const std::string& client) = 0;
};

// The logger object: acts on the program's one logger link. Every call
// returns at once; the answer comes later through `done`, on the
// user-interface thread (the logger work runs on the logger thread).
class IPyroxLogger {
public:
    virtual ~IPyroxLogger() = default;
    // True when the link was opened for download; else the reason.
    virtual void bOpen(std::function<void(bool opened, std::string reason)> done) = 0;
    // True when the link was open and closed without error. Refused (busy)
    // while another client owns the link.
    virtual void bClose(std::function<void(Status, bool closed)> done) = 0;
    virtual void lGetLoggerSerialNumber(std::function<void(Status, int32_t serial)> done) = 0;
    // Downloads the logger's batches into the download folder (below the
    // profiles' download folder); the full paths of the files written.
    virtual void varDownloadData(const std::string& operatorName, const std::string& directory, bool overwriteExisting,
                                 const std::string& templateName,
                                 std::function<void(Status, std::vector<std::string> paths)> done) = 0;
};

}  // namespace qrv::automation
