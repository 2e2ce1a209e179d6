#pragma once
// What loading and saving show of themselves in the main window: its caption, the two status
// panels and the panel `place` that holds the schedule grid. The main window implements it;
// tests and the command-line tool use a silent one.
#include <QString>

namespace tabulon {

class DocumentView
{
public:
    virtual ~DocumentView() = default;
    virtual void setCaption(const QString &caption) = 0;
    // Sets a status panel's text (0: year, 1: client) and repaints the status bar at once.
    virtual void setStatusText(int panel, const QString &text) = 0;
    virtual void setGridPanelVisible(bool visible) = 0;
};

class SilentDocumentView : public DocumentView
{
public:
    void setCaption(const QString &) override {}
    void setStatusText(int, const QString &) override {}
    void setGridPanelVisible(bool) override {}
};

} // namespace tabulon
