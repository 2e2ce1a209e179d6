// Master/detail links and attached tables.
#include "fixtures.h"
#include "memtable/rowstore.h"

#include <algorithm>
#include <map>

namespace memtable::test {
namespace {

// Groups and their members, linked on the group key the way serial numbers hang under a
// schedule row: through the first fields of the detail's index.
struct Linked
{
    Table groups{QStringLiteral("groups")};
    Table members{QStringLiteral("members")};

    Linked()
    {
        groups.addField(QStringLiteral("a"), FieldType::Guid);
        groups.addField(QStringLiteral("b"), FieldType::Word);
        groups.addField(QStringLiteral("title"), FieldType::String, 20);
        members.addField(QStringLiteral("b"), FieldType::Word);
        members.addField(QStringLiteral("a"), FieldType::Guid);
        members.addField(QStringLiteral("number"), FieldType::String, 20).setRequired(true);
        members.addIndex(IndexDef{QStringLiteral("key"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("number")}, {}, true});
        members.setIndexName(QStringLiteral("key"));
        members.setMaster(&groups, {QStringLiteral("a"), QStringLiteral("b")});
        groups.open();
        members.open();
    }

    void group(int a, QVariant b, const char *title)
    {
        groups.insert();
        if (a)
            groups.fieldByName(u"a").setAsString(guid(a));
        groups.fieldByName(u"b").setValue(b);
        groups.fieldByName(u"title").setAsString(QString::fromLatin1(title));
        groups.post();
    }

    void member(const char *number, bool fromFile = false, int a = 0, QVariant b = {})
    {
        fromFile ? members.insertFromFile() : members.insert();
        if (a)
            members.fieldByName(u"a").setAsString(guid(a));
        if (b.isValid())
            members.fieldByName(u"b").setValue(b);
        members.fieldByName(u"number").setAsString(QString::fromLatin1(number));
        members.post();
    }

