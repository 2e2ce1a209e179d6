#pragma once
// A list of schedule rows as «Проверка графика» copies it and `tabulon-cli due` prints it: which
// rows (ScheduleDue::rows), their columns, as tab-separated lines or as CSV for a spreadsheet.
// Rows not in order keep the six columns they always had (state, instrument, branch, month, due
// date, why); rows falling due have state, instrument, type, branch, month, due date and the
// days from today to it (below 0 once it has passed).
#include "scheduledue.h"

#include <QByteArray>
#include <QStringList>

namespace tabulon {

struct DueList
{
    DueListKind kind = DueListKind::NotInOrder;
    QDate today;
    int days = 0;
    std::vector<DueEntry> entries;

    static DueList of(const ScheduleDue &due, DueListKind kind, const QDate &today, int days);

    QStringList header() const;
    QStringList cells(const DueEntry &entry) const;
    // One line per row, the cells tab-separated; no header.
    QString text() const;
    // The header and one line per row, semicolon-separated (what a Russian Excel splits on,
    // since the comma is its decimal sign), CR LF, UTF-8 with a byte order mark so that Excel
    // and LibreOffice take it for UTF-8; cells with a semicolon, comma, quote or line break quoted.
    QByteArray csv() const;
    int count(DueNear state) const;
    int count(DueState state) const;
    // The closing line of the command line: the rows of the schedule and of each state.
    QString summary(int scheduleRows) const;
};

} // namespace tabulon
