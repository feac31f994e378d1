// The view of the panes that have no view of their own: an empty grey area.
// The real views of each mode are created beside or instead of it.
#pragma once

#include "ui/controls/view.h"

class CSrcView : public CView {
    Q_OBJECT
public:
    CSrcView(const ViewContext& context, QWidget* parent = nullptr);

    // In the left pane of a mode the view stands in for the library browser:
    // a path set on the document but not read yet is opened in its initial
    // update, as the browser would open it.
    void SetOpensPendingPath(bool opens) { m_bOpensPendingPath = opens; }
    void OnInitialUpdate() override;

    static constexpr QRgb kBackground = 0xFF7F7F7F;  // RGB 127, 127, 127

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bOpensPendingPath = false;
};

// Registers the view under its class name "CSrcView" (once).
void RegisterSrcView();
