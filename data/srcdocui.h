// What the document container asks of the user interface beyond the shared
// services of uiservices.h: its views (told of changes by update hints) and
// the main frame (live-readings window, recent-file list, a path for an
// untitled document). The application implements them; tests may too.
#pragma once

#include "data/updatehint.h"

#include <string>

class ISrcDocView {
public:
    virtual ~ISrcDocView() = default;
    // An update hint; `sender` is the view that caused it, or null. A handler
    // that stores a value in the document returns HintEffect::Stored; any
    // other keeps the document's modified mark as it was (updatehint.h).
    virtual HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) = 0;
    virtual void OnInitialUpdate() {}
    // The sub-document is about to be deleted (another file opened, the
    // document emptied or closed): whatever still points into it (a results
    // engine over a profile) is let go now; the hints that follow come after
    // it is gone.
    virtual void OnSubDocumentClosing() {}
    // A print-preview view is told of its own hints too.
    virtual bool IsPrintPreview() const { return false; }
    // The window the view lives in, to compare with a window handed to UpdateViewsFrom.
    virtual const void* Window() const { return this; }
};

class ISrcDocFrame {
public:
    virtual ~ISrcDocFrame() = default;
    virtual void CloseRealTimeWindow() {}
    virtual void AddToRecentFileList(const std::string& path) {}
    // A path for saving a document that has none; empty when the user cancels.
    virtual std::string AskSavePath(const std::string& title) { return {}; }
    // A new path for the document through the file dialog of its type (Save
    // As), starting at its current path; empty when the user cancels.
    virtual std::string AskSaveAsPath(const std::string& currentPath, int documentType) { return {}; }
    // The document's title changed (another file, a new name, a save).
    virtual void DocumentTitleChanged() {}
};
