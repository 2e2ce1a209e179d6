#pragma once
// Errors of the table engine. A DbError carries a text for the user; Abort ends an operation
// silently (a refused step that needs no message).
#include <QString>
#include <exception>

namespace memtable {

enum class ErrorCode {
    General,
    RequiredMissing, // a required data field is empty on post
    DuplicateKey,    // a unique index would hold a key twice
    OutOfRange,      // an integer outside its field's range
    BadValue,        // text a field cannot take (a number field, a date, a GUID)
    BadText,         // a character the table files cannot hold
    ReadOnly,
    NotEditing,
    EmptyTable,
    NotActive,
    FilterSyntax,
    UnknownField,
    UnknownIndex,
};

class DbError : public std::exception
{
public:
    DbError(ErrorCode code, QString text, QString fieldName = {})
        : code_(code), text_(std::move(text)), fieldName_(std::move(fieldName)),
          utf8_(text_.toUtf8())
    {
    }
    ErrorCode code() const { return code_; }
    const QString &text() const { return text_; }
    // The field the error is about, when there is one.
    const QString &fieldName() const { return fieldName_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    ErrorCode code_;
    QString text_;
    QString fieldName_;
    QByteArray utf8_;
};

// A silent abort: callers stop what they do, the default error handling shows nothing.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

inline const QString &duplicateKeyText()
{
    static const QString t = QStringLiteral("Duplicate index value. Operation aborted.");
    return t;
}

} // namespace memtable
