/*
 * Converts values into the cells a Table stores, checking each against its field. Field's getters
 * read the table's current cells, and every write goes to Table::setCell after one of four
 * conversions: cellFromVariant for QVariant values, textCell for QString text, encodedTextCell for
 * Windows-1251 bytes copied between tables, and bytesCell for bytes read from a table file. Text
 * ends as an id in the store's string pool, integers as range-checked numbers and dates as Julian
 * days, while an empty value becomes a null cell. Failures throw DbError carrying the field's
 * name.
 */
#include "field.h"

#include "cp1251.h"
#include "rowstore.h"
#include "table.h"

#include <array>

namespace memtable {

namespace {

// These overloads let the parsers below read QString, QStringView and byte arrays alike. A char
// goes through unsigned char, so byte 0xC0 maps to 0x00C0 rather than to a negative value.
char16_t unit(QChar c) { return c.unicode(); }
char16_t unit(char c) { return char16_t(static_cast<unsigned char>(c)); }

bool isHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// 38 characters: braces around 8-4-4-4-12 hexadecimal digits.
template<typename Text>
bool isGuidText(const Text &t)
{
    // Positions 9, 14, 19 and 24 must be dashes, and the other 32 inner characters hex digits in
    // either case.
    if (t.size() != 38 || unit(t[0]) != u'{' || unit(t[37]) != u'}')
        return false;
    for (int i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const char16_t c = unit(t[i]);
        if (dash ? c != u'-' : !isHex(c))
            return false;
    }
    return true;
}

// The same test for bytes, by table: a file holds a GUID in most of its columns, and every new
// one is checked.
constexpr auto kHexDigit = [] {
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = true;
    // Adding 'a' - 'A' marks each lower-case letter together with its capital.
    for (int c = 'A'; c <= 'F'; ++c)
        t[size_t(c)] = t[size_t(c + 'a' - 'A')] = true;
    return t;
}();

bool isGuidText(QByteArrayView b)
{
    if (b.size() != 38)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(b.data());
    // The dashes are checked first, so the loop lets those positions pass. It runs without an
    // early exit, folding every position into one flag.
    if (p[0] != '{' || p[37] != '}' || p[9] != '-' || p[14] != '-' || p[19] != '-' || p[24] != '-')
        return false;
    bool hex = true;
    for (int i = 1; i < 37; ++i)
        hex &= kHexDigit[p[i]] | (i == 9 || i == 14 || i == 19 || i == 24);
    return hex;
}

// A whole decimal number: an optional sign and digits, nothing else.
template<typename Text>
bool parseInteger(const Text &t, qint64 &out)
{
    qsizetype i = 0;
    bool negative = false;
    // A lone sign is refused by the length test below, since «-» leaves i equal to the size.
    if (i < t.size() && (unit(t[i]) == u'-' || unit(t[i]) == u'+'))
        negative = unit(t[i++]) == u'-';
    // At most 12 digits keep n below 10^12, far inside qint64, so the loop cannot overflow:
    // «-0042» gives -42, while «1234567890123» is refused.
    if (i == t.size() || t.size() - i > 12)
        return false;
    qint64 n = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = unit(t[i]);
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c - u'0');
    }
    out = negative ? -n : n;
    return true;
}

// dd.MM.yyyy, day and month also with one digit.
template<typename Text>
QDate parseDate(const Text &t)
{
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = unit(t[i]);
        if (c == u'.') {
            if (++part > 2)
                return {};
        } else if (c >= u'0' && c <= u'9' && digits[part] < 4) {
            parts[part] = parts[part] * 10 + (c - u'0');
            ++digits[part];
        } else {
            return {};
        }
    }
    // «1.3.2024» passes with parts 1, 3 and 2024, while «01.03.24» fails on its two-digit year.
    // QDate then refuses impossible days such as 31.02.
    if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4)
        return {};
    return QDate(parts[2], parts[1], parts[0]);
}

DbError delimiterInText(const Field &f)
{
    return DbError(ErrorCode::BadText,
                   QStringLiteral("Поле '%1' не может содержать символ «|» или перевод строки").arg(f.displayName()),
                   f.name());
}

DbError badValue(const Field &f, const QString &text)
{
    if (f.type() == FieldType::Guid)
        return DbError(ErrorCode::BadValue,
                       QStringLiteral("'%1' не является идентификатором GUID для поля '%2'")
                           .arg(text, f.displayName()),
                       f.name());
    return DbError(ErrorCode::BadValue,
                   QStringLiteral("'%1' не является допустимым значением для поля '%2'")
                       .arg(text, f.displayName()),
                   f.name());
}

Cell integerCell(const Field &f, qint64 n)
{
    // The bounds come from setRange, so a month field set to 0..12 refuses 13 here with
    // OutOfRange.
    if (n < f.minValue() || n > f.maxValue())
        throw DbError(ErrorCode::OutOfRange,
                      QStringLiteral("Значение %1 вне допустимого диапазона поля '%2': от %3 до %4")
                          .arg(n)
                          .arg(f.displayName())
                          .arg(f.minValue())
                          .arg(f.maxValue()),
                      f.name());
    return Cell(n);
}

