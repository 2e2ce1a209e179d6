/*
 * Builds the small tables the memtable tests share: a kinds table and an items table whose lookup
 * fields read a kind's name and parent from kinds through kind_id. The constructor defines every
 * field, lookup and index before it opens both tables. addKind and addItem each run insert, set
 * fields and post, turning small integers into key strings with guid. names reads one column over
 * the rows the cursor currently shows, so the current index, sort and filter decide what it
 * returns.
 */
#pragma once
// Small tables for the engine's tests.
#include "memtable/table.h"

#include <QString>
#include <gtest/gtest.h>

namespace memtable::test {

// Zero-pads n to eight decimal digits in the first group, so guid(5) gives
// "{00000005-0000-0000-0000-000000000000}" and equal numbers always give equal keys.
inline QString guid(int n) { return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')); }

// A catalogue of kinds and a table of items that refers to it.
struct Catalogue
{
    Table kinds{QStringLiteral("kinds")};
    Table items{QStringLiteral("items")};

    Catalogue()
    {
        kinds.addField(QStringLiteral("kind_id"), FieldType::Guid);
        kinds.addField(QStringLiteral("kind_name"), FieldType::String, 20);
        kinds.addField(QStringLiteral("parent_id"), FieldType::Guid);

        items.addField(QStringLiteral("item_id"), FieldType::Guid).setRequired(true);
        items.addField(QStringLiteral("kind_id"), FieldType::Guid);
        items.addField(QStringLiteral("name"), FieldType::String, 10).setRequired(true).setDisplayLabel(QStringLiteral("Имя|Полное"));
        items.addField(QStringLiteral("month"), FieldType::Word).setRange(0, 12).setDisplayLabel(QStringLiteral("М-ц"));
        items.addField(QStringLiteral("delta"), FieldType::Smallint);
        items.addField(QStringLiteral("since"), FieldType::Date);
        items.addLookupField(QStringLiteral("KindName"), FieldType::String, 20, QStringLiteral("kind_id"), kinds,
                             QStringLiteral("kind_id"), QStringLiteral("kind_name"));
        items.addLookupField(QStringLiteral("ParentId"), FieldType::String, 38, QStringLiteral("kind_id"), kinds,
                             QStringLiteral("kind_id"), QStringLiteral("parent_id"));
        // Keys off ParentId, itself a lookup, so the parent kind's name is resolved in two steps:
        // item to kind, then kind to its parent.
        items.addLookupField(QStringLiteral("ParentName"), FieldType::String, 20, QStringLiteral("ParentId"), kinds,
                             QStringLiteral("kind_id"), QStringLiteral("kind_name"));
        items.addIndex(IndexDef{QStringLiteral("byName"), {QStringLiteral("name")}, {}, false});
        // The true flag makes this index unique, so posting a second item with the same kind_id
        // and month fails with DuplicateKey.
        items.addIndex(IndexDef{QStringLiteral("byKindMonth"), {QStringLiteral("kind_id"), QStringLiteral("month")}, {}, true});
        kinds.open();
        items.open();
    }

    void addKind(int id, const QString &name, int parent = 0)
    {
        kinds.insert();
        kinds.fieldByName(u"kind_id").setAsString(guid(id));
        kinds.fieldByName(u"kind_name").setAsString(name);
        // A parent of 0 leaves parent_id empty, which marks a top-level kind.
        if (parent)
            kinds.fieldByName(u"parent_id").setAsString(guid(parent));
        kinds.post();
    }

    void addItem(int id, int kind, const QString &name, int month)
    {
        items.insert();
        items.fieldByName(u"item_id").setAsString(guid(id));
        // A kind of 0 leaves kind_id empty, so the item has no kind and its lookups come out
        // empty.
        if (kind)
            items.fieldByName(u"kind_id").setAsString(guid(kind));
        items.fieldByName(u"name").setAsString(name);
        items.fieldByName(u"month").setAsInteger(month);
        items.post();
    }

    // Names of the visible rows in cursor order.
    QStringList names(Table &t, const char *field = "name")
    {
        QStringList out;
        const Field &f = t.fieldByName(QString::fromLatin1(field));
        // recordCount and valueAt count only the visible rows, in the cursor's current order.
        for (int i = 0; i < t.recordCount(); ++i)
            out << t.valueAt(i, f).toString();
        return out;
    }
};

} // namespace memtable::test
