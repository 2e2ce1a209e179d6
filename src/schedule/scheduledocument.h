#pragma once
// A schedule document: the data folder's document together with the rules its schedule rows and
// serial numbers follow, made and owned as one, so that whatever loads, edits or saves a folder
// (the main window, the command line, the benchmarks, the tests) does it under the rules.
#include "data/document.h"
#include "schedulerules.h"

namespace tabulon {

class ScheduleDocument : public Document
{
public:
    explicit ScheduleDocument(Desktop &desktop) : Document(desktop), rules_(*this) {}

    ScheduleRules &rules() { return rules_; }
    const ScheduleRules &rules() const { return rules_; }

private:
    ScheduleRules rules_;
};

} // namespace tabulon
