/*
 * Builds a read-only tree of data sets with their fields, then variables and functions, where each
 * leaf stores in column 0 under Qt::UserRole the reference text it inserts, and group rows store
 * none. Double-click or Enter on a leaf emits chosen with that reference, and dragging leaves
 * carries their references as plain text. FieldChooser puts a FieldTree in a dialog that closes as
 * accepted on OK or when a field is chosen, leaving the choice as the tree's current item.
 */
#include "fieldchooser.h"

#include "report/dataset.h"
#include "report/expression.h"
#include "report/fieldcaptions.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QVBoxLayout>
#include <algorithm>

namespace tabulon::report {

namespace {

// caption is what the user reads; reference what the text gets, shown beside it for template writers.
QTreeWidgetItem *addLeaf(QTreeWidgetItem *parent, const QString &caption, const QString &reference, const QString &tip = {})
{
    auto *item = new QTreeWidgetItem(parent, {caption, reference});
    // The reference lives in UserRole, so any row built without this helper yields an empty
    // reference, and code that reads references ignores it.
    item->setData(0, Qt::UserRole, reference);
    // With a tip the tooltip is two lines, the reference and then the tip, for example "[COUNT()]"
    // over its description; without a tip it is just the reference.
    const QString toolTip = tip.isEmpty() ? reference : QStringLiteral("%1\n%2").arg(reference, tip);
    item->setToolTip(0, toolTip);
    item->setToolTip(1, toolTip);
    return item;
}

} // namespace

FieldTree::FieldTree(ReportDataSource *source, QWidget *parent) : QTreeWidget(parent)
{
    setHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Как пишется в тексте")});
    setTextElideMode(Qt::ElideRight);
    setToolTip(QStringLiteral("Двойной щелчок вставляет поле в редактируемый текст; перетащите поле на полосу — получится новый текст"));
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    if (source) {
        // The sets a template is written for (Data, Measure...) before the program's tables (t...).
        QStringList names = source->dataSetNames();
        // Moves names of the form t plus an uppercase letter, such as "tSetup", to the end while
        // keeping each group's order; "t" or "total" stay in front because their second character
        // is missing or lowercase.
        std::stable_partition(names.begin(), names.end(), [](const QString &n) {
            return !(n.size() > 1 && n[0] == u't' && n[1].isUpper());
        });
        for (const QString &name : names) {
            ReportDataSet *set = source->dataSet(name);
            if (!set)
                continue;
            auto *top = new QTreeWidgetItem(this, {dataSetCaption(source, name), name});
            top->setToolTip(0, QStringLiteral("Набор данных %1").arg(name));
            top->setToolTip(1, top->toolTip(0));
            const QStringList fields = set->fieldNames();
            // Created without a parent and attached after the loop, so the uncaptioned group comes
            // after every captioned field of the set.
            QTreeWidgetItem *others = nullptr; // codes and the like that have no caption
            for (const QString &field : fields) {
                const QString caption = fieldCaption(source, name, field);
                if (caption.isEmpty()) {
                    if (!others)
                        others = new QTreeWidgetItem({QStringLiteral("Прочие поля")});
                    addLeaf(others, field, fieldReference(name, field));
                } else {
                    addLeaf(top, caption, fieldReference(name, field));
                }
            }
            if (others)
                top->addChild(others);
            if (name == u"Data")
                top->setExpanded(true);
        }
    }
    auto *variables = new QTreeWidgetItem(this, {QStringLiteral("Переменные")});
    for (const FunctionHint &v : variableHints())
        addLeaf(variables, v.hint, v.pattern);
    // These two tSetup leaves are added even when the source has no such set, or when there is no
    // source at all.
    addLeaf(variables, QStringLiteral("Год графика"), fieldReference(QStringLiteral("tSetup"), QStringLiteral("year")));
    addLeaf(variables, QStringLiteral("Заказчик"), fieldReference(QStringLiteral("tSetup"), QStringLiteral("client_name")));
    variables->setExpanded(true);
    auto *functions = new QTreeWidgetItem(this, {QStringLiteral("Функции")});
    // A function shows its syntax beside what it does: COUNT() takes no field.
    for (const FunctionHint &f : functionHints())
        addLeaf(functions, f.hint, QLatin1Char('[') + f.pattern + QLatin1Char(']'), f.hint);
    // The captions stay readable; a long description is cut and shown whole in the tooltip.
    int width = fontMetrics().horizontalAdvance(headerItem()->text(0));
    // Function leaves are skipped so their long descriptions do not widen the column; three
    // indentation steps allow for the deepest nesting, the leaves under "Прочие поля".
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->parent() != functions)
            width = std::max(width, fontMetrics().horizontalAdvance((*it)->text(0)) + indentation() * 3);
    header()->resizeSection(0, width + 16);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Group rows carry no reference, so double-clicking one emits nothing.
        const QString ref = item->data(0, Qt::UserRole).toString();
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
    // Returning no data starts no drag when only group rows are selected.
    if (refs.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Several dragged leaves become one space-separated text.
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
    // The iterator needs a non-const tree; the search is linear and returns the first row with a
    // matching reference, or null.
    for (QTreeWidgetItemIterator it(const_cast<FieldTree *>(this)); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == reference)
            return *it;
    return nullptr;
}

void FieldTree::keyPressEvent(QKeyEvent *event)
{
    // Enter on a group row has no reference and falls through to the default handling.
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
    connect(tree_, &FieldTree::chosen, this, &QDialog::accept);
    resize(560, 560);
}

} // namespace tabulon::report
