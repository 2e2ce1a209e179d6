// Browse, edit and insert: the row operations, their events and how a post fails.
#include "fixtures.h"

#include "memtable/rowstore.h"

namespace memtable::test {
namespace {

// Records the name of each table event as it fires, so a test can compare the exact sequence
// against what it expects.
struct Recorder
{
    QStringList events;
    void attach(Table &t)
    {
        // Returns a factory: each call yields a handler that appends the given name to events.
        auto rec = [this](const char *name) { return [this, name](Table &) { events << QString::fromLatin1(name); }; };
        t.beforeInsert = rec("beforeInsert");
        t.afterInsert = rec("afterInsert");
        t.beforeEdit = rec("beforeEdit");
        t.afterEdit = rec("afterEdit");
        t.beforePost = rec("beforePost");
        t.afterPost = rec("afterPost");
        t.beforeCancel = rec("beforeCancel");
        t.afterCancel = rec("afterCancel");
        t.beforeDelete = rec("beforeDelete");
        t.afterDelete = rec("afterDelete");
        t.afterScroll = rec("afterScroll");
        // Leaves the action untouched, so after the text is recorded the error still propagates
        // out of post.
        t.onPostError = [this](Table &, const DbError &e, DataAction &) { events << QStringLiteral("postError:") + e.text(); };
    }
};

TEST(RowOperations, RunTheirEventsInOrder)
{
    Catalogue c;
    Recorder r;
    r.attach(c.items);
    c.addItem(1, 0, QStringLiteral("a"), 1);
    // Insert fires afterScroll between afterInsert and beforePost, because the cursor moves onto
    // the new row before the fields are set.
    EXPECT_EQ(r.events, (QStringList{"beforeInsert", "afterInsert", "afterScroll", "beforePost", "afterPost"}));
    r.events.clear();
    c.items.edit();
    c.items.fieldByName(u"name").setAsString(QStringLiteral("b"));
    c.items.cancel();
    // Edit followed by cancel fires no afterScroll, since the cursor stays on the same row.
    EXPECT_EQ(r.events, (QStringList{"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}));
    r.events.clear();
    c.items.remove();
    // Removing the only row scrolls the cursor off it, so afterScroll follows afterDelete and the
    // table is left empty.
    EXPECT_EQ(r.events, (QStringList{"beforeDelete", "afterDelete", "afterScroll"}));
    EXPECT_EQ(c.items.recordCount(), 0);
}

TEST(RowOperations, PostChecksRequiredFieldsThenUniqueIndexes)
{
    Catalogue c;
    c.addItem(1, 5, QStringLiteral("a"), 1);
    Recorder r;
    r.attach(c.items);

    // item_id is set but the required name is not, so the required-field check fails before the
    // unique index is consulted.
    c.items.insert();
    c.items.fieldByName(u"item_id").setAsString(guid(2));
    try {
        c.items.post();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), ErrorCode::RequiredMissing);
        EXPECT_EQ(e.text(), QStringLiteral("Поле 'Имя|Полное' должно иметь значение"));
    }
    // A failed post leaves the row in insert mode so its values can be corrected.
    EXPECT_EQ(c.items.state(), TableState::Insert);
    // mid(3) skips the beforeInsert, afterInsert and afterScroll fired by the insert; no afterPost
    // follows the error.
    EXPECT_EQ(r.events.mid(3), (QStringList{"beforePost", "postError:Поле 'Имя|Полное' должно иметь значение"}));

    c.items.fieldByName(u"name").setAsString(QStringLiteral("b"));
    c.items.fieldByName(u"kind_id").setAsString(guid(5));
    // Kind 5 and month 1 repeat the first row's key in the unique byKindMonth index, so this post
    // fails even though the required fields are now set.
    c.items.fieldByName(u"month").setAsInteger(1); // same kind and month as the first row
    try {
        c.items.post();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), ErrorCode::DuplicateKey);
        EXPECT_EQ(e.text(), QStringLiteral("Duplicate index value. Operation aborted."));
    }
    EXPECT_EQ(c.items.state(), TableState::Insert);
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("b")) << "the row keeps its values";
    // Nothing was stored by either failed post.
    EXPECT_EQ(c.items.totalRowCount(), 1);

    // Month 2 frees the key, so this post succeeds.
    c.items.fieldByName(u"month").setAsInteger(2);
    c.items.post();
    EXPECT_EQ(c.items.totalRowCount(), 2);
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("b")) << "the posted row is current";
}

