#pragma once
// «Журнал изменений»: a dock beside the grid listing the steps of the change history, the state
// the folder was loaded in first. The step the history stands at is selected, steps undone are
// grey, the step last saved carries the save image; a click moves the history to that step.
#include <QAbstractListModel>
#include <QDockWidget>

class QListView;

namespace tabulon {

class ChangeHistory;
class Desktop;

class HistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit HistoryModel(ChangeHistory &history, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QString text(int row) const;
    ChangeHistory &history_;
};

class HistoryPanel : public QDockWidget
{
    Q_OBJECT
public:
    HistoryPanel(ChangeHistory &history, Desktop &desktop, QWidget *parent);
    QListView *list() const { return list_; }

private:
    void showIndex();
    void moveTo(const QModelIndex &index);

    ChangeHistory &history_;
    Desktop &desktop_;
    HistoryModel *model_;
    QListView *list_;
};

} // namespace tabulon
