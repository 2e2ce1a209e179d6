/*
 * Turns a FolderMerge's conflicts and counts into Russian lines for a list or a window. Each
 * conflict kind gets one sentence: a row or serial number is named by instrument, department and
 * month, then what each side did to it. Once a conflict is resolved, the sentence also names the
 * side taken.
 */
#include "mergetext.h"

#include "data/configini.h"
#include "data/tableset.h"
#include "foldermerge.h"
#include "memtable/cp1251.h"

#include <QDate>

namespace tabulon::merge {

using memtable::Field;
using memtable::Table;

namespace {

// Wraps text in guillemets.
QString quoted(const QString &text) { return u'«' + text + u'»'; }

// Invalid, null or empty-string values show as a dash; dates show as dd.MM.yyyy, and strings are
// quoted.
QString shown(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("—");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringLiteral("—") : quoted(v.toString());
    return v.toString();
}

// Two nulls are equal, and a null never equals a value; otherwise QVariant equality decides.
bool sameVariant(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    return na || nb ? na == nb : a == b;
}

// What the user sees of a stored field: a hidden key is the column of its lookup (a department's
// name, not its id).
const Field &shownField(const Table &table, const Field &field)
{
    // Returns the first lookup field keyed on this field that has a display label; otherwise the
    // field itself.
    for (int i = 0; i < table.fieldCount(); ++i) {
        const Field &f = table.field(i);
        if (f.isLookup() && f.keyFields() == field.name() && !f.displayLabel().isEmpty())
            return f;
    }
    return field;
}

// The vertical bar in a display name gets spaces around it.
QString label(const Field &f) { return QString(f.displayName()).replace(u'|', QStringLiteral(" | ")); }

// A catalogue's value for the key a row holds in field (its name for an instrument's id).
QString catalogueValue(const Table &catalogue, QStringView key, QStringView result, const Table &table, RowId id,
                       QStringView field)
{
    // A null key gives an empty text.
    const memtable::ValueRef ref = table.fieldRef(table.fieldByName(field), table.store().row(id));
    if (ref.isNull())
        return {};
    const RowId r = catalogue.store().findByKey({catalogue.fieldByName(key).dataIndex()}, &ref);
    // A key missing from the catalogue gives an empty text, which callers replace with a fallback.
    return r == kNoRow ? QString() : catalogue.valueOf(r, catalogue.fieldByName(result)).toString();
}

// «Манометр МП-100», подразделение «Цех 1», месяц 3: what tells a schedule row (or the row of
// a serial number, whose table holds the same key fields) from the others.
QString describeRow(const TableSet &t, const Table &table, RowId id)
{
    // Without a catalogue name, the instrument is shown by its id after a fixed word.
    QString instrument = catalogueValue(t.tInstruments, u"instrument_id", u"instrument_name", table, id, u"instrument_id");
    if (instrument.isEmpty())
        instrument = QStringLiteral("прибор ") + table.valueOf(id, table.fieldByName(u"instrument_id")).toString();
    const QString model = catalogueValue(t.tInstruments, u"instrument_id", u"instrument_model", table, id, u"instrument_id");
    if (!model.isEmpty())
        instrument += u' ' + model;
    const QString branch =
        catalogueValue(t.tClientsBranchs, u"client_branch_id", u"client_branch_name", table, id, u"client_branch_id");
    return QStringLiteral("%1, подразделение %2, месяц %3")
        .arg(quoted(instrument), branch.isEmpty() ? QStringLiteral("—") : quoted(branch),
             table.valueOf(id, table.fieldByName(u"schedule_month")).toString());
}

// The words for a row (feminine: строка) or a serial number (masculine: номер).
struct Words
{
    // Texts used by sideState: changed, deleted, added, and no version at all.
    QString changed, deleted, added, none;
};
const Words kRowWords{QStringLiteral("изменена"), QStringLiteral("удалена"), QStringLiteral("добавлена"),
                      QStringLiteral("нет строки")};
const Words kSerialWords{QStringLiteral("изменён"), QStringLiteral("удалён"), QStringLiteral("добавлен"),
                         QStringLiteral("нет номера")};

// The fields of rows a and b that differ: «label: a → b», or only b's values («label b»).
QString differences(const Table &ta, RowId a, const Table &tb, RowId b, bool withKey, bool both)
{
    QStringList out;
    const QStringList &keys = TableSet::scheduleKeyFields();
    // Fields are paired by position, so ta and tb need the same field layout.
    for (int i = 0; i < ta.fieldCount(); ++i) {
        const Field &f = ta.field(i);
        // Only stored fields are compared; schedule key fields are skipped unless withKey is set.
        if (!f.isStored() || (!withKey && keys.contains(f.name())))
            continue;
        if (sameVariant(ta.valueOf(a, f), tb.valueOf(b, tb.field(i))))
            continue;
        // Values are compared on the stored field but shown through its lookup field, such as a
        // name instead of an id.
        const Field &sa = shownField(ta, f), &sb = shownField(tb, tb.field(i));
        const QString after = shown(tb.valueOf(b, sb));
        if (both)
            out << label(sa) + QStringLiteral(": ") + shown(ta.valueOf(a, sa)) + QStringLiteral(" → ") + after;
        else
            out << label(sb) + u' ' + after;
    }
    return out.join(QStringLiteral("; "));
}

// What one side made of a row or serial number: «изменена (К-во | Рабочих: 3 → 5)», «удалена».
QString sideState(const FolderMerge &merge, const Versions &v, Side side, bool serial)
{
    const Words &w = serial ? kSerialWords : kRowWords;
    auto tableOf = [&](Side s) -> const Table & {
        return serial ? merge.tables(s).tVendorNumbers : merge.tables(s).tSchedule;
    };
    const RowId own = v[side];
    // With no version on this side, it is deleted if the base had one; otherwise there was never
    // one.
    if (own == kNoRow)
        return v.has(Base) ? w.deleted : w.none;
    auto withList = [](const QString &word, const QString &list) {
        return list.isEmpty() ? word : word + QStringLiteral(" (") + list + u')';
    };
    // With no base version, the side added it, and it is compared with the other side's version
    // when that side also added one.
    if (!v.has(Base)) {
        // Added: what sets it apart from the other side's version.
        const Side other = side == Mine ? Theirs : Mine;
        // Serial numbers leave the key fields out of the list.
        return withList(w.added, v.has(other) ? differences(tableOf(other), v[other], tableOf(side), own, !serial, false)
                                              : QString());
    }
    // A version equal to the base reads as unchanged rather than as changed with an empty list.
    const QString list = differences(tableOf(Base), v[Base], tableOf(side), own, !serial, true);
    return list.isEmpty() ? QStringLiteral("без изменений") : withList(w.changed, list);
}

QString bothSides(const FolderMerge &merge, const Versions &v, bool serial)
{
    return QStringLiteral("у меня — %1; у них — %2").arg(sideState(merge, v, Mine, serial), sideState(merge, v, Theirs, serial));
}

// The version to name a row or number by: as it was, or as a side added it.
Side namingSide(const Versions &v)
{
    for (Side s : {Base, Mine, Theirs})
        if (v.has(s))
            return s;
    return Base;
}

QString rowText(const FolderMerge &merge, const Versions &v)
{
    const Side s = namingSide(v);
    return describeRow(merge.tables(s), merge.tables(s).tSchedule, v[s]) + QStringLiteral(": ") + bothSides(merge, v, false);
}

QString serialText(const FolderMerge &merge, const MergeConflict &c, const Versions &v)
{
    const Side s = namingSide(v);
    const Table &t = merge.tables(s).tVendorNumbers;
    const QString number = quoted(t.valueOf(v[s], t.fieldByName(u"vendor_number")).toString());
    const QString row = describeRow(merge.tables(s), t, v[s]);
    // A conflict with no rows is a serial number under a key without a schedule row.
    return (c.rows.empty() ? QStringLiteral("Заводской номер %1 без строки графика (%2): ")
                           : QStringLiteral("Заводской номер %1 строки %2: "))
               .arg(number, row)
        + bothSides(merge, v, true);
}

// No file gives a fixed text; otherwise the decoded file's non-blank lines, trimmed and joined
// with semicolons, are quoted.
QString settingsText(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return QStringLiteral("нет файла");
    QStringList lines;
    for (const QString &line : memtable::cp1251::decode(profileText(*bytes)).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return quoted(lines.join(QStringLiteral("; ")));
}

QString fileChange(const FileChange &c)
{
    return QStringLiteral("добавлено строк %1, удалено %2").arg(c.added).arg(c.removed);
}

} // namespace

QString conflictText(const FolderMerge &merge, const MergeConflict &c)
{
    QString text;
    switch (c.kind) {
    case ConflictKind::Row:
        // Row and SerialNumber conflicts need at least one entry, because front() is read.
        text = QStringLiteral("Строка графика ") + rowText(merge, c.rows.front());
        break;
    case ConflictKind::SerialNumber:
        text = serialText(merge, c, c.serials.front());
        break;
    case ConflictKind::RowGroup: {
        QStringList rows;
        // A group lists each row's text, joined with slashes, and counts the differing serial
        // numbers.
        for (const Versions &v : c.rows)
            rows << rowText(merge, v);
        text = QStringLiteral("Строки графика, которые сошлись бы под одним ключом (берутся вместе с одной стороны): ")
            + rows.join(QStringLiteral(" / "));
        if (!c.serials.empty())
            text += QStringLiteral("; с ними заводских номеров, изменённых хотя бы одной стороной: %1").arg(c.serials.size());
        break;
    }
    case ConflictKind::Catalogue:
        text = QStringLiteral("Справочник «%1» изменён у обоих (файл берётся целиком с одной стороны): у меня — %2; у них — %3")
                   .arg(c.file, fileChange(c.changes[Mine]), fileChange(c.changes[Theirs]));
        break;
    case ConflictKind::Settings:
        text = QStringLiteral("Файл %1 изменён у обоих (берётся целиком с одной стороны): было %2; у меня %3; у них %4")
                   .arg(c.file, settingsText(merge.settings(Base)), settingsText(merge.settings(Mine)),
                        settingsText(merge.settings(Theirs)));
        break;
    }
    // A resolved conflict ends with the side taken.
    if (c.resolution)
        text += *c.resolution == Pick::Mine ? QStringLiteral(" — взято моё") : QStringLiteral(" — взято их");
    return text;
}

QString conflictsText(const FolderMerge &merge)
{
    QString out;
    // One line per conflict, in the merge's order.
    for (const MergeConflict &c : merge.conflicts())
        out += conflictText(merge, c) + u'\n';
    return out;
}

QString mergeSummaryText(const FolderMerge &merge)
{
    // One line for each kind: counts changed only by me, only by them, the same by both,
    // unchanged, and in conflicts.
    auto line = [](const QString &what, const MergeCounts &c) {
        return QStringLiteral("%1: изменено только у меня — %2, только у них — %3, одинаково у обоих — %4, без изменений — "
                              "%5, в конфликтах — %6\n")
            .arg(what)
            .arg(c.mine)
            .arg(c.theirs)
            .arg(c.both)
            .arg(c.unchanged)
            .arg(c.conflicts);
    };
    return line(QStringLiteral("Строки графика"), merge.rowCounts())
        + line(QStringLiteral("Заводские номера"), merge.serialCounts());
}

} // namespace tabulon::merge
