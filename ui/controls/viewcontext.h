// What a view is made with: the one document, the main frame and the
// command router. The application fills it; the view factory hands it to
// every view it makes.
#pragma once

class CSrcDoc;
class QWidget;
namespace qrv::cmd {
class CmdRouter;
}

struct ViewContext {
    CSrcDoc* document = nullptr;       // the application's one document
    QWidget* mainFrame = nullptr;      // the main window (null in tools and tests)
    qrv::cmd::CmdRouter* router = nullptr;
};
