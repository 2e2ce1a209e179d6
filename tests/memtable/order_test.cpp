// Indexes, the natural order and sort orders.
#include "fixtures.h"

namespace memtable::test {
namespace {

TEST(Order, NaturalOrderIsInsertionOrderAndIndexesFollowEveryPost)
{
    Catalogue c;
    const QStringList inserted{"ёж", "Яблоко", "арбуз", "Ель", "ель", "ж", "10", "9"};
    for (int i = 0; i < inserted.size(); ++i)
        c.addItem(i + 1, 0, inserted[i], i);
    EXPECT_EQ(c.names(c.items), inserted);

    c.items.setIndexName(QStringLiteral("byName"));
    // Russian collation: digits first, ё sorts with е, lower case before upper case.
    EXPECT_EQ(c.names(c.items), (QStringList{"10", "9", "арбуз", "ёж", "ель", "Ель", "ж", "Яблоко"}));

    // An edit moves the row in every index, current or not.
    ASSERT_TRUE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("арбуз")}));
    c.items.edit();
    c.items.fieldByName(u"name").setAsString(QStringLiteral("я"));
    c.items.post();
    EXPECT_EQ(c.names(c.items).last(2), (QStringList{"я", "Яблоко"}));
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("я")) << "the posted row stays current";

    c.items.setIndexName(QString());
    EXPECT_EQ(c.names(c.items).at(2), QStringLiteral("я")) << "natural order keeps the row's place";
    EXPECT_THROW(c.items.setIndexName(QStringLiteral("nope")), DbError);
}

TEST(Order, EqualKeysKeepInsertionOrder)
{
    Catalogue c;
    for (int i = 1; i <= 6; ++i)
        c.addItem(i, 0, i % 2 ? QStringLiteral("b") : QStringLiteral("a"), i);
    c.items.setIndexName(QStringLiteral("byName"));
    EXPECT_EQ(c.names(c.items, "month"), (QStringList{"2", "4", "6", "1", "3", "5"}));
}

TEST(Order, SortOrderAscendsDescendsAndKeepsTheCurrentRow)
{
    Catalogue c;
    c.addItem(1, 1, QStringLiteral("b"), 3);
    c.addItem(2, 2, QStringLiteral("a"), 3);
    c.addItem(3, 3, QStringLiteral("c"), 1);
    c.addItem(4, 4, QStringLiteral("a"), 2);
    ASSERT_TRUE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("c")}));
    c.items.setSortOrder({QStringLiteral("month"), QStringLiteral("name")}, {QStringLiteral("name")});
    EXPECT_EQ(c.names(c.items), (QStringList{"c", "a", "b", "a"}));
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("c"));
    EXPECT_EQ(c.items.indexName(), QString());
    EXPECT_EQ(c.items.sortFields(), (QStringList{"month", "name"}));

    // The sort index is kept up to date like any other.
    c.addItem(5, 0, QStringLiteral("d"), 1);
    EXPECT_EQ(c.names(c.items), (QStringList{"d", "c", "a", "b", "a"}));
    c.items.setSortOrder({});
    EXPECT_EQ(c.names(c.items), (QStringList{"b", "a", "c", "a", "d"}));
}

