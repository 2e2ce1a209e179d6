#include "fieldchooser.h"

#include "dataset.h"
#include "expression.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tabulon::report {

FieldChooser::FieldChooser(ReportDataSource *source, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Вставить поле"));
    auto *layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Описание")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(tree_, 1);

    auto *special = new QTreeWidgetItem(tree_, {QStringLiteral("Страница и дата")});
    const std::pair<const char *, const char *> specials[] = {{"[PAGE#]", "Номер страницы"},
                                                              {"[TOTALPAGES]", "Число страниц"},
                                                              {"[DATE]", "Текущая дата"},
                                                              {"[LINE#]", "Номер строки в списке"}};
    for (const auto &[ref, title] : specials) {
        auto *item = new QTreeWidgetItem(special, {QString::fromUtf8(title), QString::fromLatin1(ref)});
        item->setData(0, Qt::UserRole, QString::fromLatin1(ref));
    }
    if (source) {
        for (const QString &name : source->dataSetNames()) {
            ReportDataSet *set = source->dataSet(name);
            if (!set)
                continue;
            auto *top = new QTreeWidgetItem(tree_, {name});
            const QStringList fields = set->fieldNames();
            for (int i = 0; i < fields.size(); ++i) {
                auto *item = new QTreeWidgetItem(top, {fields[i], set->fieldLabel(i)});
                item->setData(0, Qt::UserRole, fieldReference(name, fields[i]));
            }
        }
    }
    special->setExpanded(true);
    if (tree_->topLevelItemCount() > 1)
        tree_->topLevelItem(1)->setExpanded(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item->data(0, Qt::UserRole).toString().isEmpty())
            accept();
    });
    resize(520, 560);
}

QString FieldChooser::reference() const
{
    const QTreeWidgetItem *item = tree_->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

} // namespace tabulon::report
