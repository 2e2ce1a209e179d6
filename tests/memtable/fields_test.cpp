// Field types, conversions and the values the tables refuse.
#include "fixtures.h"

namespace memtable::test {
namespace {

// One row of the parameter table. The set must either store `stored` exactly, or throw with
// `error`, a text containing `errorPart`, and this field's name.
struct SetCase
{
    const char *field;
    QVariant value;
    QVariant stored;         // what the field then holds (invalid: refused)
    // Only checked for refused cases; accepted cases leave it at its default.
    ErrorCode error = ErrorCode::General;
    const char *errorPart = ""; // a piece of the error text
};

class FieldValues : public ::testing::TestWithParam<SetCase> {};

TEST_P(FieldValues, AreConvertedOrRefused)
{
    // insert() opens a new row: writes outside insert or edit throw, as a later test shows, and
    // the row's fields start null.
    Catalogue c;
    c.items.insert();
    const SetCase &k = GetParam();
    Field &f = c.items.fieldByName(QString::fromLatin1(k.field));
    // Accepted values are compared after conversion, e.g. text "7" stored as month 7, or
    // "31.12.2026" stored as a date.
    if (k.stored.isValid()) {
        f.setValue(k.value);
        EXPECT_EQ(f.value(), k.stored);
        return;
    }
    // A refused value must throw and leave the fresh row's field null, so nothing half-converted
    // remains.
    try {
        f.setValue(k.value);
        FAIL() << "value accepted: " << f.asString().toStdString();
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), k.error);
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(k.errorPart))) << e.text().toStdString();
        EXPECT_EQ(e.fieldName(), QString::fromLatin1(k.field));
        EXPECT_TRUE(f.isNull()) << "a refused value must not be stored";
    }
}

