#pragma once
// What became of each line of a client's list: the short text the import window's preview shows
// beside a line, the report of every line after the import (a window with «Копировать»), and the
// window listing the rows the schedule's rules refused.
#include "reportui/copyablelist.h"

namespace tabulon::import {
class ImportSession;
struct LineFate;
struct ImportPlan;
}

namespace tabulon {

// «новая строка графика № 1», «в строку графика № 1 (со строкой 6 списка)», «пропущена: ...».
QString fatePreviewText(const import::ImportPlan &plan, const import::LineFate &fate);

// One line per line of the list under its header, in its order:
// «Строка 6: новая строка графика № 1 — Манометр показывающий МП-100 (кл. 1,5; 0–1,6 МПа), апрель
// (в списке: Манометр МП-100)»: the catalogue's instrument, and the list's words when the user
// chose it by hand.
QString importReportText(import::ImportSession &session);

class TdlgImportReport : public report::CopyableList
{
    Q_OBJECT
public:
    // After rows went in: the heading says how many and how to take them back.
    TdlgImportReport(import::ImportSession &session, QWidget *owner);
};

// The rows the rules would not take; nothing was changed.
class TdlgImportRefusals : public report::CopyableList
{
    Q_OBJECT
public:
    TdlgImportRefusals(const QString &fileName, const QStringList &refusals, QWidget *owner);
};

} // namespace tabulon
