#pragma once
// What the import tests share: the client lists LibreOffice wrote, and small sheets typed in place.
#include "sheet/sheetfile.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace importtest {

using tabulon::sheet::Sheet;
using tabulon::sheet::SheetCell;

inline Sheet fixtureSheet(const char *name)
{
    tabulon::sheet::SheetFile file =
        tabulon::sheet::readWorkbook(QStringLiteral(TABULON_SHEET_FIXTURES "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.ok()) << file.error().toStdString();
    std::optional<Sheet> sheet = file.ok() ? file.readSheet(0) : std::nullopt;
    EXPECT_TRUE(sheet.has_value());
    return sheet ? *sheet : Sheet{};
}

inline SheetCell text(const QString &shown)
{
    SheetCell c;
    c.kind = shown.isEmpty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text;
    c.shown = shown;
    return c;
}

inline SheetCell number(double n, const QString &shown = {})
{
    SheetCell c;
    c.kind = SheetCell::Kind::Number;
    c.number = n;
    c.shown = shown.isEmpty() ? QString::number(n) : shown;
    return c;
}

inline SheetCell date(QDate d)
{
    SheetCell c;
    c.kind = SheetCell::Kind::Date;
    c.date = d;
    c.shown = d.toString(QStringLiteral("dd.MM.yyyy"));
    return c;
}

// A sheet of text rows; an empty string leaves the cell empty.
inline Sheet textSheet(std::initializer_list<QStringList> rows)
{
    Sheet sheet;
    int r = 0;
    for (const QStringList &row : rows) {
        for (int c = 0; c < row.size(); ++c)
            if (!row[c].isEmpty())
                sheet.setCell(r, c, text(row[c]));
        ++r;
    }
    return sheet;
}

} // namespace importtest
