#include "schedulerules.h"

#include "data/changehistory.h"
#include "data/desktop.h"
#include "data/document.h"
#include "data/errorhandling.h"
#include "data/loadreport.h"
#include "data/tableset.h"
#include "memtable/rowstore.h"
#include "scheduledue.h"

namespace tabulon {

using memtable::Abort;
using memtable::DataAction;
using memtable::DbError;
using memtable::ErrorCode;
using memtable::Field;
using memtable::RowId;
using memtable::Table;

namespace {
const QStringList &keyFields() { return TableSet::scheduleKeyFields(); }

const QStringList kKeyChangeFields{"maintenance_type_id", "service_place_id", "client_branch_id",
                                   "schedule_month", "si_category_id", "service_id"};

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull();
    const bool nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb;
    return a == b;
}
} // namespace

ScheduleRules::ScheduleRules(Document &document)
    : doc_(document), desktop_(document.desktop()), schedule_(document.tables().tSchedule),
      serials_(document.tables().tVendorNumbers), records_(document.tables().tVerifications),
      units_(document.tables()), instrumentId_(&schedule_.fieldByName(u"instrument_id")),
      scheduleYear_(&schedule_.fieldByName(u"schedule_year")),
      settingsYear_(&document.tables().tSetup.fieldByName(u"year"))
{
    for (const auto &[target, source] : {std::pair{u"mt_id", u"measure_type_id"},
                                         std::pair{u"CustomInstrumentModel", u"InstrumentModel"},
                                         std::pair{u"CustomPrecisionClass", u"PrecisionClass"},
                                         std::pair{u"CustomLowRange", u"LowRange"},
                                         std::pair{u"CustomHighRange", u"HighRange"}})
        instrumentCopies_.emplace_back(&schedule_.fieldByName(target), &schedule_.fieldByName(source));
    for (const QString &name : kKeyChangeFields)
        keyChangeFields_.push_back(&schedule_.fieldByName(name));

    ScheduleDue::bindFields(document.tables());
    UnitVerifications::bindFields(document.tables());
    bindEditRules(true);
    doc_.setLoadRules(this);
}

ScheduleRules::~ScheduleRules()
{
    doc_.setLoadRules(nullptr);
    bindEditRules(false);
}