// Cases: a GUID needs braces and hex digits in either case; month is 0 to 12; delta is -32768 to
// 32767; dates are day.month.year and must exist; name keeps its spaces and is cut to 10
// characters ("Манометр МП-100" becomes "Манометр М"); '|', line breaks and characters outside
// Windows-1251 are refused. Test names are indices because the values are not ASCII.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldValues,
    ::testing::Values(
        SetCase{"item_id", QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"), QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}")},
        SetCase{"item_id", QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"), QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}")},
        SetCase{"item_id", QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"), {}, ErrorCode::BadValue, "GUID"},
        SetCase{"item_id", QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C330G}"), {}, ErrorCode::BadValue, "GUID"},
        SetCase{"month", 0, 0},
        SetCase{"month", 12, 12},
        SetCase{"month", QStringLiteral("7"), 7},
        SetCase{"month", 13, {}, ErrorCode::OutOfRange, "'М-ц': от 0 до 12"},
        SetCase{"month", -1, {}, ErrorCode::OutOfRange, "от 0 до 12"},
        SetCase{"month", QStringLiteral("март"), {}, ErrorCode::BadValue, "март"},
        SetCase{"delta", -32768, -32768},
        SetCase{"delta", 32768, {}, ErrorCode::OutOfRange, "от -32768 до 32767"},
        SetCase{"since", QDate(2027, 2, 28), QDate(2027, 2, 28)},
        SetCase{"since", QStringLiteral("31.12.2026"), QDate(2026, 12, 31)},
        SetCase{"since", QStringLiteral("31.02.2027"), {}, ErrorCode::BadValue, "31.02.2027"},
        SetCase{"name", QStringLiteral("Манометр МП-100"), QStringLiteral("Манометр М")},
        SetCase{"name", QStringLiteral("  пробелы "), QStringLiteral("  пробелы ")},
        SetCase{"name", QStringLiteral("№ 5 «А» °C"), QStringLiteral("№ 5 «А» °C")},
        SetCase{"name", QStringLiteral("a|b"), {}, ErrorCode::BadText, "«|»"},
        SetCase{"name", QStringLiteral("a\nb"), {}, ErrorCode::BadText, "перевод строки"},
        SetCase{"name", QStringLiteral("中文"), {}, ErrorCode::BadText, "Windows-1251"}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(Fields, EmptyTextIsNullAndNumbersKeepZero)
{
    Catalogue c;
    c.items.insert();
    Field &name = c.items.fieldByName(u"NAME"); // letter case ignored
    // An empty string makes a text field null, while integer 0 stays a value whose text is "0".
    // Only clear() nulls the number, and a null number's text is empty.
    name.setAsString(QString());
    EXPECT_TRUE(name.isNull());
    name.setAsString(QStringLiteral("x"));
    EXPECT_FALSE(name.isNull());
    Field &month = c.items.fieldByName(u"month");
    month.setAsInteger(0);
    EXPECT_FALSE(month.isNull());
    EXPECT_EQ(month.asString(), QStringLiteral("0"));
    month.clear();
    EXPECT_TRUE(month.isNull());
    EXPECT_EQ(month.asString(), QString());
}

TEST(Fields, WritesOutsideEditOrInsertAreRefused)
{
    Catalogue c;
    // No insert or edit is open, so both a stored field and the lookup field refuse the write.
    EXPECT_THROW(c.items.fieldByName(u"name").setAsString(QStringLiteral("x")), DbError);
    EXPECT_THROW(c.items.fieldByName(u"KindName").setValue(QStringLiteral("x")), DbError);
}

TEST(Fields, FileTextIsParsedStrictly)
{
    Catalogue c;
    c.items.insert();
    Field &month = c.items.fieldByName(u"month");
    Field &since = c.items.fieldByName(u"since");
    // File text is stricter than setValue: only plain digits with no spaces, exponent, hex prefix
    // or repeated sign. The range still applies, so "13" fails.
    month.setFromFileText("12");
    EXPECT_EQ(month.asInteger(), 12);
    for (const char *bad : {" 5", "5 ", "1e3", "0x1", "--1", "13"})
        EXPECT_THROW(month.setFromFileText(bad), DbError) << bad;
    // Dates from files need a four-digit year, and "1.2.2027" is accepted without leading zeros. A
    // two-digit year, ISO or slash form, a month of 13 or an extra part all throw.
    since.setFromFileText("1.2.2027");
    EXPECT_EQ(since.asDate(), QDate(2027, 2, 1));
    for (const char *bad : {"2027-02-01", "01.13.2027", "01.02.27", "01/02/2027", "1.2.2027.5"})
        EXPECT_THROW(since.setFromFileText(bad), DbError) << bad;
}

// Copying a field's value straight across gives what going through QVariant gives: the value,
// cut to the field, or the same refusal.
TEST(Fields, SetFromAgreesWithSetValueOfTheValue)
{
    // Kind 2 is a child of kind 1, so ParentName resolves through a chain. Item 10 gets month 3.
    Catalogue c;
    c.addKind(1, QStringLiteral("Давление"));
    c.addKind(2, QStringLiteral("Манометры показывающие"), 1);
    c.addItem(10, 2, QStringLiteral("МП-100"), 3);
    ASSERT_TRUE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("МП-100")}));
    c.items.edit();
    // delta 13 makes the month <- delta case fall outside month's 0..12 range, and since gives
    // name <- since a date to convert.
    c.items.fieldByName(u"delta").setAsInteger(13);
    c.items.fieldByName(u"since").setAsDate(QDate(2027, 2, 1));
    c.items.post();
    const struct
    {
        const char16_t *target;
        const char16_t *source;
    } cases[] = {
        {u"name", u"KindName"},    // lookup text cut to a shorter field
        {u"kind_id", u"ParentId"}, // a GUID found through a lookup
        {u"kind_id", u"KindName"}, // text that is no GUID: refused
        {u"name", u"item_id"},     // stored text
        {u"name", u"ParentName"},  // a chain of lookups
        {u"month", u"delta"},      // a number out of the target's range: refused
        {u"name", u"since"},       // a date into text
        {u"since", u"name"},       // text that is no date: refused
    };
    // Each attempt runs between edit() and cancel(), so every case starts from the same posted
    // row. A value, null or error becomes one string that can be compared.
    auto outcome = [&](const Field &target, auto &&assign) {
        c.items.edit();
        QString result;
        try {
            assign();
            result = target.isNull() ? QStringLiteral("<null>") : target.asString();
        } catch (const DbError &e) {
            result = QStringLiteral("error: ") + e.text();
        }
        c.items.cancel();
        return result;
    };
    for (const auto &k : cases) {
        Field &target = c.items.fieldByName(k.target);
        const Field &source = c.items.fieldByName(k.source);
        // Both routes must match down to the error text, not just agree on accepting or refusing.
        const QString viaValue = outcome(target, [&] { target.setValue(source.value()); });
        const QString direct = outcome(target, [&] { target.setFrom(source); });
        EXPECT_EQ(direct, viaValue) << QString::fromUtf16(k.target).toStdString() << " <- "
                                    << QString::fromUtf16(k.source).toStdString();
    }
    // "Манометры показывающие" cut to the 10-character name field gives "Манометры " with its
    // trailing space.
    EXPECT_EQ(outcome(c.items.fieldByName(u"name"), [&] { c.items.fieldByName(u"name").setFrom(c.items.fieldByName(u"KindName")); }),
              QStringLiteral("Манометры "));
}

