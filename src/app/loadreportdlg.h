#pragma once
// The rows a load left out, shown once after the folder was read: file, line and reason of each,
// in one list that can be copied.
#include <QDialog>

class QPlainTextEdit;

namespace tabulon {

class LoadReport;

class TdlgLoadReport : public QDialog
{
    Q_OBJECT
public:
    TdlgLoadReport(const LoadReport &report, const QString &folder, QWidget *owner);
    QPlainTextEdit *memo;
    // Puts the whole list on the clipboard.
    void copyAll();
};

} // namespace tabulon