void ScheduleRules::bindEditRules(bool on)
{
    // Each handler, or none: while a folder is read the rows take the load steps instead.
    auto bound = [on](auto handler) { return on ? handler : decltype(handler){}; };
    using TableHandler = Table::Handler;
    using FieldHandler = std::function<void(Field &)>;
    using ErrorHandler = std::function<void(Table &, const DbError &, DataAction &)>;

    for (Field *f : keyChangeFields_)
        f->onChange = bound(FieldHandler([this](Field &f) { tScheduleclient_branch_idChange(f); }));
    instrumentId_->onChange = bound(FieldHandler([this](Field &f) { tScheduleinstrument_idChange(f); }));
    scheduleYear_->onChange = bound(FieldHandler([this](Field &f) { tScheduleschedule_yearChange(f); }));

    schedule_.beforeInsert = bound(TableHandler([this](Table &t) { tScheduleBeforeInsert(t); }));
    schedule_.afterInsert = bound(TableHandler([this](Table &t) { tScheduleAfterInsert(t); }));
    schedule_.beforePost = bound(TableHandler([this](Table &t) { tScheduleBeforePost(t); }));
    schedule_.afterPost = bound(TableHandler([this](Table &t) {
        // The row and the serial numbers that follow its new key are one step of the history.
        ChangeHistory::StepScope step(doc_.history());
        doc_.history().posted(t);
        tScheduleAfterPost(t);
    }));
    schedule_.afterDelete = bound(TableHandler([this](Table &t) {
        // The row and the records of its units are one step; its serial numbers stay.
        ChangeHistory::StepScope step(doc_.history());
        doc_.history().deleted(t);
        changeRecords(std::exchange(deletingRecords_, {}), {});
        tScheduleAfterPost(t);
    }));
    schedule_.beforeDelete = bound(TableHandler([this](Table &t) {
        DataSetBeforeDelete(t);
        deletingRecords_ = units_.recordsOf(t, storedCells(t), 7);
    }));
    schedule_.onPostError = bound(ErrorHandler([this](Table &t, const DbError &e, DataAction &a) { tVendorNumbersPostError(t, e, a); }));

    serials_.beforeInsert = bound(TableHandler([this](Table &t) { tVendorNumbersBeforeInsert(t); }));
    serials_.beforePost = bound(TableHandler([this](Table &t) {
        tScheduleBeforePost(t);
        // The unit's records follow a changed key (the row's or the number's own).
        movingRecords_ = t.state() == memtable::TableState::Edit ? units_.recordsOf(t, storedCells(t), 8)
                                                                 : std::vector<RowId>{};
    }));
    serials_.onPostError = bound(ErrorHandler([this](Table &t, const DbError &e, DataAction &a) { tVendorNumbersPostError(t, e, a); }));
    serials_.beforeDelete = bound(TableHandler([this](Table &t) {
        DataSetBeforeDelete(t);
        deletingRecords_ = units_.recordsOf(t, storedCells(t), 8);
    }));
    // Every stored change of a serial number makes the document modified and is a step of the
    // history (or part of the schedule row's step that moved it), with the records that follow it.
    serials_.afterPost = bound(TableHandler([this](Table &t) {
        ChangeHistory::StepScope step(doc_.history());
        doc_.history().posted(t);
        std::vector<RowId> moving = std::exchange(movingRecords_, {});
        if (!moving.empty()) {
            const QStringList &names = TableSet::unitKeyFields();
            QVariantList key;
            bool same = true;
            for (const QString &name : names) {
                key << t.fieldByName(name).value();
                same = same && sameValue(records_.valueOf(moving.front(), records_.fieldByName(name)), key.back());
            }
            if (!same)
                changeRecords(moving, [&](Table &r) {
                    for (int i = 0; i < names.size(); ++i)
                        r.fieldByName(names[i]).setValue(key[i]);
                });
        }
        doc_.setModified(true);
    }));
    serials_.afterDelete = bound(TableHandler([this](Table &t) {
        ChangeHistory::StepScope step(doc_.history());
        doc_.history().deleted(t);
        changeRecords(std::exchange(deletingRecords_, {}), {});
        doc_.setModified(true);
    }));

    records_.beforePost = bound(TableHandler([this](Table &t) { tVerificationsBeforePost(t); }));
    records_.onPostError = bound(ErrorHandler([this](Table &t, const DbError &e, DataAction &a) { tVendorNumbersPostError(t, e, a); }));
    records_.beforeDelete = bound(TableHandler([this](Table &t) {
        if (!cascading_)
            confirmDelete(desktop_);
        doc_.history().deleting(t);
    }));
    records_.afterPost = bound(TableHandler([this](Table &t) {
        doc_.history().posted(t);
        doc_.setModified(true);
    }));
    records_.afterDelete = bound(TableHandler([this](Table &t) {
        doc_.history().deleted(t);
        doc_.setModified(true);
    }));
}

// ------------------------------------------------------------------ loading

void ScheduleRules::loadingStarted() { bindEditRules(false); }

void ScheduleRules::loadingEnded()
{
    bindEditRules(true);
    // A record is kept whatever its key, but counts only under a serial number that is there.
    int orphans = 0;
    if (records_.isActive() && serials_.isActive())
        for (RowId id : records_.store().naturalOrder())
            orphans += units_.hasUnit(id) ? 0 : 1;
    if (orphans > 0)
        doc_.loadReport().addNote(QStringLiteral("verifications.txt"), 0,
                                  QStringLiteral("записей о поверке без заводского номера в vendor_numbers.txt: %1; "
                                                 "они сохраняются, но в сроках поверки не учитываются")
                                      .arg(orphans));
}

RowSteps ScheduleRules::rowSteps(const Table &table)
{
    RowSteps steps;
    if (&table == &records_) {
        steps.beforePost = [this] { checkVerification(); };
        return steps;
    }
    if (&table != &schedule_)
        return steps;
    // A row read from a file takes the chosen instrument's values where its instrument is read
    // (a copy the file gives in a later column stands), and a year no lower than the folder's.
    steps.afterValue.emplace_back(instrumentId_, [this] { copyInstrumentValues(); });
    steps.beforePost = [this] { liftYear(); };
    return steps;
}

void ScheduleRules::copyInstrumentValues()
{
    for (const auto &[target, source] : instrumentCopies_)
        target->setFrom(*source);
}