TEST(Lookups, FollowKeysThroughChainsAndGiveEmptyWithoutMatch)
{
    Catalogue c;
    // Item 11 points at kind 7, which has no row. Item 12 uses kind key 0, which matches no kind
    // either; both show a null KindName.
    c.addKind(1, QStringLiteral("Давление"));
    c.addKind(2, QStringLiteral("Манометры"), 1);
    c.addItem(10, 2, QStringLiteral("МП-100"), 3);
    c.addItem(11, 7, QStringLiteral("Нет вида"), 3);
    c.addItem(12, 0, QStringLiteral("Пусто"), 4);
    const Field &kind = c.items.fieldByName(u"KindName");
    const Field &parent = c.items.fieldByName(u"ParentName");
    ASSERT_TRUE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("МП-100")}));
    EXPECT_EQ(kind.asString(), QStringLiteral("Манометры"));
    EXPECT_EQ(parent.asString(), QStringLiteral("Давление")); // keyed on another lookup field
    ASSERT_TRUE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("Нет вида")}));
    EXPECT_TRUE(kind.isNull());
    ASSERT_TRUE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("Пусто")}));
    EXPECT_TRUE(kind.isNull());

    // The lookup follows the key while the row is edited, before the change event runs.
    QString seen;
    // guid(1) is the key of "Давление". The handler reads KindName while the change is being made,
    // proving the lookup already sees the edited key.
    c.items.fieldByName(u"kind_id").onChange = [&](Field &) { seen = kind.asString(); };
    c.items.edit();
    c.items.fieldByName(u"kind_id").setAsString(guid(1));
    EXPECT_EQ(seen, QStringLiteral("Давление"));
    c.items.cancel();

    // A closed lookup table gives empty values; opening the table opens it again.
    c.kinds.close();
    c.items.close();
    EXPECT_FALSE(c.kinds.isActive());
    c.items.open();
    EXPECT_TRUE(c.kinds.isActive());
}

// A calculated field computed from the row's month and its lookup: read like any field, in the
// row being edited too, filtered and sorted on, never written.
TEST(CalculatedFields, ComputeFromTheRowAndRefuseWrites)
{
    // The calculated fields are added between close() and open(), and their compute functions are
    // set afterwards.
    Catalogue c;
    c.items.close();
    Field &season = c.items.addCalculatedField(QStringLiteral("Season"), FieldType::String, 10);
    Field &next = c.items.addCalculatedField(QStringLiteral("NextMonth"), FieldType::Word);
    c.items.open();
    const Field &month = c.items.fieldByName(u"month");
    const Field &kind = c.items.fieldByName(u"KindName");
    // Null month gives null. Month 6 or more gives the kind name plus " лето" (7 with kind "Вес"
    // gives "Вес лето"); otherwise "зима".
    season.setCompute([&](const Table &t, const Cell *row) -> QVariant {
        const QVariant m = t.valueIn(month, row);
        if (m.isNull())
            return {};
        return m.toInt() >= 6 ? t.valueIn(kind, row).toString() + QStringLiteral(" лето") : QStringLiteral("зима");
    });
    next.setCompute([&](const Table &t, const Cell *row) -> QVariant {
        const QVariant m = t.valueIn(month, row);
        // m % 12 + 1 wraps: 7 gives 8, 2 gives 3, 12 gives 1.
        return m.isNull() ? QVariant() : QVariant(m.toInt() % 12 + 1);
    });
    c.addKind(1, QStringLiteral("Вес"));
    c.addItem(10, 1, QStringLiteral("Б"), 7);
    c.addItem(11, 1, QStringLiteral("А"), 2);
    // "В" has no matching kind, so its season is "" + " лето" and only "А" (month 2) is "зима"
    // once the edit below is cancelled.
    c.addItem(12, 0, QStringLiteral("В"), 12);

    ASSERT_TRUE(c.items.locate({QStringLiteral("name")}, {QStringLiteral("Б")}));
    EXPECT_EQ(season.asString(), QStringLiteral("Вес лето"));
    EXPECT_EQ(next.asInteger(), 8);
    // Changing month to 1 in the edit buffer changes Season at once; writing Season itself throws.
    c.items.edit();
    c.items.fieldByName(u"month").setAsInteger(1);
    EXPECT_EQ(season.asString(), QStringLiteral("зима")) << "the row being edited";
    EXPECT_THROW(season.setAsString(QStringLiteral("осень")), DbError);
    c.items.cancel();

    ASSERT_TRUE(c.items.locate({QStringLiteral("Season")}, {QStringLiteral("зима")}));
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("А"));

    // Only "В" has NextMonth 1 (12 % 12 + 1).
    c.items.setFilterText(QStringLiteral("NextMonth = 1"));
    c.items.setFiltered(true);
    ASSERT_EQ(c.items.recordCount(), 1);
    EXPECT_EQ(c.items.fieldByName(u"name").asString(), QStringLiteral("В"));
    c.items.setFiltered(false);

    // Naming NextMonth in both lists gives the order Б (8), А (3), В (1), highest first.
    c.items.setSortOrder({QStringLiteral("NextMonth")}, {QStringLiteral("NextMonth")});
    QStringList order;
    for (c.items.first(); !c.items.eof(); c.items.next())
        order << c.items.fieldByName(u"name").asString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Б"), QStringLiteral("А"), QStringLiteral("В")}));

    // An index on a calculated field is refused. The field has no storage slot, so dataIndex is
    // -1.
    EXPECT_THROW(c.items.addIndex(IndexDef{QStringLiteral("bySeason"), {QStringLiteral("Season")}, {}, false}), DbError);
    EXPECT_FALSE(season.isStored());
    EXPECT_EQ(season.dataIndex(), -1);
}

} // namespace
} // namespace memtable::test
