#pragma once
// A window that shows a list of lines (what a load skipped, what a report warned about) beside
// the work without blocking it, with a heading, a read-only text and a button that copies it all.
#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace tabulon::report {

class CopyableList : public QDialog
{
    Q_OBJECT
public:
    CopyableList(QWidget *owner, const QString &objectName, const QString &title, QSize size);

    void setList(const QString &heading, const QString &text);
    // Puts the whole list on the clipboard.
    void copyAll();

    QPlainTextEdit *memo;

private:
    QLabel *label_;
};

} // namespace tabulon::report