void ScheduleRules::liftYear()
{
    // A year read from the clock lifts nothing: the row keeps whatever its file holds.
    if (!doc_.yearFromFile())
        return;
    const int setting = settingsYear();
    if (liftsYear(scheduleYear_->asInteger(), setting))
        scheduleYear_->setAsInteger(setting);
}

int ScheduleRules::settingsYear() const
{
    return doc_.yearFromFile() ? int(settingsYear_->asInteger()) : 0;
}

// ------------------------------------------------------------------ field changes

void ScheduleRules::tScheduleclient_branch_idChange(Field &field)
{
    if (writingCopy_)
        return;
    // Only a stored row's key can change; a row being inserted has no old key yet.
    if (field.table().state() == memtable::TableState::Edit)
        keyChanged_ = true;
}

void ScheduleRules::tScheduleinstrument_idChange(Field &field)
{
    if (writingCopy_)
        return;
    // The measure type first, then the key rule, then the instrument's own values, in this order:
    // a handler on any of them sees the ones before it already set.
    instrumentCopies_[0].first->setFrom(*instrumentCopies_[0].second);
    tScheduleclient_branch_idChange(field);
    for (size_t i = 1; i < instrumentCopies_.size(); ++i)
        instrumentCopies_[i].first->setFrom(*instrumentCopies_[i].second);
}

void ScheduleRules::tScheduleschedule_yearChange(Field &)
{
    if (writingCopy_)
        return;
    applyYearRule();
}

void ScheduleRules::applyYearRule()
{
    // Stored rows already hold a year no lower than the folder's; only a row being entered can
    // be below it.
    if (!schedule_.isActive() || !schedule_.isEditing())
        return;
    // A year that is the clock's only fills a new row's empty year.
    if (!doc_.yearFromFile() && scheduleYear_->isNull())
        scheduleYear_->setAsInteger(settingsYear_->asInteger());
    liftYear();
}

// ------------------------------------------------------------------ posting

ScheduleRules::Key ScheduleRules::currentKey(Table &table, bool old) const
{
    Key key;
    for (int i = 0; i < 7; ++i) {
        const Field &f = table.fieldByName(keyFields()[i]);
        key[size_t(i)] = old ? f.oldValue() : f.value();
    }
    return key;
}

QString ScheduleRules::requiredLabel(const Table &table, const Field &field) const
{
    const Field *shown = &field;
    if (!field.visible()) {
        // A hidden key is named after what the user sees of it: the column of its lookup.
        for (int i = 0; i < table.fieldCount() && shown == &field; ++i) {
            const Field &f = table.field(i);
            if (f.isLookup() && f.keyFields() == field.name() && !f.displayLabel().isEmpty())
                shown = &f;
        }
    }
    // A two-level title is named with both its lines, as the grid shows them: «К-во | Рабочих»
    // (the lower line alone, «Рабочих», says nothing).
    return QString(shown->displayName()).replace(u'|', QStringLiteral(" | "));
}

void ScheduleRules::tScheduleBeforePost(Table &table)
{
    applyYearRule();
    newKey_ = currentKey(table, false);
    oldKey_ = currentKey(table, true);
    for (int i = 0; i < table.fieldCount(); ++i) {
        const Field &f = table.field(i);
        if (f.required() && f.isNull()) {
            QString label = requiredLabel(table, f);
            label.replace(u'\'', QStringLiteral("''"));
            throw DbError(ErrorCode::RequiredMissing,
                          QStringLiteral("Поле '%1' должно иметь значение").arg(label), f.name());
        }
    }
    doc_.history().postStarting(table);
}

bool ScheduleRules::locateKey(Table &table, const Key &key)
{
    QVariantList values;
    for (const QVariant &v : key)
        values << v;
    return table.locate(keyFields(), values);
}

void ScheduleRules::tScheduleAfterPost(Table &)
{
    locateKey(schedule_, newKey_);
    if (keyChanged_) {
        bool differs = false;
        for (size_t i = 0; i < 7; ++i)
            differs = differs || !sameValue(newKey_[i], oldKey_[i]);
        if (differs)
            rekeySerialNumbers();
    }
    keyChanged_ = false;
    doc_.setModified(true);
}

