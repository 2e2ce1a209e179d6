/*
 * Turns the XML reader's English error messages into the Russian wording of the catalogue. Each
 * table entry becomes an anchored pattern in which %1 and %2 capture any text. russianXmlError
 * tries the patterns in table order and fills the first match's Russian text with the captures,
 * rewording a list of expected alternatives. Text that no pattern matches is returned unchanged.
 */
#include "xmlerrortext.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace tabulon::report {

namespace {

// The reader's messages and the words Qt's Russian catalogue gives them, so that the command line
// and the program agree. %1 and %2 stand where the reader puts a name or a character.
const std::pair<const char *, const char *> kMessages[] = {
    {"Premature end of document.", "Неожиданный конец документа."},
    {"Entity expands to more characters than the entity expansion limit.", "При разворачивании объекта число символов превысило предел."},
    {"Expected %1, but got '%2'.", "Требуется %1, а получено «%2»."},
    {"Unexpected '%1'.", "Неожиданный «%1»."},
    {"Opening and ending tag mismatch.", "Открывающий тег не совпадает с закрывающим."},
    {"Extra content at end of document.", "Лишние данные в конце документа."},
    {"Invalid document.", "Некорректный документ."},
    {"Start tag expected.", "Требуется открывающий тег."},
    {"Expected character data.", "Требуются символьные данные."},
    {"Invalid XML character.", "Некорректный символ XML."},
    {"Invalid XML name.", "Некорректное имя XML."},
    {"Invalid character reference.", "Некорректная символьная ссылка."},
    {"Invalid entity value.", "Некорректное значение объекта."},
    {"Encountered incorrectly encoded content.", "Обнаружено некорректно закодированное содержимое."},
    {"Attribute '%1' redefined.", "Атрибут «%1» переопределён."},
    {"Entity '%1' not declared.", "Объект «%1» не объявлен."},
    {"Self-referencing entity detected.", "Обнаружен объект, ссылающийся на себя."},
    {"Reference to unparsed entity '%1'.", "Ссылка на необработанный объект «%1»."},
    {"Reference to external entity '%1' in attribute value.", "Ссылка на внешний объект «%1» в значении атрибута."},
    {"Sequence ']]>' not allowed in content.", "Последовательность «]]>» недопустима в содержимом."},
    {"Namespace prefix '%1' not declared", "Префикс пространства имён «%1» не объявлен"},
    {"Illegal namespace declaration.", "Некорректное объявление пространства имён."},
    {"XML declaration not at start of document.", "Объявление XML находится не в начале документа."},
    {"Invalid attribute in XML declaration.", "Некорректный атрибут в объявлении XML."},
    {"Invalid XML version string.", "Некорректная строка версии XML."},
    {"Unsupported XML version.", "Неподдерживаемая версия XML."},
    {"Standalone accepts only yes or no.", "Псевдоатрибут «standalone» может принимать только значения «yes» или «no»."},
    {"The standalone pseudo attribute must appear after the encoding.", "Псевдоатрибут «standalone» должен находиться после указания кодировки."},
    {"%1 is an invalid encoding name.", "%1 не является корректным названием кодировки."},
    {"Encoding %1 is unsupported", "Кодировка %1 не поддерживается"},
    {"%1 is an invalid processing instruction name.", "%1 не является корректным названием инструкции по обработке."},
    {"Invalid processing instruction name.", "Некорректное имя инструкции по обработке."},
    {"%1 is an invalid PUBLIC identifier.", "%1 ― некорректный идентификатор PUBLIC."},
    {"Unexpected character '%1' in public id literal.", "Неожиданный символ «%1» в литерале открытого идентификатора."},
    {"NDATA in parameter entity declaration.", "NDATA в объявлении параметра."},
};

// One English message as a regular expression, beside the Russian text with the same %1 and %2.
struct Pattern
{
    QRegularExpression english;
    QString russian;
};

const std::vector<Pattern> &patterns()
{
    // Built once, on first use. Each placeholder becomes a (.*) group and the text around it is
    // escaped, so "Unexpected '%1'." becomes ^Unexpected '(.*)'\.$ with one group.
    // DotMatchesEverythingOption lets a capture span line breaks.
    static const std::vector<Pattern> list = [] {
        std::vector<Pattern> out;
        static const QRegularExpression arg(QStringLiteral("%[12]"));
        for (const auto &[english, russian] : kMessages) {
            const QString source = QString::fromUtf8(english);
            QString regex = QStringLiteral("^");
            qsizetype from = 0;
            // from marks where the last placeholder ended; the literal text after the last one is
            // added after the loop.
            for (auto it = arg.globalMatch(source); it.hasNext();) {
                const auto m = it.next();
                regex += QRegularExpression::escape(source.mid(from, m.capturedStart() - from)) + QStringLiteral("(.*)");
                from = m.capturedEnd();
            }
            regex += QRegularExpression::escape(source.mid(from)) + u'$';
            out.push_back({QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption), QString::fromUtf8(russian)});
        }
        return out;
    }();
    return list;
}

// What the reader expected, "'a', 'b', or 'c'", as the catalogue words it: «a», «b» или «c».
// An alternative may itself be a quote: "''' or '"'.
QString russianAlternatives(const QString &text)
{
    // Text not wrapped in single quotes, or shorter than two characters, is returned as it is.
    if (text.size() < 2 || !text.startsWith(u'\'') || !text.endsWith(u'\''))
        return text;
    // After the outer quotes are removed, splitting on these three joins leaves the bare
    // alternatives, even when an alternative is itself a quote character.
    static const QRegularExpression separator(QStringLiteral("', or '|' or '|', '"));
    const QStringList parts = text.mid(1, text.size() - 2).split(separator);
    QString out;
    // "'a', 'b', or 'c'" splits into a, b and c and becomes «a», «b» или «c»; a single alternative
    // only gains the guillemets.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += i + 1 == parts.size() ? QStringLiteral(" или ") : QStringLiteral(", ");
        out += u'«' + parts[i] + u'»';
    }
    return out;
}

} // namespace

QString russianXmlError(const QString &text)
{
    for (const Pattern &p : patterns()) {
        const auto m = p.english.match(text);
        if (!m.hasMatch())
            continue;
        // The expected alternatives are the only argument with words of their own.
        const bool alternatives = p.russian.startsWith(QStringLiteral("Требуется %1"));
        const QString first = alternatives ? russianAlternatives(m.captured(1)) : m.captured(1);
        // The group count of the matched pattern decides how many arguments are filled: none, one
        // or two.
        switch (m.lastCapturedIndex()) {
        case 0: return p.russian;
        case 1: return p.russian.arg(first);
        // Both captures go in one multi-argument call, so each fills its own placeholder.
        default: return p.russian.arg(first, m.captured(2));
        }
    }
    // No pattern matched, so the reader's own text is shown.
    return text;
}

} // namespace tabulon::report
