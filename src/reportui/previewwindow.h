#pragma once
// The modal preview window: one page at a time, zoom, page navigation, load and save of the
// prepared pages (the engine's own file or any export filter), print, find text, help, close.
#include "report/pagepainter.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QPrinter;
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
    // The report's pages were replaced (a prepared report was loaded).
    void reload();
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
    // The printer of the run Print uses, so that the program's choice holds here too; none: a
    // printer of the preview's own.
    void setPrinter(QPrinter *printer) { printer_ = printer; }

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

    // The file filters of Save: the engine's prepared-report file, then each export filter.
    static QStringList saveFilters();
    // Save: asks for a file; the filter chosen picks the format. False when nothing was written.
    bool save();
    // Writes the pages in the format of save filter index into path; errors are shown.
    bool saveTo(const QString &path, int filter);
    // Load: asks for a prepared-report file and shows it. False when nothing was loaded.
    bool load();
    bool loadFrom(const QString &path);
    // Prints pages ("" for all) on printer; a printer that cannot print is reported.
    bool printTo(QPrinter &printer, const QString &pages);
    // The preview's keys, as Help shows them.
    static QString keysHelp();
    void help();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void print();
    void updateControls();
    void pagesChanged();
    void zoomChosen(int index);

    Report &report_;
    QPrinter *printer_ = nullptr;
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