void ScheduleRules::rekeySerialNumbers()
{
    const Key newKey = newKey_;
    const Key oldKey = oldKey_;
    struct Restore
    {
        ScheduleRules &r;
        ~Restore()
        {
            r.rekeying_ = false;
            r.keyChanged_ = false;
            r.serials_.setIndexName(r.serials_.indexDefs().front().name);
        }
    } restore{*this};

    // The numbers under the old key, found through the serial numbers' index; with no index
    // selected every serial number can be reached, not only those of the current row.
    QVariantList oldValues;
    for (const QVariant &v : oldKey)
        oldValues << v;
    const std::vector<RowId> moving = serials_.rowsMatching(keyFields(), oldValues);
    if (moving.empty())
        return;
    serials_.setIndexName(QString());
    rekeying_ = true;
    rekeyCollisions_ = 0;
    QString otherError;
    for (RowId id : moving) {
        serials_.gotoBookmark(id);
        serials_.edit();
        for (size_t k = 0; k < 7; ++k)
            serials_.fieldByName(keyFields()[int(k)]).setValue(newKey[k]);
        try {
            serials_.post();
        } catch (const Abort &) {
            serials_.cancel(); // the number already stands under the new key: it stays where it was
        } catch (const DbError &e) {
            serials_.cancel();
            if (otherError.isEmpty())
                otherError = e.text();
        }
    }
    // Each serial-number post captured the same keys again; keep those of the schedule row.
    newKey_ = newKey;
    oldKey_ = oldKey;
    if (rekeyCollisions_ > 0 && manyRows_ > 0)
        manyRowsCollisions_ += rekeyCollisions_;
    else if (rekeyCollisions_ > 0)
        desktop_.message(Message{QStringLiteral("Дублирование записей"), QString(), MessageButton::Ok,
                                 MessageButton::Ok, MessageIcon::None, true});
    if (!otherError.isEmpty())
        showApplicationError(desktop_, otherError);
}

void ScheduleRules::tVendorNumbersPostError(Table &table, const DbError &error, DataAction &action)
{
    if (!error.text().contains(QStringLiteral("Duplicate index value")))
        return;
    action = DataAction::Abort;
    if (rekeying_) {
        ++rekeyCollisions_;
        return;
    }
    if (manyRows_ > 0)
        return;
    desktop_.message(Message{QStringLiteral("Дублирование записей"), QString(), MessageButton::Ok,
                             MessageButton::Ok, MessageIcon::None, true});
}

// ------------------------------------------------------------------ verification records

const memtable::Cell *ScheduleRules::storedCells(Table &table) const
{
    if (!table.isActive() || table.state() == memtable::TableState::Insert || table.recordCount() == 0)
        return nullptr;
    const RowId id = table.bookmark();
    return table.store().isLive(id) ? table.store().row(id) : nullptr;
}

void ScheduleRules::checkVerification()
{
    Field &result = records_.fieldByName(u"result");
    const QString given = result.asString();
    const std::optional<VerificationResult> r = parseResult(given);
    if (!r)
        throw DbError(ErrorCode::General,
                      given.trimmed().isEmpty()
                          ? QStringLiteral("Не указан результат поверки")
                          : QStringLiteral("Результат поверки «%1» не распознан: пишется «годен», «не годен» или «изъят»")
                                .arg(given.trimmed()),
                      result.name());
    if (given != resultWord(*r))
        result.setAsString(resultWord(*r));
    const QDate date = records_.fieldByName(u"verification_date").asDate();
    const QDate until = records_.fieldByName(u"valid_until").asDate();
    if (date.isValid() && until.isValid() && until < date)
        throw DbError(ErrorCode::General,
                      QStringLiteral("Срок действия свидетельства (%1) раньше даты поверки (%2)")
                          .arg(until.toString(QStringLiteral("dd.MM.yyyy")), date.toString(QStringLiteral("dd.MM.yyyy"))),
                      QStringLiteral("valid_until"));
}

void ScheduleRules::tVerificationsBeforePost(Table &table)
{
    checkVerification();
    tScheduleBeforePost(table);
}

