#pragma once
// File → «Создать график на следующий год…» without its windows: asks for an empty folder, plans
// next year's schedule from the loaded one and writes it there. The loaded folder is not touched
// and stays loaded; the window then shows the report and offers to open the new folder.
#include <QString>

namespace tabulon {

class Document;

class NextYearCommand
{
public:
    explicit NextYearCommand(Document &document) : doc_(document) {}

    // True when next year's folder was written. A refusal or a failure has been shown through the
    // desktop; a row that cannot be posted throws before anything is asked.
    bool run();

    const QString &folder() const { return folder_; }
    const QString &report() const { return report_; }
    int year() const { return year_; }

private:
    Document &doc_;
    QString folder_;
    QString report_;
    int year_ = 0;
};

} // namespace tabulon