Cell dateCell(const Field &f, const QDate &d, const QString &text)
{
    // The Julian day becomes the cell, so it must lie above INT_MIN and at most at INT_MAX. An
    // invalid date, such as one parseDate refused, reports the text as it was given.
    if (!d.isValid() || d.toJulianDay() <= INT_MIN || d.toJulianDay() > INT_MAX)
        throw badValue(f, text);
    return Cell(d.toJulianDay());
}

} // namespace

Field::Field(Table &table, QString name, FieldType type, int size, FieldKind kind)
    : table_(&table), name_(std::move(name)), type_(type), size_(size), kind_(kind)
{
}

Field::~Field() = default;

bool Field::isNull() const
{
    const Cell *cells = table_->currentCells();
    // With no current row, the field counts as empty.
    return !cells || table_->fieldRef(*this, cells).isNull();
}

QVariant Field::value() const
{
    const Cell *cells = table_->currentCells();
    return cells ? table_->variantOf(*this, table_->fieldRef(*this, cells)) : QVariant();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid())
        return {};
    // Dates go out as dd.MM.yyyy, the form parseDate reads back.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

qint64 Field::asInteger() const { return value().toLongLong(); }

QDate Field::asDate() const { return value().toDate(); }

QVariant Field::oldValue() const
{
    // During an edit the current cells are the buffer, so the stored row editRow_ is read instead.
    if (table_->state() == TableState::Edit)
        return table_->valueOf(table_->editRow_, *this);
    return value();
}

void Field::setValue(const QVariant &value) { table_->setCell(*this, table_->cellFromVariant(*this, value)); }

// Empty text becomes a null QVariant, which clears the field instead of being parsed.
void Field::setAsString(const QString &text) { setValue(text.isEmpty() ? QVariant() : QVariant(text)); }

void Field::setAsInteger(qint64 value) { setValue(QVariant(value)); }

void Field::setAsDate(const QDate &date) { setValue(date.isValid() ? QVariant(date) : QVariant()); }

void Field::clear() { setValue(QVariant()); }

void Field::setFromFileText(QByteArrayView bytes) { table_->setCell(*this, table_->bytesCell(*this, bytes)); }

void Field::setFrom(const Field &source)
{
    const Cell *cells = source.table_->currentCells();
    const ValueRef v = cells ? source.table_->fieldRef(source, cells) : ValueRef{};
    // The byte path needs a stored target and text on both sides. Anything else, including a null
    // source, goes through the QVariant conversion.
    if (!isStored() || !isText(type_) || v.isNull() || !isText(v.type)) {
        setValue(cells ? source.table_->variantOf(source, v) : QVariant());
        return;
    }
    // Text to text: the bytes go from one pool to the other as they are, cut as value() cuts them.
    QByteArrayView bytes = v.store->pool().bytes(v.cell);
    // Only a computed source with a size is cut here. encodedTextCell then applies the target's
    // own size, GUID form and delimiter checks.
    if (!source.isStored() && source.size() > 0 && bytes.size() > source.size())
        bytes = bytes.first(source.size());
    table_->setCell(*this, table_->encodedTextCell(*this, bytes));
}

// ------------------------------------------------------------------ conversions (Table)

Cell Table::textCell(const Field &f, QStringView text)
{
    // Empty text is the null text cell 0, with no GUID or size check.
    if (text.isEmpty())
        return 0;
    if (f.type() == FieldType::Guid) {
        if (!isGuidText(text))
            throw badValue(f, text.toString());
    } else if (f.size() > 0 && text.size() > f.size()) {
        // Text is cut to the field's size before the delimiter and code-page checks, so a
        // character past the limit never makes them fail.
        text = text.first(f.size());
    }
    // «|» and line feeds are refused unless the table allows delimiters.
    for (QChar c : text)
        if ((c == u'|' || c == u'\n') && !delimitersAllowed_)
            throw delimiterInText(f);
    QByteArray bytes;
    const qsizetype bad = cp1251::encode(text, bytes);
    // encode gives the index of the first character without a byte, and the message names that
    // character.
    if (bad >= 0)
        throw DbError(ErrorCode::BadText,
                      QStringLiteral("Символ «%1» нельзя сохранить в поле '%2': его нет в кодировке Windows-1251")
                          .arg(text.at(bad), f.displayName()),
                      f.name());
    return store_->pool().intern(bytes);
}

Cell Table::encodedTextCell(const Field &f, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    if (f.type() == FieldType::Guid) {
        if (!isGuidText(bytes))
            throw badValue(f, cp1251::decode(bytes));
    } else if (f.size() > 0 && bytes.size() > f.size()) {
        bytes = bytes.first(f.size());
    }
    // These checks mirror textCell's on bytes, since Windows-1251 keeps one byte per character and
    // ASCII bytes unchanged.
    if (!delimitersAllowed_ && (bytes.contains('|') || bytes.contains('\n')))
        throw delimiterInText(f);
    return store_->pool().intern(bytes);
}

