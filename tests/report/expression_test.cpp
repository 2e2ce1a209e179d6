// The references a text may hold; anything else prints as it is.
#include "report/expression.h"

#include <gtest/gtest.h>

using namespace tabulon::report;

namespace {

// A compact picture of the segments: literals as they are, references in braces.
QString picture(const QString &text)
{
    QString out;
    for (const Segment &s : parseExpressionText(text)) {
        switch (s.kind) {
        case Segment::Literal: out += s.text; break;
        case Segment::Field: out += QStringLiteral("{%1|%2}").arg(s.dataSet, s.field); break;
        case Segment::Page: out += QStringLiteral("{page}"); break;
        case Segment::TotalPages: out += QStringLiteral("{pages}"); break;
        case Segment::Date: out += QStringLiteral("{date}"); break;
        case Segment::Line: out += QStringLiteral("{line}"); break;
        }
    }
    return out;
}

} // namespace

TEST(Expression, TextsAndReferences)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"[Data.\"InstrumentName\"]", "{Data|InstrumentName}"},
        {"[Data.InstrumentName]", "{Data|InstrumentName}"},
        {"[ tSetup . \"year\" ] г.", "{tSetup|year} г."},
        {"Лист [PAGE#] из [TOTALPAGES]", "Лист {page} из {pages}"},
        {"[page#][totalpages][date][line#]", "{page}{pages}{date}{line}"},
        {"[Data.\"a]b\"]", "{Data|a]b}"},
        {"[[Data.x]", "[Data.x]"},
        {"[unclosed", "[unclosed"},
        {"[]", "[]"},
        {"[NoDot]", "[NoDot]"},
        {"[.field]", "[.field]"},
        {"[Data.]", "[Data.]"},
        {"a [b] [Measure.\"measure_type_name\"]", "a [b] {Measure|measure_type_name}"},
        {"[Data.\"x\"] – [Data.\"y\"]", "{Data|x} – {Data|y}"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(picture(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}
