// What Configure and Test and the Real Time window need of the program
// beyond the download's host: the live readings, the main frame's current
// document and the main frame's handling of the real-time window.
#pragma once

#include "logger/downloadhost.h"

class CSrcDoc;

namespace qrv::logger {

class CLiveReadings;

class ILiveHost : public IDownloadHost {
public:
    virtual CLiveReadings& LiveReadings() = 0;
    // The document the main window shows; null when none.
    virtual CSrcDoc* CurrentDocument() = 0;
    // Destroys the real-time window; with `save` the current document is
    // saved afterwards.
    virtual void CloseRealTimeWindow(bool save) = 0;
};

}  // namespace qrv::logger
