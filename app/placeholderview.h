// A stand-in for the views of a mode that do not exist yet: an empty pane
// that names its view class. The left pane of a mode opens the document's
// path itself in its initial update, as a library browser would.
#pragma once

#include "app/mainframe.h"

#include <QWidget>

#include <string>

class CSrcDoc;

class CPlaceholderView : public QWidget, public CFrameView {
    Q_OBJECT
public:
    CPlaceholderView(std::string className, CSrcDoc* document, bool leftPane, QWidget* parent);

    QWidget* Widget() override { return this; }
    void OnUpdate(ISrcDocView* sender, int hint, void* object) override;
    void OnInitialUpdate() override;
    const void* Window() const override { return static_cast<const QWidget*>(this); }
    const std::string& ClassName() const { return m_strClass; }
    int UpdateCount() const { return m_nUpdates; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_strClass;
    CSrcDoc* m_pDocument;
    bool m_bLeft;
    int m_nUpdates = 0;
};

// The view maker of the frame until the real views are registered.
CFrameView* MakePlaceholderView(const std::string& className, CSrcDoc* document, QWidget* parent);
