// One batch being downloaded from the logger into a new profile file.
#pragma once

#include "data/profiledocument.h"
#include "platform/com/variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrv {
class Folder;
}

namespace qrv::logger {

// Where a download shows its progress (the percentage button of the
// download dialog). Calls come from the logger thread.
class IDownloadProgress {
public:
    virtual ~IDownloadProgress() = default;
    virtual void SetText(const std::string& text) = 0;
    // False when the display is gone: the wait for the batch then ends.
    virtual bool SetPercent(int percent) = 0;
    virtual void SetFinished(bool finished) = 0;
};

// Failure counts the caller watches.
constexpr int32_t kAbortAfterFailures = 26;
constexpr int32_t kWaitWindowGone = 1000;
constexpr int32_t kWaitStopped = 1001;
// The logger's "batch ready" answer did not move for the time limit.
constexpr int32_t kWaitTimedOut = 1002;

class CDownloadedRun {
public:
    CDownloadedRun() = default;
    CDownloadedRun(const CDownloadedRun&) = delete;
    CDownloadedRun& operator=(const CDownloadedRun&) = delete;

    bool HasBuffer() const { return !m_Buffer.empty(); }
    // The batch was given up (the wait was stopped or the display closed):
    // later chunks are not stored and no file is written.
    bool IsAbandoned() const { return m_bAbandoned; }
    // The profile file was written to m_strPath.
    bool WasSaved() const { return m_bSaved; }

    CProfileDocument m_Profile;
    std::vector<int32_t> m_Buffer;  // channel n at n * (samples + 1)
    int32_t* m_Channels[12] = {};
    std::vector<com::DATE> m_Times;  // asynchronous runs: one per stored sample
    int32_t m_nSamples = 0;
    int32_t m_nDone = 0;
    int32_t m_nChannels = 0;
    int32_t m_nEnabled = 0;
    int32_t m_nFailures = 0;
    int32_t m_nProbeMask = 0;
    bool m_bAsynch = false;
    bool m_bAbandoned = false;
    bool m_bSaved = false;
    IDownloadProgress* m_pProgress = nullptr;
    std::string m_strPath;  // before: file-name suffix; after the start: the file
    // The download folder held open: the file is made in it by name, and
    // m_strPath then says where that folder is at the time of the save.
    std::shared_ptr<const qrv::Folder> m_pFolder;
    std::array<std::string, 12> m_ProbeNames;
    std::array<std::string, 10> m_DetailTexts;
    std::string m_strPaintTypeLink;
    std::string m_strOperator;
};

// A file-name suffix as typed by the user, made safe for a file name: path
// separators, ".." and control characters are removed.
std::string SafeBatchSuffix(const std::string& suffix);

// A paint type the logger names may be linked only as "$3$<name>": a plain
// name inside the paint-type library, without "..", separators or tokens.
bool IsPaintTypeLink(const std::string& link);

}  // namespace qrv::logger
