#pragma once
// One import as the user goes through it: the workbook and the sheet chosen, the header row, the
// mapping, the defaults and the instruments chosen by hand, and the plan they give, planned again
// whenever one of them changes. The import window is a view of it:
//
//     ImportSession session(document.tables(), &settings);
//     if (!session.open(path)) { show(session.error()); return; }
//     session.setField(4, ImportField::Month);
//     show(session.summary());
//     ApplyResult result = session.apply(document);
#include "cataloguematch.h"
#include "importapply.h"
#include "importmapping.h"
#include "importplan.h"
#include "sheet/sheetfile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tabulon {
class ScheduleDocument;
class TableSet;
}

namespace tabulon::import {

class ImportSettings;

// An instrument text the catalogue could not decide on, or one the user already decided for.
struct InstrumentQuestion
{
    UnresolvedInstrument instrument;
    // Several: the candidates the catalogue found, as instrumentShown reads them, and by id.
    QStringList candidateNames;
    QStringList candidateIds;
    // Not asked yet; an empty id: leave those lines out; else the instrument chosen.
    std::optional<QString> choice;
    // Where the picker opens: the choice, else the first candidate, else the instrument whose
    // name and type share the most words with the text (none when no word of the name is shared).
    QString startId;
};

class ImportSession
{
public:
    // The catalogues are read now, the settings (may be null) give the mapping kept for a shape.
    ImportSession(TableSet &tables, ImportSettings *settings);

    // Reads the workbook and its first sheet; false with error() set, and nothing kept.
    bool open(const QString &path);
    QString error() const { return error_; }
    // «клиент.xlsx».
    QString fileName() const;
    QString path() const { return file_.path(); }

    QStringList sheetNames() const { return file_.sheetNames(); }
    int sheetIndex() const { return sheetIndex_; }
    // Reads that sheet and finds its header; false with error() set, the sheet before kept.
    bool selectSheet(int index);
    const sheet::Sheet &sheet() const { return sheet_; }

    const ListHeader &header() const { return header_; }
    // The user says where the header stands (from 0); the mapping follows it.
    void setHeaderRow(int row);
    // How many columns the mapping offers: the sheet's, or more when the header has more titles.
    int columnCount() const;

    const ImportMapping &mapping() const { return mapping_; }
    // Whether the mapping is the one kept from an import of a list of this shape.
    bool mappingRemembered() const { return mappingRemembered_; }
    // One column per field: a field given to a column leaves the column that had it.
    void setField(int column, ImportField field);

    const PlanDefaults &defaults() const { return defaults_; }
    void setDefaultMonth(int month);
    void setDefaultDepartment(const QString &id);
    void setDefaultKindOfWork(const QString &id);
    const ApplyOptions &applyOptions() const { return options_; }
    void setMaintenanceType(const QString &id) { options_.maintenanceTypeId = id; }
    void setServicePlace(const QString &id) { options_.servicePlaceId = id; }
    void setSiCategory(const QString &id) { options_.siCategoryId = id; }

    // An instrument for the lines that name key's text (instrumentChoiceKey); an empty id leaves
    // them out. forgetChoice asks again.
    void chooseInstrument(const QString &key, const QString &id);
    void forgetChoice(const QString &key);
    // The instruments still to choose and those chosen, once per text, in the list's order.
    std::vector<InstrumentQuestion> instrumentQuestions();
    // An instrument of the catalogue as the user tells it from its namesakes:
    // «Манометр показывающий МП-100 (кл. 1,5; 0–1,6 МПа)»; empty for an id the catalogue lacks.
    QString instrumentShown(const QString &id) const;

    // The plan of the whole sheet as things stand.
    const ImportPlan &plan();
    // Whether the line under the header holds nothing: it is left out, but is no instrument lost.
    bool isBlankLine(int line) const;
    // Lines that hold something, those of them left out, and the serial numbers planned.
    int lineCount();
    int leftOutCount();
    int serialCount();
    // «Строк в списке: 12, в график: 5 строк (9 заводских номеров), пропущено: 2», or why
    // nothing can be planned.
    QString summary();

    // Puts the plan into the document; after a success the mapping is kept for this shape.
    ApplyResult apply(ScheduleDocument &document);

private:
    void takeHeader(ListHeader header);
    QString nearestInstrument(const QString &name, const QString &model) const;
    void changed() { planned_ = false; }

    TableSet &tables_;
    CatalogueMatcher catalogue_;
    ImportSettings *settings_;
    sheet::SheetFile file_;
    int sheetIndex_ = -1;
    sheet::Sheet sheet_;
    ListHeader header_;
    ImportMapping mapping_;
    bool mappingRemembered_ = false;
    PlanDefaults defaults_;
    ApplyOptions options_;
    QString error_;

    ImportPlan plan_;
    bool planned_ = false;
    // The catalogue's instruments as sets of words, made on the first question asked.
    struct Words
    {
        QString id;
        std::vector<QString> words;
    };
    mutable std::vector<Words> catalogueWords_;
    int blankLines_ = 0;
};

} // namespace tabulon::import