TEST(RowOperations, PostErrorHandlerCanAbortSilentlyOrRetry)
{
    Catalogue c;
    c.addItem(1, 5, QStringLiteral("a"), 1);
    int calls = 0;
    // Aborts quietly on a duplicate key; for any other error it fills name and asks post to try
    // again.
    c.items.onPostError = [&](Table &t, const DbError &e, DataAction &action) {
        ++calls;
        if (e.code() == ErrorCode::DuplicateKey) {
            action = DataAction::Abort;
        } else {
            t.fieldByName(u"name").setAsString(QStringLiteral("fixed"));
            action = DataAction::Retry;
        }
    };
    c.items.insert();
    c.items.fieldByName(u"item_id").setAsString(guid(2));
    // The first attempt fails with RequiredMissing; the handler sets name and chooses Retry, the
    // second attempt passes, so the handler runs once.
    c.items.post(); // required name missing: the handler fills it and retries
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("fixed"));

    c.items.edit();
    c.items.fieldByName(u"kind_id").setAsString(guid(5));
    c.items.fieldByName(u"month").setAsInteger(1);
    // Choosing Abort makes post throw Abort instead of DbError; the original error is kept in
    // lastPostError and the row stays in edit mode.
    EXPECT_THROW(c.items.post(), Abort);
    ASSERT_TRUE(c.items.lastPostError().has_value());
    EXPECT_EQ(c.items.lastPostError()->code(), ErrorCode::DuplicateKey);
    EXPECT_EQ(c.items.state(), TableState::Edit);
}

TEST(RowOperations, CancelAndCheckBrowseModeRestoreTheCursor)
{
    Catalogue c;
    c.addItem(1, 0, QStringLiteral("a"), 1);
    c.addItem(2, 0, QStringLiteral("b"), 2);
    c.items.first();
    c.items.insert();
    // An insert started on the first row takes position 0.
    EXPECT_EQ(c.items.insertPosition(), 0);
    c.items.cancel();
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("a"));

    // An untouched insert is dropped by a move; a changed edit is posted by it.
    c.items.insert();
    // An insert with no field set is dropped by the move, so no row is added.
    c.items.next();
    EXPECT_EQ(c.items.state(), TableState::Browse);
    EXPECT_EQ(c.items.totalRowCount(), 2);
    c.items.first();
    c.items.edit();
    c.items.fieldByName(u"name").setAsString(QStringLiteral("z"));
    // During an edit oldValue still returns the stored value.
    EXPECT_EQ(c.items.fieldByName(u"name").oldValue().toString(), QStringLiteral("a"));
    // Moving away from a changed edit posts it, so the first row now reads z.
    c.items.last();
    EXPECT_EQ(c.names(c.items), (QStringList{"z", "b"}));
}

TEST(RowOperations, DeleteThatBeforeDeleteAbortsChangesNothing)
{
    Catalogue c;
    c.addItem(1, 0, QStringLiteral("a"), 1);
    // A beforeDelete handler that throws Abort stops the delete before anything is removed.
    c.items.beforeDelete = [](Table &) { throw Abort(); };
    EXPECT_THROW(c.items.remove(), Abort);
    EXPECT_EQ(c.items.recordCount(), 1);
    c.items.beforeDelete = nullptr;
    c.items.remove();
    // The table is empty by now, so there is no current row to remove.
    EXPECT_THROW(c.items.remove(), DbError) << "nothing left to delete";
}

TEST(RowOperations, EditOnAnEmptyTableInserts)
{
    Catalogue c;
    // With no row to edit, edit starts an insert instead.
    c.items.edit();
    EXPECT_EQ(c.items.state(), TableState::Insert);
}

TEST(ReadOnly, RefusesRowChangesButTheSwitchLetsFieldWritesPass)
{
    Catalogue c;
    c.addKind(1, QStringLiteral("a"));
    c.kinds.setReadOnly(true);
    // Read-only mode refuses insert, edit and remove alike.
    EXPECT_THROW(c.kinds.insert(), DbError);
    EXPECT_THROW(c.kinds.edit(), DbError);
    EXPECT_THROW(c.kinds.remove(), DbError);
    c.kinds.setReadOnly(false);
    // The edit begins while writes are allowed; turning read-only on afterwards still blocks the
    // field write.
    c.kinds.edit();
    c.kinds.setReadOnly(true);
    EXPECT_THROW(c.kinds.fieldByName(u"kind_name").setAsString(QStringLiteral("b")), DbError);
    // This switch only lets field writes through; row operations such as insert stay refused.
    c.kinds.setIgnoreReadOnlyFieldWrites(true);
    c.kinds.fieldByName(u"kind_name").setAsString(QStringLiteral("b"));
    EXPECT_THROW(c.kinds.insert(), DbError);
}

