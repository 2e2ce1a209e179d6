#pragma once
// The modal preview window: one page at a time, zoom, page navigation, find text, print, close.
#include "pagepainter.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace tabulon::report {

class Report;

// Paints one prepared page at a zoom, with the found text box marked.
class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(const PreparedReport &report, QWidget *parent = nullptr);
    void setPage(int page);
    int page() const { return page_; }
    void setZoom(double zoom); // 1.0: actual size on screen
    double zoom() const { return zoom_; }
    void setMark(const QRectF &rectMm) { mark_ = rectMm; update(); }
    double dotsPerMm() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const PreparedReport &report_;
    PagePainter painter_;
    int page_ = 0;
    double zoom_ = 1.0;
    QRectF mark_;
};

class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    PreviewWindow(Report &report, QWidget *parent = nullptr);

    int currentPage() const;
    int pageCount() const;
    void showPage(int page);
    // Finds the next text box holding text (letter case ignored) after the last match, going
    // on from the current page; false when there is none.
    bool findNext(const QString &text);
    void setZoomPercent(int percent);
    void fitWidth();
    void fitPage();
    PageView *pageView() const { return view_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void print();
    void updateControls();
    void zoomChosen(int index);

    Report &report_;
    PageView *view_;
    QScrollArea *scroll_;
    QSpinBox *pageBox_;
    QLabel *pageCountLabel_;
    QComboBox *zoomBox_;
    QLineEdit *findEdit_;
    int foundPage_ = -1;
    int foundItem_ = -1;
};

} // namespace tabulon::report
