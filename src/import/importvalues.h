#pragma once
// Values as clients write them in their lists: months by number, by Russian name in any case and
// form, or in Roman numerals; dates as date cells or as dd.mm.yyyy text; counts as numbers or
// text. Each read says why it failed, so that a line left out can tell the user.
#include "sheet/sheet.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon::import {

template<typename T>
struct ReadValue
{
    std::optional<T> value;
    // Empty when the cell was read or was empty; else why it cannot be used.
    QString problem;

    bool empty() const { return !value && problem.isEmpty(); }
};

// 3, «3», «март», «Марта», «мар.», «III» → 3; 0 for a row not due this year.
ReadValue<int> readMonth(const sheet::SheetCell &cell);
// A date cell, or «15.03.2024», «15.03.24».
ReadValue<QDate> readDate(const sheet::SheetCell &cell);
// A whole number from 0 up: 3, «3», «3 шт.».
ReadValue<int> readCount(const sheet::SheetCell &cell);
// The serial numbers as the list shows them (zeros in front kept); a text cell may list several,
// one a line or separated by «;».
QStringList readSerials(const sheet::SheetCell &cell);

} // namespace tabulon::import