int ScheduleRules::changeRecords(const std::vector<RowId> &rows, const std::function<void(Table &)> &change)
{
    if (rows.empty() || !records_.isActive())
        return 0;
    if (records_.isEditing())
        records_.cancel();
    // Within a schedule row's new key the duplicates are counted with its serial numbers'.
    const bool outer = rekeying_;
    if (!outer)
        rekeyCollisions_ = 0;
    const int collisionsBefore = rekeyCollisions_;
    struct Restore
    {
        ScheduleRules &r;
        QString index;
        bool rekeying;
        ~Restore()
        {
            r.records_.setIndexName(index);
            r.records_.enableControls();
            r.cascading_ = false;
            r.rekeying_ = rekeying;
        }
    } restore{*this, records_.indexName(), outer};
    records_.disableControls();
    cascading_ = true;
    rekeying_ = true;
    // With no index the link to the current serial number stands aside: every record is reached.
    records_.setIndexName(QString());
    QString otherError;
    for (RowId id : rows) {
        if (!records_.store().isLive(id))
            continue;
        records_.gotoBookmark(id);
        if (!change) {
            records_.remove();
            continue;
        }
        records_.edit();
        change(records_);
        try {
            records_.post();
        } catch (const Abort &) {
            records_.cancel(); // the same record stands under the new key: this one stays where it was
        } catch (const DbError &e) {
            records_.cancel();
            if (otherError.isEmpty())
                otherError = e.text();
        }
    }
    const int collisions = rekeyCollisions_ - collisionsBefore;
    if (!outer && collisions > 0)
        desktop_.message(Message{QStringLiteral("Дублирование записей"), QString(), MessageButton::Ok,
                                 MessageButton::Ok, MessageIcon::None, true});
    if (!otherError.isEmpty())
        showApplicationError(desktop_, otherError);
    return collisions;
}

QString ScheduleRules::refusalText(Table &table, const std::exception &error)
{
    if (const auto *db = dynamic_cast<const DbError *>(&error))
        return db->text();
    const auto &last = table.lastPostError();
    if (last && last->text().contains(QStringLiteral("Duplicate index value")))
        return QStringLiteral("Дублирование записей: такая строка уже есть в графике");
    if (last)
        return last->text();
    return QStringLiteral("строка не принята");
}

// ------------------------------------------------------------------ inserting

void ScheduleRules::tScheduleBeforeInsert(Table &table)
{
    if (!desktop_.isCtrlHeld())
        return;
    rowCopy_.clear();
    for (int i = 0; i < table.fieldCount(); ++i)
        if (table.field(i).isStored())
            rowCopy_.push_back(table.field(i).value());
}

void ScheduleRules::tScheduleAfterInsert(Table &table)
{
    if (!desktop_.isCtrlHeld() || rowCopy_.empty())
        return;
    // The copy takes values only: no change rule runs for them.
    writingCopy_ = true;
    struct Done { bool &flag; ~Done() { flag = false; } } done{writingCopy_};
    size_t k = 0;
    for (int i = 0; i < table.fieldCount() && k < rowCopy_.size(); ++i)
        if (table.field(i).isStored())
            table.field(i).setValue(rowCopy_[k++]);
}

void ScheduleRules::tVendorNumbersBeforeInsert(Table &table)
{
    const qint64 limit = schedule_.isActive() ? schedule_.fieldByName(u"count_perfect").asInteger() : 0;
    // Said, not silent: the keys typed next would otherwise edit the current number.
    if (table.recordCount() >= limit)
        throw DbError(memtable::ErrorCode::General,
                      QStringLiteral("Список заводских номеров заполнен: в строке графика рабочих СИ — %1, "
                                     "номеров — %2. Чтобы добавить номер, увеличьте «К-во | Рабочих» в строке графика.")
                          .arg(limit)
                          .arg(table.recordCount()));
}

// ------------------------------------------------------------------ deleting

void ScheduleRules::DataSetBeforeDelete(Table &table)
{
    if (manyRows_ == 0)
        confirmDelete(desktop_);
    doc_.history().deleting(table);
}

bool ScheduleRules::canDeleteAll() const
{
    return schedule_.isActive() && !schedule_.readOnly() && schedule_.totalRowCount() > 0;
}

void ScheduleRules::acDataSetDeleteAllExecute()
{
    auto ask = [&](const QString &text) {
        return desktop_.message(Message{text, QStringLiteral("Внимание"), MessageButton::Yes | MessageButton::No,
                                        MessageButton::No, MessageIcon::Question, true})
            == MessageButton::Yes;
    };
    if (!ask(QStringLiteral("Хотите удалить записи?")))
        return;
    if (!ask(QStringLiteral("Будет удалено %1 записей.\nПродолжить удаление?").arg(schedule_.totalRowCount())))
        return;
    // One step of the history: the rows move into it and come back on undo.
    doc_.history().deleteAll();
    doc_.setModified(true);
}

} // namespace tabulon
