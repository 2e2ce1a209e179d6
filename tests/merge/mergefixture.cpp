/*
 * Helpers shared by the merge tests. LoadedDocument loads a folder and fails the test on any load
 * loss. FolderEditor changes the schedule and serial-number tables of a loaded folder by row key,
 * first positioning the tables with go or goSerial, and save writes them back. contentOf reduces a
 * folder to sorted row strings per table plus the raw config.ini bytes, so folders compare
 * regardless of row order, and sameContent lists every line that differs. LoadedMerge loads base,
 * mine and theirs, builds a FolderMerge, and written() writes the merge to a fresh folder and
 * reads it back.
 */
#include "mergefixture.h"

#include "data/documentview.h"
#include "memtable/rowstore.h"
#include "merge/mergedfolderwriter.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace tabulon::test {

using memtable::RowId;
using memtable::Table;

LoadedDocument::LoadedDocument(const QString &folder)
{
    doc.setFolder(folder);
    SilentDocumentView view;
    doc.load(view);
    // If loading dropped anything, the test fails with the load report printed.
    EXPECT_FALSE(doc.loadReport().hasLoss()) << doc.loadReport().text().toStdString();
}

std::vector<RowKey> FolderEditor::keys()
{
    std::vector<RowKey> out;
    for (RowId id : schedule().store().naturalOrder())
        out.push_back(keyOf(id));
    return out;
}

RowKey FolderEditor::keyOf(RowId row)
{
    RowKey key;
    for (const QString &f : TableSet::scheduleKeyFields())
        key << schedule().valueOf(row, schedule().fieldByName(f));
    return key;
}

void FolderEditor::go(const RowKey &row)
{
    // locate moves the schedule cursor to the row whose key fields equal row, and every edit
    // method below acts on that current row. Throwing stops the test instead of changing whatever
    // row was current before.
    if (!schedule().locate(TableSet::scheduleKeyFields(), row))
        throw std::runtime_error("no schedule row under that key");
}

void FolderEditor::goSerial(const RowKey &row, const QString &number)
{
    go(row);
    // The serials table is searched by number alone after go has positioned the schedule.
    // serialNumbers likewise reads serials record by record right after go.
    if (!serials().locate({QStringLiteral("vendor_number")}, {number}))
        throw std::runtime_error("no such serial number under the row");
}

QStringList FolderEditor::serialNumbers(const RowKey &row)
{
    go(row);
    QStringList out;
    for (int i = 0; i < serials().recordCount(); ++i)
        out << serials().valueAt(i, serials().fieldByName(u"vendor_number")).toString();
    return out;
}

QVariant FolderEditor::value(const RowKey &row, const QString &field)
{
    go(row);
    return schedule().fieldByName(field).value();
}

void FolderEditor::edit(const RowKey &row, const QString &field, const QVariant &value)
{
    go(row);
    schedule().edit();
    schedule().fieldByName(field).setValue(value);
    schedule().post();
}

void FolderEditor::remove(const RowKey &row)
{
    go(row);
    schedule().remove();
}

void FolderEditor::add(const RowKey &key, const std::vector<std::pair<QString, QVariant>> &values)
{
    Table &s = schedule();
    s.insert();
    const QStringList &fields = TableSet::scheduleKeyFields();
    for (qsizetype i = 0; i < fields.size(); ++i)
        s.fieldByName(fields[i]).setValue(key[i]);
    // count_perfect starts at 1 so a row added without a count still has one. A value passed in is
    // set afterwards and wins, so addFresh(2) ends with 2.
    s.fieldByName(u"count_perfect").setAsInteger(1);
    for (const auto &[field, value] : values)
        s.fieldByName(field).setValue(value);
    s.post();
}

// Deletes through the document's rules action rather than the table.
void FolderEditor::removeAll() { doc().rules().acDataSetDeleteAllExecute(); }

void FolderEditor::addSerial(const RowKey &row, const QString &number, const QString &notes)
{
    go(row);
    serials().insert();
    serials().fieldByName(u"vendor_number").setAsString(number);
    serials().fieldByName(u"notes").setAsString(notes);
    serials().post();
}

void FolderEditor::editSerial(const RowKey &row, const QString &number, const QString &notes)
{
    goSerial(row, number);
    serials().edit();
    serials().fieldByName(u"notes").setAsString(notes);
    serials().post();
}

void FolderEditor::removeSerial(const RowKey &row, const QString &number)
{
    goSerial(row, number);
    serials().remove();
}

// On failure, prints the messages the loaded document showed on its desktop.
void FolderEditor::save() { ASSERT_TRUE(doc().save()) << loaded_.desktop.shown.join(u'\n').toStdString(); }

