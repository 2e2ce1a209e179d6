#pragma once
// Puts a planned import into an open schedule: every row entered through the schedule's rules as
// if the user typed it, the serial numbers under it, all of it one step of the history
// («Импорт из клиент.xlsx: 12 строк»). A row the rules refuse is listed with their reason and
// then nothing is changed at all.
#include "importplan.h"

#include <QString>
#include <QStringList>

namespace tabulon {
class ScheduleDocument;
}

namespace tabulon::import {

// What every imported row takes besides the list's values.
struct ApplyOptions
{
    // The file's name as the history names the step.
    QString fileName;
    // For rows whose list names none (PlannedRow leaves them empty).
    QString maintenanceTypeId;
    QString servicePlaceId;
    QString siCategoryId;
    // 0: the year the rules give a new row (the folder's).
    int year = 0;
};

struct ApplyResult
{
    bool applied = false;
    int rowsAdded = 0;
    // «Строка списка 7 (Манометр МП-100, март): Дублирование записей», or why nothing could start.
    QStringList refusals;
};

// «1 строка», «3 строки», «12 строк».
QString rowCountText(int rows);

ApplyResult applyPlan(ScheduleDocument &document, const ImportPlan &plan, const ApplyOptions &options);

} // namespace tabulon::import
