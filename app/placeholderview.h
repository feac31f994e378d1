// A stand-in for the views of a mode that do not exist yet: an empty pane
// that names its view class. The left pane of a mode opens the document's
// path itself in its initial update, as a library browser would.
#pragma once

#include "ui/controls/view.h"

#include <string>

class CPlaceholderView : public CView {
    Q_OBJECT
public:
    CPlaceholderView(const ViewContext& context, QWidget* parent, bool leftPane);

    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    void OnInitialUpdate() override;
    int UpdateCount() const { return m_nUpdates; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bLeft;
    int m_nUpdates = 0;
};

// Registers the placeholder under every view class of the modes that has no
// view of its own yet.
void RegisterPlaceholderViews();