TEST(Order, SortByComputedFieldsFollowsTheValueShown)
{
    Catalogue c;
    c.addKind(1, QStringLiteral("Температура"));
    c.addKind(2, QStringLiteral("давление"));
    c.addKind(3, QStringLiteral("Вибрация"));
    c.addItem(1, 1, QStringLiteral("t"), 1);
    c.addItem(2, 2, QStringLiteral("p"), 1);
    c.addItem(3, 3, QStringLiteral("v"), 1);
    c.addItem(4, 0, QStringLiteral("none"), 1);
    c.addItem(5, 9, QStringLiteral("unknown"), 1);
    c.items.setSortOrder({QStringLiteral("KindName"), QStringLiteral("name")});
    EXPECT_EQ(c.names(c.items), (QStringList{"none", "unknown", "v", "p", "t"})) << "empty first, then by name";
    c.items.setSortOrder({QStringLiteral("KindName")}, {QStringLiteral("KindName")});
    EXPECT_EQ(c.names(c.items), (QStringList{"t", "p", "v", "none", "unknown"}));
    // A row whose key changes moves to where its new value sorts.
    ASSERT_TRUE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("t")}));
    c.items.edit();
    c.items.fieldByName(u"kind_id").setAsString(guid(3));
    c.items.fieldByName(u"month").setAsInteger(5);
    c.items.post();
    EXPECT_EQ(c.names(c.items), (QStringList{"p", "t", "v", "none", "unknown"})) << "equal values keep their insertion order";
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("t"));
    c.addItem(6, 2, QStringLiteral("p2"), 2);
    EXPECT_EQ(c.names(c.items).mid(0, 2), (QStringList{"p", "p2"}));
}

TEST(Order, EmptyValuesSortFirst)
{
    Catalogue c;
    c.addItem(1, 0, QStringLiteral("b"), 3);
    c.items.insert();
    c.items.fieldByName(u"item_id").setAsString(guid(2));
    c.items.fieldByName(u"name").setAsString(QStringLiteral("no month"));
    c.items.post();
    c.items.setSortOrder({QStringLiteral("month")});
    EXPECT_EQ(c.names(c.items), (QStringList{"no month", "b"}));
}

TEST(Order, LargeTablesStayOrderedAfterBulkInsertsAndDeletes)
{
    Catalogue c;
    c.items.disableControls();
    for (int i = 0; i < 3000; ++i)
        c.addItem(i + 1, i / 13 + 1, QStringLiteral("n%1").arg((i * 31) % 1000, 4, 10, QLatin1Char('0')), i % 13);
    c.items.enableControls();
    c.items.setIndexName(QStringLiteral("byName"));
    for (int i = 0; i < 500; ++i) {
        c.items.setPosition((i * 37) % c.items.recordCount());
        c.items.remove();
    }
    const QStringList names = c.names(c.items);
    EXPECT_EQ(names.size(), 2500);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Every kind/month pair is still unique and found through the unique index.
    c.items.setPosition(1234);
    const QVariant kind = c.items.fieldByName(u"kind_id").value();
    const QVariant month = c.items.fieldByName(u"month").value();
    const QString name = c.items.fieldByName(u"name").asString();
    c.items.first();
    ASSERT_TRUE(c.items.locate({QStringLiteral("kind_id"), QStringLiteral("month")}, {kind, month}));
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), name);
}

