#pragma once
// The schedule rows a client's list becomes, before anything is changed: the lines that name one
// instrument by its serial number gather into rows by the schedule's key (instrument, department,
// month, kind of work, SI category, place and kind of maintenance; the count is how many serial
// numbers there are); a line that gives a count brings that many. A line whose row the schedule
// holds already is left out: a list brought in twice adds nothing the second time. Every line of
// the list ends with a fate the user can read: the row it added, the row it joined, or why it was
// left out.
#include "cataloguematch.h"
#include "importmapping.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tabulon::import {

// A planned row's month as the user reads it: «март», «месяц 0» for a row not due this year.
QString monthText(int month);

// The key an instrument's name and type are chosen under: the same for every spelling the
// catalogue's match treats as one («манометр мп–100» and «Манометр МП-100»).
QString instrumentChoiceKey(const QString &name, const QString &model);

// What a line takes when the list has no column for it or leaves the cell empty, and what the
// user chose for instruments the catalogue could not decide on.
struct PlanDefaults
{
    // 0: none (a list without months then leaves its lines out).
    int month = 0;
    QString departmentId;
    QString kindOfWorkId;
    QString siCategoryId;
    QString servicePlaceId;
    QString maintenanceTypeId;
    // By instrumentChoiceKey: the instrument's id, or an empty id to leave those lines out.
    std::map<QString, QString> instrumentChoices;
};

struct PlannedRow
{
    QString instrumentId;
    QString departmentId;
    QString kindOfWorkId;
    // Empty: what the import's options give (ApplyOptions).
    QString siCategoryId;
    QString servicePlaceId;
    QString maintenanceTypeId;
    int month = 0;
    QDate lastDate;
    int count = 0;
    // The defective ones besides count; none when the list does not say.
    std::optional<int> defective;
    QStringList serials;
    QString notes;
    // The row's own type, class and range where the list gives them otherwise than the
    // catalogue's instrument; empty where the instrument's stand.
    InstrumentValues own;
    // The list's rows (from 0, as the sheet counts) that make it.
    std::vector<int> lines;
};

struct LineFate
{
    enum class Kind { Added, Merged, LeftOut };

    // The list's row, from 0.
    int line = 0;
    Kind kind = Kind::LeftOut;
    // The planned row the line added or joined, from 0; -1 when left out.
    int row = -1;
    // Left out: why, as the user reads it.
    QString why;
    // Added or merged: what the user should know all the same («дата последней поверки ...»).
    QString note;
    // The instrument as the line names it, and whether the catalogue found none or several for
    // it (then the user may choose one under instrumentChoiceKey).
    QString instrumentName;
    QString instrumentModel;
    bool instrumentUnresolved = false;
    // Left out for holding nothing: no loss.
    bool blank = false;
    // Left out because the schedule holds its row already (the list was brought in before).
    bool inSchedule = false;
};

// One instrument text the catalogue could not decide on, with every line that names it.
struct UnresolvedInstrument
{
    QString key;
    QString name;
    QString model;
    std::vector<int> lines;
};

struct ImportPlan
{
    std::vector<PlannedRow> rows;
    // One for every line under the header, in the list's order.
    std::vector<LineFate> fates;
    // Why nothing at all could be planned (no header, no column of names); empty otherwise.
    QString problem;

    int leftOutCount() const;
    // The lines left out that held something: what the schedule would lose.
    int lostCount() const;
    int serialCount() const;
    // The instruments to ask the user about, once per text, in the order the list first names them;
    // those the user already chose to leave out are not asked again.
    std::vector<UnresolvedInstrument> unresolvedInstruments() const;
};

ImportPlan planImport(const sheet::Sheet &sheet, const ListHeader &header, const ImportMapping &mapping,
                      const CatalogueMatcher &catalogue, const PlanDefaults &defaults = {});

} // namespace tabulon::import