TEST(Navigation, WalksLocatesAndKeepsBookmarks)
{
    Catalogue c;
    for (int i = 1; i <= 5; ++i)
        c.addItem(i, 0, QStringLiteral("n%1").arg(i), i);
    QStringList seen;
    for (c.items.first(); !c.items.eof(); c.items.next())
        seen << c.items.fieldByName(u"name").asString();
    EXPECT_EQ(seen, (QStringList{"n1", "n2", "n3", "n4", "n5"}));
    // Locate matches whole values and is case-sensitive, so neither N3 nor the prefix n finds a
    // row.
    EXPECT_FALSE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("N3")})) << "case-sensitive";
    EXPECT_FALSE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("n")})) << "whole values only";
    ASSERT_TRUE(c.items.locate({QStringLiteral("name"), QStringLiteral("month")}, {QStringLiteral("n3"), 3}));
    // Positions count from zero, so n3, the third row, sits at 2.
    EXPECT_EQ(c.items.position(), 2);
    const RowId mark = c.items.bookmark();
    c.items.last();
    c.items.gotoBookmark(mark);
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("n3"));
    // Locate through the unique index on kind and month.
    ASSERT_TRUE(c.items.locate({QStringLiteral("month"), QStringLiteral("kind_id")}, {5, QVariant()}));
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("n5"));
    EXPECT_EQ(c.items.lookup({QStringLiteral("month")}, {4}, QStringLiteral("name")).toString(), QStringLiteral("n4"));
    // Position 4 is n5, where the locate above left the cursor.
    EXPECT_EQ(c.items.position(), 4) << "lookup leaves the cursor";
    c.items.remove();
    EXPECT_FALSE(c.items.bookmarkValid(c.items.bookmark() + 1));
    // Removing the last row leaves the cursor on the row before it.
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("n4")) << "after deleting the last row";
}

} // namespace
} // namespace memtable::test

namespace memtable::test {
namespace {

// Delete all hands the rows over and takes them back; undoing a delete gives a row its place.
TEST(RowsInBulk, TakenAndRestoredRowsKeepOrderIndexesLookupsAndUniqueness)
{
    Catalogue c;
    c.addKind(1, QStringLiteral("Давление"));
    c.addItem(1, 1, QStringLiteral("в"), 3);
    c.addItem(2, 1, QStringLiteral("а"), 1);
    c.addItem(3, 1, QStringLiteral("б"), 2);
    Table second(QStringLiteral("second"));
    second.attachTo(c.items);
    second.open();
    second.setIndexName(QStringLiteral("byName"));
    // Sorts by KindName ascending, then by month descending because it is in the second list; all
    // three rows share a kind, so months 3, 2, 1 give в, б, а.
    c.items.setSortOrder({QStringLiteral("KindName"), QStringLiteral("month")}, {QStringLiteral("month")});
    c.items.last();
    c.items.edit();
    // The last row is а; its month change is still pending when the rows are taken.
    c.items.fieldByName(u"month").setAsInteger(9); // pending: cancelled by the take

    // takeRows cancels the pending edit and hands over the whole row store, so this table and the
    // attached one are both left empty.
    std::unique_ptr<RowStore> rows = c.items.takeRows();
    EXPECT_EQ(c.items.state(), TableState::Browse);
    EXPECT_EQ(c.items.totalRowCount(), 0);
    EXPECT_TRUE(c.names(second).isEmpty());
    EXPECT_FALSE(c.items.locate({QStringLiteral("item_id")}, {guid(2)}));
    EXPECT_THROW(second.takeRows(), DbError) << "only the owner of the rows hands them over";

    // Giving the rows back rebuilds every index, including the sort over the KindName lookup; а
    // keeps month 1, since its edit was cancelled.
    c.items.restoreRows(std::move(rows));
    EXPECT_EQ(c.names(second), (QStringList{"а", "б", "в"}));
    EXPECT_EQ(c.names(c.items), (QStringList{"в", "б", "а"})) << "a sort index over a lookup, rebuilt";
    EXPECT_EQ(c.names(c.items, "KindName"), (QStringList{"Давление", "Давление", "Давление"}));
    c.items.insert();
    c.items.fieldByName(u"item_id").setAsString(guid(4));
    c.items.fieldByName(u"kind_id").setAsString(guid(1));
    c.items.fieldByName(u"name").setAsString(QStringLiteral("г"));
    c.items.fieldByName(u"month").setAsInteger(2);
    // Kind 1 and month 2 repeat б's key, so the unique index sees the restored rows.
    EXPECT_THROW(c.items.post(), DbError) << "the unique index knows the rows again";
    c.items.cancel();

    // A deleted row inserted back stands where it stood in the natural order.
    c.items.setSortOrder({});
    ASSERT_TRUE(c.items.locate({QStringLiteral("item_id")}, {guid(2)}));
    const RowId place = c.items.bookmark();
    c.items.remove();
    EXPECT_EQ(c.names(c.items), (QStringList{"в", "б"}));
    // Starts an insert that takes the deleted row's id, so once posted the row returns to its old
    // natural position between в and б.
    c.items.insertDeleted(place);
    c.items.fieldByName(u"item_id").setAsString(guid(2));
    c.items.fieldByName(u"kind_id").setAsString(guid(1));
    c.items.fieldByName(u"name").setAsString(QStringLiteral("а"));
    c.items.fieldByName(u"month").setAsInteger(1);
    c.items.post();
    EXPECT_EQ(c.names(c.items), (QStringList{"в", "а", "б"}));
    EXPECT_EQ(c.items.bookmark(), place);
}

} // namespace
} // namespace memtable::test