// Many rows sorted at once take a faster way (keys packed into integers) than a few rows sorted
// in one by one; both must give the same order, whatever the columns hold.
TEST(Order, ManyRowsSortedAtOnceOrderAsRowsSortedInOneByOne)
{
    const std::vector<std::pair<QStringList, QStringList>> orders{
        {{"kind", "month", "delta"}, {}},
        {{"month", "kind", "name"}, {"kind"}},
        {{"delta", "since", "kind"}, {"delta", "since"}},
        {{"name", "kind"}, {}},
        {{"kind", "month"}, {"month"}},
    };
    auto define = [&](Table &t) {
        t.addField(QStringLiteral("kind"), FieldType::Guid);
        t.addField(QStringLiteral("month"), FieldType::Word);
        t.addField(QStringLiteral("delta"), FieldType::Smallint);
        t.addField(QStringLiteral("name"), FieldType::String, 20);
        t.addField(QStringLiteral("since"), FieldType::Date);
        for (size_t i = 0; i < orders.size(); ++i)
            t.addIndex(IndexDef{QStringLiteral("order%1").arg(i), orders[i].first, orders[i].second, false});
        t.open();
    };
    Table bulk(QStringLiteral("bulk")), single(QStringLiteral("single"));
    define(bulk);
    define(single);
    const QStringList kinds{"", guid(3), guid(1), guid(2)};
    const QStringList words{"Ёлка", "елка", "ель", "Ель", "10", "9", "арбуз", "", "ж"};
    auto fill = [&](Table &t, int i) {
        t.insert();
        t.fieldByName(u"kind").setAsString(kinds[i % kinds.size()]);
        if (i % 7)
            t.fieldByName(u"month").setAsInteger(i % 13);
        t.fieldByName(u"delta").setAsInteger((i * 7919) % 201 - 100);
        // Mostly distinct names: compared as text, not packed.
        t.fieldByName(u"name").setAsString(words[i % words.size()] + QString::number((i * 37) % 900));
        if (i % 5)
            t.fieldByName(u"since").setValue(QDate(2026, 1, 1).addDays((i * 13) % 400));
        t.post();
    };
    const int n = 5000;
    for (int i = 0; i < n; ++i)
        fill(bulk, i);
    // Every index read after every insert: its rows settle one at a time.
    for (int i = 0; i < n; ++i) {
        fill(single, i);
        for (size_t k = 0; k < orders.size(); ++k) {
            single.setIndexName(QStringLiteral("order%1").arg(k));
            single.recordCount();
        }
    }
    auto rowsOf = [](Table &t) {
        QStringList out;
        for (int i = 0; i < t.recordCount(); ++i)
            out << t.valueAt(i, t.fieldByName(u"name")).toString() + u'/' + t.valueAt(i, t.fieldByName(u"delta")).toString();
        return out;
    };
    for (size_t k = 0; k < orders.size(); ++k) {
        SCOPED_TRACE(orders[k].first.join(u',').toStdString());
        bulk.setIndexName(QStringLiteral("order%1").arg(k));
        single.setIndexName(QStringLiteral("order%1").arg(k));
        EXPECT_EQ(rowsOf(bulk), rowsOf(single));
        // A sort order made over all the rows at once agrees too.
        bulk.setSortOrder(orders[k].first, orders[k].second);
        EXPECT_EQ(rowsOf(bulk), rowsOf(single));
        bulk.setSortOrder({});
    }
}

} // namespace
} // namespace memtable::test

namespace memtable::test {
namespace {

// The rows of a key, whatever the cursor shows: through an index that starts with the key's
// fields (in any order they are named), else by a scan; a text no row holds finds none.
TEST(Order, RowsMatchingAKeyAreFoundThroughAnIndexOrAScanWhateverTheCursorHides)
{
    Catalogue c;
    c.addKind(1, QStringLiteral("Давление"));
    c.addItem(1, 1, QStringLiteral("Манометр"), 3);
    c.addItem(2, 1, QStringLiteral("Барометр"), 5);
    c.addItem(3, 0, QStringLiteral("Манометр"), 3);
    c.addItem(4, 1, QStringLiteral("Манометр"), 7);
    c.items.setFilterText(QStringLiteral("month = 5"));
    c.items.setFiltered(true);
    ASSERT_EQ(c.items.recordCount(), 1);
    const Field &id = c.items.fieldByName(u"item_id");
    auto ids = [&](const std::vector<RowId> &rows) {
        QStringList out;
        for (RowId r : rows)
            out << c.items.valueOf(r, id).toString().mid(7, 2);
        return out;
    };
    // byKindMonth, named in the other order.
    EXPECT_EQ(ids(c.items.rowsMatching({"month", "kind_id"}, {3, guid(1)})), QStringList{"01"});
    EXPECT_EQ(ids(c.items.rowsMatching({"kind_id"}, {guid(1)})), (QStringList{"01", "02", "04"}));
    EXPECT_EQ(ids(c.items.rowsMatching({"kind_id", "month"}, {QVariant(), 3})), QStringList{"03"}) << "an empty key";
    // No index starts with month alone: a scan in natural order.
    EXPECT_EQ(ids(c.items.rowsMatching({"month"}, {3})), (QStringList{"01", "03"}));
    EXPECT_TRUE(c.items.rowsMatching({"name"}, {QStringLiteral("Термометр")}).empty());
    EXPECT_EQ(c.items.recordCount(), 1) << "the cursor's rows stay as they were";
}

} // namespace
} // namespace memtable::test
