#pragma once
// The designer's inspector. With objects selected it shows what they have in common (a value that
// differs between them stays blank) and a change applies to all of them in one undo step; with a
// band chosen alone it shows the band's properties.
#include "designerscene.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tabulon::report {

class ReportDataSource;

// The text of the selected boxes: committed when it loses focus or on Ctrl+Enter.
class PanelTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
Q_SIGNALS:
    void editingFinished();
protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    PropertyPanel(DesignerScene &scene, ReportDataSource *source, QWidget *parent = nullptr);
    void refresh();
    QSize minimumSizeHint() const override;
    // Inserts at the text editor's cursor and keeps the text (one undo step); false when no
    // text box is selected.
    bool insertIntoText(const QString &text);
    // Opens the field chooser dialog and inserts its choice.
    void chooseField();
    void focusText();

    // For tests and the window: the editors by what they edit.
    PanelTextEdit *textEdit() const { return text_; }
    QCheckBox *boldBox() const { return bold_; }
    QDoubleSpinBox *fontSizeBox() const { return size_; }
    QComboBox *alignBox() const { return align_; }
    QLineEdit *conditionEdit() const { return condition_; }
    QComboBox *groupListBox() const { return groupList_; }
    QDoubleSpinBox *bandHeightBox() const { return bandHeight_; }

Q_SIGNALS:
    void fieldRequested();

private:
    void applyBand(const QString &what, const std::function<void(Band &)> &edit);
    // Applies edit to every selected object (text boxes only when textOnly) in one step.
    void applyObjects(const QString &what, const std::function<void(ReportObject &)> &edit, bool textOnly = true);
    void commitText();
    QDoubleSpinBox *lengthBox(double min, double max);
    void connectCheck(QCheckBox *box, const QString &what, const std::function<void(ReportObject &, bool)> &set);
    void connectBandCheck(QCheckBox *box, const QString &what, const std::function<void(Band &, bool)> &set);

    DesignerScene &scene_;
    ReportDataSource *source_;
    bool filling_ = false;

    QLabel *nothing_;
    QGroupBox *bandGroup_;
    QLabel *bandKind_;
    QComboBox *dataSet_;
    QDoubleSpinBox *bandHeight_;
    QCheckBox *stretch_, *repeat_, *firstPage_, *keepTogether_, *newPage_;
    QLineEdit *condition_, *bandVisibleIf_, *order_;
    QComboBox *groupList_; // the list a group header splits

    QGroupBox *objectGroup_;
    PanelTextEdit *text_;
    QFontComboBox *family_;
    QDoubleSpinBox *size_;
    QCheckBox *bold_, *italic_, *underline_, *wrap_, *hideIfEmpty_;
    QComboBox *align_, *valign_, *format_;
    QCheckBox *frameLeft_, *frameTop_, *frameRight_, *frameBottom_;
    QDoubleSpinBox *frameWidth_;
    QLineEdit *visibleIf_;
    QDoubleSpinBox *x_, *y_, *w_, *h_;
};

} // namespace tabulon::report
