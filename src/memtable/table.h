#pragma once
// An in-memory table: fields, a cursor over the visible rows, the browse/edit/insert states with
// their events, indexes, a filter, a master/detail link and attached tables sharing one store.
#include "errors.h"
#include "field.h"
#include "types.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace memtable {

class Index;
class RowStore;
class FilterExpression;
struct ValueRef;

struct IndexDef
{
    QString name;
    QStringList fields;
    QStringList descFields;
    bool unique = false;
};

class Table : public QObject
{
    Q_OBJECT
public:
    explicit Table(QString name, QObject *parent = nullptr);
    ~Table() override;

    const QString &name() const { return name_; }

    // ---- Definition (while the table is closed)
    Field &addField(const QString &name, FieldType type, int size = 0);
    Field &addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                          Table &lookupTable, const QString &lookupKeyFields,
                          const QString &resultField);
    // A field computed from the row by the function given with Field::setCompute.
    Field &addCalculatedField(const QString &name, FieldType type, int size = 0);
    void addIndex(const IndexDef &def);
    const std::vector<IndexDef> &indexDefs() const { return indexDefs_; }
    // Shares the rows of owner, with a cursor, index, filter and link of its own.
    void attachTo(Table &owner);
    Table *attachedTo() const { return owner_; }
    // Shows only the rows whose detail fields equal the master fields of master's current row.
    // Without detail fields the first fields of the current index are used, and selecting no
    // index suspends the link.
    void setMaster(Table *master, const QStringList &masterFields,
                   const QStringList &detailFields = {});
    Table *master() const { return master_; }
    const QStringList &masterFields() const { return masterFields_; }
    const QStringList &detailFields() const { return detailFields_; }

    // ---- Fields
    int fieldCount() const { return int(fields_.size()); }
    Field &field(int i) const { return *fields_[size_t(i)]; }
    Field *findField(QStringView name) const; // letter case ignored
    Field &fieldByName(QStringView name) const;

    // ---- Open and close
    void open();
    void close();
    bool isActive() const { return state_ != TableState::Inactive; }
    TableState state() const { return state_; }
    bool isEditing() const { return state_ == TableState::Edit || state_ == TableState::Insert; }
    // Whether a field of the row being edited was set.
    bool isModified() const { return modified_; }

    // ---- Row operations
    void insert();
    // An insert for a row read from a file: it takes no values from the master row.
    void insertFromFile();
    // An insert that gives a deleted row back its place in the natural order (undoing the
    // delete keeps the file's row order); a row that is no longer deleted inserts as usual.
    void insertDeleted(RowId row);
    void edit();
    void post();
    void cancel();
    void remove();
    // Posts a changed row being edited or cancels an unchanged one.
    void checkBrowseMode();

    // ---- Rows in bulk (delete all and its undo)
    // Hands every row to the caller and leaves the table (and the cursors sharing its rows)
    // empty; rows being edited are cancelled first. Not for an attached table.
    std::unique_ptr<RowStore> takeRows();
    // Takes back rows that takeRows handed out; the table must be empty.
    void restoreRows(std::unique_ptr<RowStore> rows);
    // Room for rows in all before a big file is read.
    void reserveRows(qsizetype rows);
    // Rows changed through another cursor over the same store: views and details follow.
    void refresh();

    // ---- Navigation over the visible rows
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    void setPosition(int position);
    int position();     // 0-based, -1 when there is no row
    bool eof();
    bool bof();
    int recordCount();  // visible rows
    bool isEmpty() { return recordCount() == 0; }
    int totalRowCount() const; // every row held, whatever filter or link hides
    RowId bookmark();
    bool bookmarkValid(RowId bookmark);
    void gotoBookmark(RowId bookmark);
    // Makes current the first visible row whose fields equal values (exact, case-sensitive).
    bool locate(const QStringList &fields, const QVariantList &values);
    // Every row held (whatever filter, link or current index hides) whose stored fields equal
    // values, in the order of a declared index that starts with those fields: O(log n + k)
    // through it, a scan of the rows without one. The cursor stays.
    std::vector<RowId> rowsMatching(const QStringList &fields, const QVariantList &values);
    // The result field of the first visible row whose fields equal values; the cursor stays.
    QVariant lookup(const QStringList &fields, const QVariantList &values, const QString &resultField);

    // ---- Ordering
    // Selects a declared index by name; an empty name selects the natural order.
    void setIndexName(const QString &name);
    QString indexName() const;
    // Orders by a sort index built from fields (those in descFields descending); empty fields
    // selects the natural order.
    void setSortOrder(const QStringList &fields, const QStringList &descFields = {});
    QStringList sortFields() const { return sortFields_; }
    QStringList sortDescFields() const { return sortDesc_; }

    // ---- Filter
    void setFilterText(const QString &text); // throws DbError(FilterSyntax)
    const QString &filterText() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }

    // ---- Read-only
    void setReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }
    // Lets field writes pass on a read-only table (inserts, edits and deletes stay refused).
    void setIgnoreReadOnlyFieldWrites(bool on) { ignoreReadOnlyFieldWrites_ = on; }
    // A table that is never written to a table file may hold '|' and line feeds in its text
    // (settings read from an initialisation file); every other table refuses them.
    void setDelimitersAllowed(bool on) { delimitersAllowed_ = on; }
    bool ignoreReadOnlyFieldWrites() const { return ignoreReadOnlyFieldWrites_; }

    // ---- Rows by position, for grids and reports (the row being edited shows its buffer)
    RowId rowIdAt(int position);
    QVariant valueAt(int position, const Field &field);
    QVariant valueOf(RowId row, const Field &field) const;
    // A field's value in the cells of a row of this table (for calculated fields).
    QVariant valueIn(const Field &field, const Cell *cells) const;
    // Where a row being inserted stands among the visible rows.
    int insertPosition();

    // ---- Updates of attached views (grids): while disabled, signals wait for enableControls().
    void disableControls() { ++controlsDisabled_; }
    void enableControls();

    // ---- Events
    using Handler = std::function<void(Table &)>;
    Handler beforeInsert, afterInsert, beforeEdit, afterEdit, beforePost, afterPost, beforeCancel,
        afterCancel, beforeDelete, afterDelete, afterScroll;
    std::function<void(Table &, const DbError &, DataAction &)> onPostError;
    // The error of the last post that failed (also when a handler turned it into an abort).
    const std::optional<DbError> &lastPostError() const { return lastPostError_; }

    // ---- Internals shared with Field, FilterExpression and the store
    ValueRef fieldRef(const Field &field, const Cell *cells) const;
    const Cell *currentCells();
    RowStore &store() const { return *store_; }
    size_t memoryBytes() const;

