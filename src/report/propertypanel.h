#pragma once
// The designer's panel for the selected band (data set, height, growth, repetition) or text box
// and line (text with the field chooser, font, alignment, word wrap, frame, position and size).
#include "designerscene.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tabulon::report {

class ReportDataSource;

class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    PropertyPanel(DesignerScene &scene, ReportDataSource *source, QWidget *parent = nullptr);
    void refresh();
    // Opens the field chooser and inserts its reference at the text's cursor.
    void chooseField();
    void focusText();

private:
    void applyBand();
    void applyObject(const QString &what);
    QDoubleSpinBox *lengthBox(double min, double max);

    DesignerScene &scene_;
    ReportDataSource *source_;
    bool filling_ = false;

    QGroupBox *bandGroup_;
    QLabel *bandKind_;
    QComboBox *dataSet_;
    QDoubleSpinBox *bandHeight_;
    QCheckBox *stretch_, *repeat_;

    QGroupBox *objectGroup_;
    QLineEdit *text_;
    QFontComboBox *family_;
    QDoubleSpinBox *size_;
    QCheckBox *bold_, *italic_, *underline_, *wrap_;
    QComboBox *align_, *valign_;
    QCheckBox *frameLeft_, *frameTop_, *frameRight_, *frameBottom_;
    QDoubleSpinBox *frameWidth_;
    QDoubleSpinBox *x_, *y_, *w_, *h_;
};

} // namespace tabulon::report
