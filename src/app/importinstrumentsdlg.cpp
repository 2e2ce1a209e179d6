/*
 * Lists the instruments the import session could not resolve, with their candidates beneath, and
 * writes each decision straight back into that session. The constructor builds the tree and
 * buttons and fills it once. refresh rebuilds every row from session_.instrumentQuestions(),
 * keeping questions_ in the same order as the top-level items, so one index serves both. pick,
 * leaveOut and forget each change the session, then refresh, then emit choicesChanged. current
 * turns the selection, even a candidate row, into that index.
 */
#include "importinstrumentsdlg.h"

#include "import/importsession.h"
#include "import/importtext.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tabulon {

using import::InstrumentQuestion;

TdlgImportInstruments::TdlgImportInstruments(import::ImportSession &session, InstrumentPicker picker, QWidget *owner)
    : QDialog(owner), session_(session), picker_(std::move(picker))
{
    setObjectName(QStringLiteral("dlgImportInstruments"));
    setWindowTitle(QStringLiteral("Приборы, которых нет в справочнике"));
    resize(1180, 400);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Эти приборы из списка в справочнике не найдены или найдены в нескольких "
                                              "вариантах. Выберите для каждого прибор справочника или не вносите его строки в график."),
                               this);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("lvInstruments"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels({QStringLiteral("Прибор в списке"), QStringLiteral("В справочнике"), QStringLiteral("Выбрано")});
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 300);
    list->setColumnWidth(1, 420);
    layout->addWidget(list, 1);

    auto *row = new QHBoxLayout;
    bPick = new QPushButton(QStringLiteral("Выбрать в справочнике..."), this);
    bPick->setObjectName(QStringLiteral("bPick"));
    bLeaveOut = new QPushButton(QStringLiteral("Не вносить"), this);
    bLeaveOut->setObjectName(QStringLiteral("bLeaveOut"));
    bLeaveOut->setToolTip(QStringLiteral("Строки с этим прибором не войдут в график"));
    bForget = new QPushButton(QStringLiteral("Отменить выбор"), this);
    bForget->setObjectName(QStringLiteral("bForget"));
    // With auto-default off, none of these buttons becomes the default button, so Enter does not
    // press them.
    for (QPushButton *b : {bPick, bLeaveOut, bForget}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *done = buttons->addButton(QStringLiteral("Готово"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("bDone"));
    row->addWidget(buttons);
    layout->addLayout(row);

    connect(bPick, &QPushButton::clicked, this, [this] { pick(current()); });
    connect(bLeaveOut, &QPushButton::clicked, this, [this] { leaveOut(current()); });
    connect(bForget, &QPushButton::clicked, this, [this] { forget(current()); });
    connect(list, &QTreeWidget::itemActivated, this, [this] { pick(current()); });
    // Forget is enabled only when a choice exists; an empty choice («не вносить») still counts as
    // one.
    connect(list, &QTreeWidget::currentItemChanged, this, [this] {
        const int i = current();
        bPick->setEnabled(i >= 0);
        bLeaveOut->setEnabled(i >= 0);
        bForget->setEnabled(i >= 0 && questions_[size_t(i)].choice.has_value());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    refresh();
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

QString TdlgImportInstruments::questionText(const InstrumentQuestion &q)
{
    // Name and model are joined with a space and then trimmed, so a missing model leaves no
    // trailing space: "Манометр" with an empty model gives "Манометр".
    const QString shown = QStringList{q.instrument.name, q.instrument.model}.join(u' ').trimmed();
    return shown + QStringLiteral(" — ") + import::rowCountText(int(q.instrument.lines.size()));
}

void TdlgImportInstruments::refresh()
{
    // The selection is kept by row number, not by text. If the rebuilt list is shorter than that
    // number, nothing is selected.
    const int was = current();
    questions_ = session_.instrumentQuestions();
    list->clear();
    for (const InstrumentQuestion &q : questions_) {
        auto *item = new QTreeWidgetItem(list);
        item->setText(0, questionText(q));
        QStringList lines;
        for (int line : q.instrument.lines)
            lines << QString::number(line + 1);
        item->setToolTip(0, QStringLiteral("Строки списка: %1").arg(lines.join(QStringLiteral(", "))));
        // No candidates means the catalogue has no match; otherwise the row shows how many
        // candidates there are.
        item->setText(1, q.candidateIds.isEmpty() ? QStringLiteral("не найден")
                                                  : QStringLiteral("несколько (%1):").arg(q.candidateIds.size()));
        // The candidates under it, to be told apart before the picker opens.
        for (int k = 0; k < q.candidateIds.size(); ++k) {
            auto *candidate = new QTreeWidgetItem(item);
            candidate->setText(1, q.candidateNames.value(k));
            candidate->setToolTip(1, q.candidateNames.value(k));
            // The candidate's id is stored in column 1, and pick reads it back as the picker's
            // starting point.
            candidate->setData(1, Qt::UserRole, q.candidateIds[k]);
        }
        // A choice has three states: unset (red, its lines stay out), empty (left out by the user,
        // grey) or an instrument id (green, shown through the session).
        if (!q.choice)
            item->setText(2, QStringLiteral("не выбран — строки не войдут в график"));
        else if (q.choice->isEmpty())
            item->setText(2, QStringLiteral("не вносить"));
        else
            item->setText(2, session_.instrumentShown(*q.choice));
        item->setToolTip(2, item->text(2));
        item->setForeground(2, !q.choice ? QColor(0xa0, 0x00, 0x00) : q.choice->isEmpty() ? QColor(0x70, 0x70, 0x70)
                                                                                           : QColor(0x00, 0x60, 0x00));
    }
    // Rows are expanded so every candidate is visible without clicking.
    list->expandAll();
    if (was >= 0 && was < list->topLevelItemCount())
        list->setCurrentItem(list->topLevelItem(was));
}

int TdlgImportInstruments::current() const
{
    QTreeWidgetItem *item = list->currentItem();
    // A candidate row stands for its parent question.
    if (item && item->parent())
        item = item->parent();
    return item ? list->indexOfTopLevelItem(item) : -1;
}

void TdlgImportInstruments::pick(int i)
{
    // Without a picker, the button and activation do nothing.
    if (i < 0 || i >= int(questions_.size()) || !picker_)
        return;
    const InstrumentQuestion &q = questions_[size_t(i)];
    QString start = q.startId;
    // The picker opens at the selected candidate when there is one, otherwise at the question's
    // startId.
    if (QTreeWidgetItem *item = list->currentItem(); item && item->parent())
        start = item->data(1, Qt::UserRole).toString();
    const QString id = picker_(q, start);
    // An empty id means the user cancelled, so the session is untouched and no signal is sent.
    if (id.isEmpty())
        return;
    // The key is read before refresh replaces questions_, which would invalidate q.
    session_.chooseInstrument(questions_[size_t(i)].instrument.key, id);
    refresh();
    Q_EMIT choicesChanged();
}

void TdlgImportInstruments::leaveOut(int i)
{
    if (i < 0 || i >= int(questions_.size()))
        return;
    // An empty id is how the session records «не вносить».
    session_.chooseInstrument(questions_[size_t(i)].instrument.key, QString());
    refresh();
    Q_EMIT choicesChanged();
}

void TdlgImportInstruments::forget(int i)
{
    if (i < 0 || i >= int(questions_.size()))
        return;
    // Forgetting returns the question to unset, which refresh shows in red again.
    session_.forgetChoice(questions_[size_t(i)].instrument.key);
    refresh();
    Q_EMIT choicesChanged();
}

} // namespace tabulon
