#pragma once
// The schedule rows of a data folder that fall due soon or have passed their due date as of a
// day, worked out from the folder's files alone, apart from the program: the last dates of
// schedule.txt, the intervals of instruments.txt, months added by hand. Tests check the
// program's marks, lists and command line against it, on folders tabulon-gen writes.
#include <QDate>
#include <QString>
#include <vector>

namespace tabulon::test {

struct ModelDueRow
{
    QString key;        // the seven key fields of the row as the file has them, upper case, '|'-joined
    QString instrument; // its name in instruments.txt
    QString branch;     // its department's name in clients_branchs.txt (empty without one)
    int month = 0;
    QDate due;
    int days = 0; // from the day to the due date
    bool expired = false;
    QStringList serials; // the row's numbers in vendor_numbers.txt
};

// Soon (0 to within days ahead) and expired rows, in the file's order.
std::vector<ModelDueRow> modelDueRows(const QString &folder, const QDate &today, int within);

// The schedule key of a row as the model writes it, from the seven key values as texts.
QString modelKey(const QStringList &keyValues);

// Writes a data folder with tabulon-gen (rows schedule rows, twice as many serial numbers);
// false with the reason when the generator is not part of the build or fails.
bool generateFolder(const QString &folder, int rows, QString *problem);

} // namespace tabulon::test
