#pragma once
// The warnings of a report's preparation (unknown data sets and fields, bands that do not fit),
// shown beside the preview, the print dialog or the designer without blocking them, in a list
// that can be copied. One window per owner: a later preparation replaces the list.
#include "copyablelist.h"

#include <QStringList>

namespace tabulon::report {

class WarningsWindow : public CopyableList
{
    Q_OBJECT
public:
    // Shows (or refreshes) the window of owner with the warnings; returns it.
    static WarningsWindow *showFor(QWidget *owner, const QString &reportName, const QStringList &warnings);
    // The window of owner that is open, or nullptr.
    static WarningsWindow *of(QWidget *owner);

    void setWarnings(const QString &reportName, const QStringList &warnings);
    QStringList warnings() const { return warnings_; }

private:
    explicit WarningsWindow(QWidget *owner);
    QStringList warnings_;
};

} // namespace tabulon::report