    QStringList numbers()
    {
        QStringList out;
        for (int i = 0; i < members.recordCount(); ++i)
            out << members.valueAt(i, members.fieldByName(u"number")).toString();
        return out;
    }
};

TEST(MasterDetail, DetailShowsTheRowsOfTheMastersCurrentRow)
{
    Linked t;
    t.group(1, 1, "g1");
    t.member("x1"); // takes the master's values
    t.member("x2");
    t.group(2, 1, "g2");
    t.member("y1");
    t.group(0, QVariant(), "empty");
    t.member("e1"); // empty link values match only an empty master

    EXPECT_EQ(t.numbers(), (QStringList{"e1"}));
    ASSERT_TRUE(t.groups.locate({QStringLiteral("title")}, {QStringLiteral("g1")}));
    EXPECT_EQ(t.numbers(), (QStringList{"x1", "x2"}));
    t.groups.next();
    EXPECT_EQ(t.numbers(), (QStringList{"y1"}));
    EXPECT_EQ(t.members.recordCount(), 1);
    EXPECT_EQ(t.members.totalRowCount(), 4);

    // The same number may stand under two groups, but only once under one.
    t.member("x1");
    t.members.insert();
    t.members.fieldByName(u"number").setAsString(QStringLiteral("y1"));
    EXPECT_THROW(t.members.post(), DbError);
    t.members.cancel();

    // The restriction holds whatever the filter does.
    t.members.setFilterText(QStringLiteral("number <> 'zzz'"));
    t.members.setFiltered(true);
    EXPECT_EQ(t.numbers(), (QStringList{"x1", "y1"}));
    t.members.setFiltered(false);

    // No index: the restriction is suspended until an index is selected again.
    t.members.setIndexName(QString());
    EXPECT_EQ(t.members.recordCount(), 5);
    t.members.setIndexName(QStringLiteral("key"));
    EXPECT_EQ(t.numbers(), (QStringList{"x1", "y1"}));
}

// A detail of many rows walked master row by master row (as a report walks a schedule and its
// serial numbers) shows the same rows once its index finds them by hash, and still after rows
// were added, edited and deleted between the walks.
TEST(MasterDetail, ManyMasterMovesShowTheSameRowsAsTheRowsChange)
{
    Linked t;
    constexpr int kGroups = 800;
    for (int g = 1; g <= kGroups; ++g)
        t.group(g, g % 3, "g");
    // Group g holds up to 17 members (some none), 4 800 rows in all, read as from a file.
    for (int g = 1; g <= kGroups; ++g)
        for (int m = 0; m < g % 11 + (g % 7 == 0 ? 7 : 0); ++m)
            t.member(QStringLiteral("n%1-%2").arg(g).arg(m).toLatin1().constData(), true, g, g % 3);
    // Each group's numbers, from the stored rows themselves.
    auto expected = [&] {
        std::map<QByteArray, QStringList> byGroup;
        const RowStore &store = t.members.store();
        const int a = t.members.fieldByName(u"a").dataIndex();
        const int number = t.members.fieldByName(u"number").dataIndex();
        for (RowId id : store.naturalOrder()) {
            const Cell *row = store.row(id);
            byGroup[store.pool().bytes(row[a]).toByteArray()] << QString::fromLatin1(store.pool().bytes(row[number]).toByteArray());
        }
        for (auto &[key, numbers] : byGroup)
            std::sort(numbers.begin(), numbers.end());
        return byGroup;
    };
    auto walk = [&](const char *when) {
        auto want = expected();
        int g = 0;
        for (t.groups.first(); !t.groups.eof(); t.groups.next()) {
            ++g;
            QStringList got = t.numbers();
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, want[guid(g).toLatin1()]) << when << ", group " << g;
        }
        ASSERT_EQ(g, kGroups);
    };
    walk("first walk");
    walk("second walk");
    // A row added under group 5, one deleted and one moved to another group.
    ASSERT_TRUE(t.groups.locate({QStringLiteral("a")}, {guid(5)}));
    t.member("added");
    ASSERT_TRUE(t.groups.locate({QStringLiteral("a")}, {guid(7)}));
    t.members.first();
    t.members.remove();
    t.members.first();
    t.members.edit();
    t.members.fieldByName(u"a").setAsString(guid(8));
    t.members.fieldByName(u"b").setAsInteger(8 % 3);
    t.members.post();
    walk("after the changes");
}

TEST(MasterDetail, RowsFromFilesTakeNoMasterValues)
{
    Linked t;
    t.group(1, 1, "g1");
    t.member("f1", true);
    t.member("f2", true, 1, 1);
    EXPECT_EQ(t.numbers(), (QStringList{"f2"}));
    t.group(0, QVariant(), "empty");
    EXPECT_EQ(t.numbers(), (QStringList{"f1"}));
}

TEST(MasterDetail, DetailFollowsMasterEditsAndPostsItsOwnPendingRowFirst)
{
    Linked t;
    t.group(1, 1, "g1");
    t.member("x1");
    t.group(2, 2, "g2");
    t.groups.first();
    t.members.insert();
    t.members.fieldByName(u"number").setAsString(QStringLiteral("x2"));
    t.groups.next(); // posts the pending serial number under g1 first
    EXPECT_EQ(t.members.totalRowCount(), 2);
    t.groups.first();
    EXPECT_EQ(t.numbers(), (QStringList{"x1", "x2"}));
    t.groups.edit();
    t.groups.fieldByName(u"b").setAsInteger(2);
    EXPECT_EQ(t.numbers(), QStringList()) << "the detail follows the edited key at once";
    t.groups.cancel();
    EXPECT_EQ(t.numbers(), (QStringList{"x1", "x2"}));
}

TEST(MasterDetail, ExplicitDetailFieldsWorkWhateverIndexIsCurrent)
{
    Linked t;
    t.members.setMaster(&t.groups, {QStringLiteral("b")}, {QStringLiteral("b")});
    t.group(1, 1, "g1");
    t.member("x1");
    t.member("x2", true, 0, 2);
    t.members.setIndexName(QString());
    EXPECT_EQ(t.numbers(), (QStringList{"x1"}));
    t.members.setSortOrder({QStringLiteral("number")}, {QStringLiteral("number")});
    EXPECT_EQ(t.numbers(), (QStringList{"x1"}));
}

TEST(Attached, SharesRowsWithItsOwnCursorAndClosesWithItsOwner)
{
    Catalogue c;
    Table second(QStringLiteral("second"));
    second.attachTo(c.items);
    second.open();
    EXPECT_EQ(second.fieldCount(), 6) << "data fields only";
    c.addItem(1, 0, QStringLiteral("a"), 1);
    c.addItem(2, 0, QStringLiteral("b"), 2);
    EXPECT_EQ(second.recordCount(), 2);
    second.first();
    c.items.last();
    EXPECT_EQ(second.fieldByName(u"name").asString(), QStringLiteral("a"));
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("b"));
    c.items.setIndexName(QStringLiteral("byName"));
    c.items.setFilterText(QStringLiteral("name = 'a'"));
    c.items.setFiltered(true);
    EXPECT_EQ(c.items.recordCount(), 1);
    EXPECT_EQ(second.recordCount(), 2) << "own filter";
    c.items.close();
    EXPECT_FALSE(second.isActive());
    c.items.open();
    second.open();
    EXPECT_EQ(second.recordCount(), 0) << "closing the owner discarded the rows";
}

} // namespace
} // namespace memtable::test