Cell Table::internText(const Field &f, QByteArrayView bytes)
{
    // Bytes equal to the last text taken for this field reuse its id without a pool lookup.
    if (const Cell last = sameAsLastText(f, bytes))
        return last;
    rememberText(f, store_->pool().intern(bytes));
    return f.lastText_;
}

void Table::rememberText(const Field &f, qint32 id) const
{
    f.lastText_ = id;
    // The pool's generation is kept with the id, so sameAsLastText can tell whether the pool was
    // emptied or swapped since.
    f.lastTextGeneration_ = store_->pool().generation();
}

Cell Table::sameAsLastText(const Field &f, QByteArrayView bytes) const
{
    // An id from before the pool was emptied or swapped names whatever text now has it.
    const StringPool &pool = store_->pool();
    const StringPool::Id last = f.lastText_;
    // An id of 0 means nothing is remembered and is also the value returned for no match. The
    // generation is tested before the pool's bytes for that id are read.
    return last > 0 && f.lastTextGeneration_ == pool.generation() && sameBytes(pool.bytes(last), bytes) ? last : 0;
}

Cell Table::bytesCell(const Field &f, QByteArrayView bytes)
{
    if (!f.isStored())
        throw DbError(ErrorCode::General,
                      QStringLiteral("Поле '%1' вычисляется и не может быть изменено").arg(f.displayName()),
                      f.name());
    // An empty file value is the type's null cell, not empty text.
    if (bytes.isEmpty())
        return nullCell(f.type());
    switch (f.type()) {
    case FieldType::Guid:
        // A column repeats its identifiers row after row: the one taken last was checked then.
        if (const Cell last = sameAsLastText(f, bytes))
            return last;
        // One the pool holds in capitals was checked when it came: finding it costs less than
        // checking it again.
        if (const StringPool::Id known = store_->pool().find(bytes); store_->pool().holdsGuid(known)) {
            rememberText(f, known);
            return known;
        }
        // The full test runs only when the pool's copy was not accepted by holdsGuid.
        if (!isGuidText(bytes))
            throw badValue(f, cp1251::decode(bytes));
        return internText(f, bytes);
    case FieldType::String:
        // File strings refuse «|» and line feeds whatever delimitersAllowed_ says, and report them
        // as a bad value rather than as the delimiter error.
        for (char c : bytes)
            if (c == '|' || c == '\n')
                throw badValue(f, cp1251::decode(bytes));
        // One byte is one character in this code page, so cutting to size bytes keeps size
        // characters.
        return internText(f, f.size() > 0 && bytes.size() > f.size() ? bytes.first(f.size()) : bytes);
    case FieldType::Word:
    case FieldType::Smallint: {
        qint64 n = 0;
        if (!parseInteger(bytes, n))
            throw badValue(f, cp1251::decode(bytes));
        return integerCell(f, n);
    }
    case FieldType::Date: {
        const QDate d = parseDate(bytes);
        if (!d.isValid() || d.toJulianDay() <= INT_MIN || d.toJulianDay() > INT_MAX)
            throw badValue(f, cp1251::decode(bytes)); // the text is decoded for the message only
        return Cell(d.toJulianDay());
    }
    }
    // Reached only for a type the switch does not list.
    return 0;
}

Cell Table::cellFromVariant(const Field &f, const QVariant &value)
{
    if (!f.isStored())
        throw DbError(ErrorCode::General,
                      QStringLiteral("Поле '%1' вычисляется и не может быть изменено").arg(f.displayName()),
                      f.name());
    // Invalid, null and empty-string values all become the type's null cell.
    if (!value.isValid() || value.isNull())
        return nullCell(f.type());
    const bool isString = value.typeId() == QMetaType::QString;
    if (isString && value.toString().isEmpty())
        return nullCell(f.type());
    switch (f.type()) {
    case FieldType::Guid:
    case FieldType::String:
        // A date put into a text field is stored as dd.MM.yyyy text.
        if (value.typeId() == QMetaType::QDate)
            return textCell(f, value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        return textCell(f, value.toString());
    case FieldType::Word:
    case FieldType::Smallint: {
        qint64 n = 0;
        if (isString) {
            // Strings are trimmed and must be whole decimal numbers, so « 12 » gives 12 and «12.5»
            // fails. Other variants convert through toLongLong, and one it cannot read is a bad
            // value.
            if (!parseInteger(value.toString().trimmed(), n))
                throw badValue(f, value.toString());
        } else {
            bool ok = false;
            n = value.toLongLong(&ok);
            if (!ok)
                throw badValue(f, value.toString());
        }
        return integerCell(f, n);
    }
    case FieldType::Date:
        // Text dates are trimmed and parsed as dd.MM.yyyy. Other variants go through toDate, and
        // one it cannot read gives an invalid date and so a bad value.
        if (isString)
            return dateCell(f, parseDate(value.toString().trimmed()), value.toString());
        return dateCell(f, value.toDate(), value.toString());
    }
    return 0;
}

} // namespace memtable
