/*
 * Builds a tree of data sets and their fields, followed by variables and functions, in which every
 * leaf holds the text to insert under Qt::UserRole. FieldTree emits chosen for a leaf on a double
 * click or on Enter, and gives the same references as plain text when leaves are dragged.
 * FieldChooser puts the tree in a dialog, and a chosen reference closes it as accepted. Group rows
 * hold no reference, so nothing is ever inserted for them.
 */
#include "fieldchooser.h"

#include "dataset.h"
#include "expression.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QVBoxLayout>
#include <algorithm>

namespace tabulon::report {

namespace {

// Column 0 shows the name and column 1 the hint; the UserRole reference is what every handler of
// the tree reads.
QTreeWidgetItem *addLeaf(QTreeWidgetItem *parent, const QString &name, const QString &hint, const QString &reference)
{
    auto *item = new QTreeWidgetItem(parent, {name, hint});
    item->setData(0, Qt::UserRole, reference);
    item->setToolTip(0, reference);
    item->setToolTip(1, hint);
    return item;
}

} // namespace

FieldTree::FieldTree(ReportDataSource *source, QWidget *parent) : QTreeWidget(parent)
{
    setHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Описание")});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setToolTip(QStringLiteral("Двойной щелчок вставляет поле в редактируемый текст; перетащите поле на полосу — получится новый текст"));
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    if (source) {
        // The sets a template is written for (Data, Measure...) before the program's tables (t...).
        QStringList names = source->dataSetNames();
        // Moves names like "tSetup" (a t followed by a capital) after the others and keeps the
        // order within each group; "t" or "table" stay in front.
        std::stable_partition(names.begin(), names.end(), [](const QString &n) {
            return !(n.size() > 1 && n[0] == u't' && n[1].isUpper());
        });
        for (const QString &name : names) {
            ReportDataSet *set = source->dataSet(name);
            if (!set)
                continue;
            auto *top = new QTreeWidgetItem(this, {name});
            top->setToolTip(0, QStringLiteral("Набор данных %1").arg(name));
            const QStringList fields = set->fieldNames();
            for (int i = 0; i < fields.size(); ++i)
                // Two-level grid titles ("Прибор|Наименование") read as one.
                addLeaf(top, fields[i], set->fieldLabel(i).replace(QLatin1Char('|'), QStringLiteral(": ")), fieldReference(name, fields[i]));
            // Only the Data set opens expanded; the rest stay collapsed.
            if (name == u"Data")
                top->setExpanded(true);
        }
    }
    auto *variables = new QTreeWidgetItem(this, {QStringLiteral("Переменные")});
    for (const FunctionHint &v : variableHints())
        addLeaf(variables, v.name, v.hint, v.pattern);
    // Two fields of tSetup are also offered among the variables, for quick access.
    addLeaf(variables, QStringLiteral("year"), QStringLiteral("Год графика"), fieldReference(QStringLiteral("tSetup"), QStringLiteral("year")));
    addLeaf(variables, QStringLiteral("client_name"), QStringLiteral("Заказчик"),
            fieldReference(QStringLiteral("tSetup"), QStringLiteral("client_name")));
    variables->setExpanded(true);
    auto *functions = new QTreeWidgetItem(this, {QStringLiteral("Функции")});
    for (const FunctionHint &f : functionHints())
        addLeaf(functions, f.name, f.hint, QLatin1Char('[') + f.pattern + QLatin1Char(']'));
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString ref = item->data(0, Qt::UserRole).toString();
        // Group rows have an empty reference, so a double click on one emits nothing.
        if (!ref.isEmpty())
            Q_EMIT chosen(ref);
    });
}

QMimeData *FieldTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    QStringList refs;
    for (const QTreeWidgetItem *item : items)
        if (const QString ref = item->data(0, Qt::UserRole).toString(); !ref.isEmpty())
            refs << ref;
    // A selection of group rows alone gives no data, so no drag starts.
    if (refs.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Several dragged fields arrive as one text, separated by spaces.
    data->setText(refs.join(QLatin1Char(' ')));
    return data;
}

QStringList FieldTree::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QString FieldTree::reference() const
{
    const QTreeWidgetItem *item = currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidgetItem *FieldTree::itemFor(const QString &reference) const
{
    // Walks every item in tree order and returns the first with this reference; the iterator needs
    // a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<FieldTree *>(this)); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == reference)
            return *it;
    return nullptr;
}

void FieldTree::keyPressEvent(QKeyEvent *event)
{
    // Enter on a group row, which has no reference, goes to QTreeWidget's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !reference().isEmpty()) {
        Q_EMIT chosen(reference());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

FieldChooser::FieldChooser(ReportDataSource *source, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Вставить поле"));
    auto *layout = new QVBoxLayout(this);
    tree_ = new FieldTree(source, this);
    layout->addWidget(tree_, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double click or Enter in the tree accepts the dialog directly, like OK does.
    connect(tree_, &FieldTree::chosen, this, &QDialog::accept);
    resize(560, 560);
}

} // namespace tabulon::report