Q_SIGNALS:
    void activeChanged();
    void rowsChanged();    // the visible rows or their order changed
    void currentChanged(); // the cursor moved
    void recordChanged();  // a value of the row being edited changed
    void stateChanged();

private:
    friend class Field;
    void setCell(Field &field, Cell cell);
    Cell cellFromVariant(const Field &field, const QVariant &value);
    Cell textCell(const Field &field, QStringView text);
    // textCell for text already in Windows-1251.
    Cell encodedTextCell(const Field &field, QByteArrayView bytes);
    Cell bytesCell(const Field &field, QByteArrayView bytes);
    Cell internText(const Field &field, QByteArrayView bytes);
    // The field's last interned text when bytes equal it (a column repeats its values), else 0.
    Cell sameAsLastText(const Field &field, QByteArrayView bytes) const;
    void rememberText(const Field &field, qint32 id) const;
    QVariant variantOf(const Field &field, const ValueRef &v) const;
    ValueRef computedRef(const Field &field, const Cell *cells) const;

    void requireActive() const;
    void requireWritable() const;
    void insertRow(bool takeMasterValues);
    void checkRequired() const;
    RowId storeBuffer();
    void markViewDirty();
    // updateOnly: a stored row changed in place (an edit posted), none came or went.
    void storeChanged(bool updateOnly = false);
    void ensureView();
    RowId findVisible(const QStringList &fields, const QVariantList &values);
    bool keyCell(const Field &field, const QVariant &value, Cell &out) const;
    void masterKey(std::vector<Cell> &key, bool &matchesNothing);
    int linkFieldCount() const;
    std::vector<int> linkColumns() const;
    bool linkSuspended() const;
    size_t positionIn(RowId row, bool &exact);
    void resolveCurrent();
    void moveTo(int position, bool notify = true);
    void notifyDetails();
    void masterChanged();
    void checkDetailsBrowseMode();
    void emitRows();
    void emitCurrent();
    void emitState();
    void useIndex(Index *index);
    void rowsReplaced();
    void createStore();

    QString name_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<Field *> dataFields_;
    std::vector<IndexDef> indexDefs_;
    std::shared_ptr<RowStore> store_;
    Table *owner_ = nullptr;
    std::vector<Table *> attached_;
    Table *master_ = nullptr;
    QStringList masterFields_;
    QStringList detailFields_;
    std::vector<Table *> details_;

    TableState state_ = TableState::Inactive;
    bool readOnly_ = false;
    bool ignoreReadOnlyFieldWrites_ = false;
    bool delimitersAllowed_ = false;
    bool modified_ = false;
    std::vector<Cell> buffer_;

    Index *index_ = nullptr;     // current index, null for the natural order
    Index *sortIndex_ = nullptr; // this table's sort index, when it has one
    QString indexName_;
    QStringList sortFields_, sortDesc_;
    QString filterText_;
    bool filtered_ = false;
    std::unique_ptr<FilterExpression> filter_;

    std::vector<RowId> view_;
    bool viewDirty_ = true;
    static constexpr int kUnknown = -2;
    RowId current_ = kNoRow;
    RowId editRow_ = kNoRow;     // the stored row being edited
    int currentPos_ = kUnknown;  // -1: no row; kUnknown: to be found in the view
    int pendingPos_ = 0;         // where to stand when current_ is kNoRow
    RowId insertOrigin_ = kNoRow;
    RowId reviving_ = kNoRow;    // the deleted row an insert gives back
    bool eof_ = true, bof_ = true;
    std::optional<DbError> lastPostError_;
    int controlsDisabled_ = 0;
    bool pendingRows_ = false, pendingCurrent_ = false, pendingState_ = false, pendingRecord_ = false;
};

// disableControls on tables for as long as it lives, also when what it spans throws: a command
// of many rows lets the views hear of them once, at the end.
class ControlsDisabled
{
public:
    ControlsDisabled(std::initializer_list<Table *> tables) : tables_(tables)
    {
        for (Table *t : tables_)
            t->disableControls();
    }
    ~ControlsDisabled()
    {
        for (auto it = tables_.rbegin(); it != tables_.rend(); ++it)
            (*it)->enableControls();
    }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    std::vector<Table *> tables_;
};

} // namespace memtable