RowKey withField(RowKey key, const QString &field, const QVariant &value)
{
    // Replaces one key entry by its position in scheduleKeyFields(). For example, withField(key,
    // "schedule_month", 7) changes only the month and keeps the other entries.
    key[TableSet::scheduleKeyFields().indexOf(field)] = value;
    return key;
}

namespace {

std::vector<std::string> rowsOf(const Table &t, const QString &prefix = {})
{
    std::vector<std::string> out;
    for (RowId id : t.store().naturalOrder()) {
        QStringList values;
        for (int i = 0; i < t.fieldCount(); ++i)
            if (t.field(i).isStored())
                values << t.valueOf(id, t.field(i)).toString();
        out.push_back(QString(prefix + values.join(u'|')).toStdString());
    }
    // Sorting makes the comparison ignore row order, and set_difference in sameContent needs
    // sorted input.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

FolderContent contentOf(const QString &folder)
{
    LoadedDocument loaded(folder);
    TableSet &t = loaded.tables();
    FolderContent c;
    c.schedule = rowsOf(t.tSchedule);
    c.serials = rowsOf(t.tVendorNumbers);
    for (const StoredTable &stored : t.storedTables())
        if (stored.table != &t.tSchedule && stored.table != &t.tVendorNumbers)
            for (std::string &row : rowsOf(*stored.table, stored.fileName + QStringLiteral(": ")))
                c.catalogues.push_back(std::move(row));
    const std::optional<QByteArray> settings = merge::readSettingsFile(folder);
    // A missing config.ini is recorded as "-".
    c.settings = settings ? settings->toStdString() : std::string("-");
    return c;
}

::testing::AssertionResult sameContent(const FolderContent &actual, const FolderContent &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    auto differences = [&](const char *what, const std::vector<std::string> &a, const std::vector<std::string> &e) {
        std::vector<std::string> only;
        // Works on the sorted vectors. A line present twice on one side and once on the other is
        // reported once, counted by multiplicity.
        std::set_difference(a.begin(), a.end(), e.begin(), e.end(), std::back_inserter(only));
        for (const std::string &line : only)
            r << what << " only in the merged folder: " << line << "\n";
        only.clear();
        std::set_difference(e.begin(), e.end(), a.begin(), a.end(), std::back_inserter(only));
        for (const std::string &line : only)
            r << what << " only in the expected folder: " << line << "\n";
    };
    differences("schedule", actual.schedule, expected.schedule);
    differences("serial number", actual.serials, expected.serials);
    differences("catalogue", actual.catalogues, expected.catalogues);
    if (actual.settings != expected.settings)
        r << "config.ini: " << actual.settings << " instead of " << expected.settings;
    return r;
}

LoadedMerge::LoadedMerge(const QString &base, const QString &mine, const QString &theirs)
{
    const QString folders[] = {base, mine, theirs};
    std::array<merge::FolderVersion, 3> versions;
    for (size_t i = 0; i < 3; ++i) {
        docs_[i] = std::make_unique<LoadedDocument>(folders[i]);
        // docs_ keeps each LoadedDocument alive, because the versions point into their tables for
        // as long as merge_ exists.
        versions[i] = merge::FolderVersion{&docs_[i]->tables(), merge::readSettingsFile(folders[i])};
    }
    merge_ = std::make_unique<merge::FolderMerge>(versions[0], versions[1], versions[2]);
}

FolderContent LoadedMerge::written()
{
    const QString folder = out_.filePath(QStringLiteral("merged"));
    // Removes the previous output so each call writes into a fresh target, since a non-empty
    // target is refused.
    QDir(folder).removeRecursively();
    AgreeingDesktop desktop;
    EXPECT_TRUE(merge::writeMergedFolder(*merge_, folder, desktop)) << desktop.shown.join(u'\n').toStdString();
    return contentOf(folder);
}

std::unique_ptr<TestFolder> copyOf(const QString &folder)
{
    auto copy = std::make_unique<TestFolder>();
    copy->copyFrom(folder);
    return copy;
}

std::unique_ptr<TestFolder> editedCopy(const QString &folder, const std::function<void(FolderEditor &)> &edits)
{
    auto copy = copyOf(folder);
    FolderEditor editor(copy->path());
    edits(editor);
    editor.save();
    return copy;
}

} // namespace tabulon::test

namespace tabulon::merge {
void PrintTo(ConflictKind kind, std::ostream *os)
{
    // Indexed by the enum's value, so this order must follow ConflictKind's values.
    static const char *const names[] = {"Row", "SerialNumber", "RowGroup", "Catalogue", "Settings"};
    *os << names[int(kind)];
}
} // namespace tabulon::merge
