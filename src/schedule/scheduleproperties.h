#pragma once
// «Файл» → «Свойства графика...» without its window: the client's name and the year of the open
// schedule (what its config.ini holds) changed as one step of the history. The new year is the
// folder's own from then on, so the rows below it are lifted to it in the same step, as they
// would be when the saved folder is opened again; undo gives back the values and the rows.
#include <QString>

#include <memory>

namespace memtable {
class Table;
}

namespace tabulon {

class Document;

struct ScheduleProperties
{
    QString client;
    int year = 0;
};

// What stands in the way of a client's name and a schedule's year, in the user's words; empty
// when nothing does. «Новый график...» asks the same of its request.
QString clientAndYearProblem(const QString &client, int year);

// "в 1 строке год поднят до 2028", "в 12 строках ...": what a year does to the rows below it.
QString yearLiftText(int rows, int year);

class SchedulePropertiesCommand
{
public:
    // The document's tables follow the schedule's rules (a ScheduleDocument).
    explicit SchedulePropertiesCommand(Document &document);
    ~SchedulePropertiesCommand();

    // The values the folder holds now.
    ScheduleProperties current() const;
    // How many schedule rows the year would lift (also those the user's filter hides).
    int rowsLifted(int year);
    // Changes the values as one step. False when they were refused (the desktop has said why),
    // changed nothing, or the step could not be made; a row being typed is posted first, as
    // Save does (a row that cannot be posted throws).
    bool run(const ScheduleProperties &values);

private:
    Document &doc_;
    // A cursor of its own over the schedule's rows: no filter or link of the user's hides one.
    std::unique_ptr<memtable::Table> rows_;
};

} // namespace tabulon
