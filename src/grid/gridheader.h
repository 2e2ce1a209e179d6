#pragma once
// The title header of a DataGrid: one or two title levels with sort markers, and the filter row
// under them, whose editors live on the header's viewport.
#include "headerlayout.h"

#include <QHeaderView>
#include <vector>

namespace grid {

class GridModel;

class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    // How long typing in a list's filter cell pauses before the cell filters (ms).
    static constexpr int kTypingPause = 400;

    explicit GridHeader(QWidget *parent = nullptr);

    void setGridModel(GridModel *model);
    const HeaderMetrics &metrics() const { return metrics_; }

    void setFilterRowVisible(bool on);
    bool filterRowVisible() const { return metrics_.filterRow; }
    // The editor of a column's filter cell (a QLineEdit, or a QComboBox for a lookup column).
    QWidget *filterEditor(int col) const;
    void setFilterEditorText(int col, const QString &text);
    QString filterEditorText(int col) const;

    // Rebuilds metrics and filter editors after the columns changed.
    void columnsReset();
    void placeFilterEditors();

    QSize sizeHint() const override;

Q_SIGNALS:
    void titleClicked(int col);
    // A filter cell was confirmed (Enter, a choice from its list, or leaving it).
    void filterEdited(int col, const QString &text);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    bool hasUpper(int logical) const;
    void updateMetrics();
    void drawBox(QPainter *p, const QRect &r, const QString &text, Qt::Alignment align) const;

    GridModel *model_ = nullptr;
    HeaderMetrics metrics_;
    std::vector<QWidget *> editors_;
    HeaderZone pressZone_ = HeaderZone::None;
};

} // namespace grid
