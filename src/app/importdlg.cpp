/*
 * Runs the import of a spreadsheet list into the schedule. importFromSheet picks a file, remembers
 * its folder, opens an ImportSession and shows TdlgImport over it; after a successful apply it
 * shows a report. The dialog holds no plan of its own: each control writes into the session, and
 * refreshNow reads session_.plan() back to fill the summary, the preview's fate column and the
 * buttons. Changes to the defaults and the mapping reach refreshNow through a 150 ms single-shot
 * timer; sheet and header changes rebuild the tables and refresh at once.
 */
#include "importdlg.h"

#include "data/desktop.h"
#include "data/monthnames.h"
#include "data/tableset.h"
#include "import/importsession.h"
#include "import/importsettings.h"
#include "import/importtext.h"
#include "importreportdlg.h"
#include "memtable/rowstore.h"
#include "schedule/scheduledocument.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabulon {

using import::ImportField;
using import::LineFate;

namespace {

// The fields a column can be given, in the order the field combos list them after the «—» entry.
constexpr ImportField kFields[] = {ImportField::InstrumentName, ImportField::InstrumentModel, ImportField::SerialNumber,
                                   ImportField::Count,          ImportField::Department,      ImportField::Month,
                                   ImportField::LastDate,       ImportField::KindOfWork,      ImportField::Notes};

QString fieldCaption(ImportField field)
{
    // None is shown as «—», both in the combos and in the preview titles.
    return field == ImportField::None ? QStringLiteral("—") : import::importFieldCaption(field);
}

// A catalogue's entries by name, their ids as the data; noneText first when the value may be empty.
QComboBox *catalogueBox(QWidget *parent, const char *name, memtable::Table &table, QStringView idField,
                        QStringView nameField, const QString &noneText, const QString &current)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Long names (the kinds of maintenance) open in full in the list, the box stays narrow.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(28);
    if (!noneText.isEmpty())
        box->addItem(noneText, QString());
    const memtable::Field &id = table.fieldByName(idField);
    const memtable::Field &shown = table.fieldByName(nameField);
    for (const memtable::RowId row : table.store().naturalOrder()) {
        box->addItem(table.valueOf(row, shown).toString(), table.valueOf(row, id).toString());
        // Each entry's full name is its tooltip, because the box stays narrower than long names.
        box->setItemData(box->count() - 1, box->itemText(box->count() - 1), Qt::ToolTipRole);
    }
    // An id not found (−1) falls back to the first entry: the none entry when there is one, else
    // the first catalogue row in natural order.
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

struct FateLook
{
    QColor background, text;
};

// Checked in this order, first match wins: blank lines grey, left-out red, any line with a note
// amber, merged blue, the rest green; so a merged line with a note shows amber.
FateLook lookOf(const LineFate &fate, bool blank)
{
    if (blank)
        return {QColor(0xf4, 0xf4, 0xf4), QColor(0x80, 0x80, 0x80)};
    if (fate.kind == LineFate::Kind::LeftOut)
        return {QColor(0xfb, 0xe1, 0xe1), QColor(0x90, 0x10, 0x10)};
    if (!fate.note.isEmpty())
        return {QColor(0xff, 0xf1, 0xc8), QColor(0x70, 0x50, 0x00)};
    if (fate.kind == LineFate::Kind::Merged)
        return {QColor(0xe2, 0xec, 0xfa), QColor(0x10, 0x30, 0x70)};
    return {QColor(0xe1, 0xf3, 0xe1), QColor(0x10, 0x50, 0x10)};
}

} // namespace

TdlgImport::TdlgImport(import::ImportSession &session, ScheduleDocument &document, Desktop &desktop,
                       InstrumentPicker picker, QWidget *owner)
    : QDialog(owner), session_(session), document_(document), desktop_(desktop), picker_(std::move(picker))
{
    setObjectName(QStringLiteral("dlgImport"));
    setWindowTitle(QStringLiteral("Импорт из таблицы — %1").arg(session.fileName()));
    resize(1240, 820);
    // Coalesces bursts of edits to the defaults and the mapping into one refreshNow, 150 ms after
    // the last edit.
    pending_.setSingleShot(true);
    pending_.setInterval(150);
    connect(&pending_, &QTimer::timeout, this, &TdlgImport::refreshNow);
    TableSet &t = document.tables();

    auto *layout = new QVBoxLayout(this);
    // The file, the sheet and the header row.
    auto *top = new QHBoxLayout;
    auto *file = new QLabel(QStringLiteral("Файл: <b>%1</b>").arg(session.fileName().toHtmlEscaped()), this);
    file->setToolTip(QDir::toNativeSeparators(session.path()));
    top->addWidget(file);
    top->addSpacing(16);
    auto *sheetLabel = new QLabel(QStringLiteral("Лист:"), this);
    cbSheet = new QComboBox(this);
    cbSheet->setObjectName(QStringLiteral("cbSheet"));
    cbSheet->addItems(session.sheetNames());
    cbSheet->setCurrentIndex(session.sheetIndex());
    sheetLabel->setBuddy(cbSheet);
    top->addWidget(sheetLabel);
    top->addWidget(cbSheet);
    // One sheet: nothing to choose.
    sheetLabel->setVisible(session.sheetNames().size() > 1);
    cbSheet->setVisible(session.sheetNames().size() > 1);
    top->addSpacing(16);
    auto *headerLabel = new QLabel(QStringLiteral("Заголовок в строке"), this);
    seHeaderRow = new QSpinBox(this);
    seHeaderRow->setObjectName(QStringLiteral("seHeaderRow"));
    seHeaderRow->setToolTip(QStringLiteral("Строка таблицы, в которой стоят названия столбцов"));
    headerLabel->setBuddy(seHeaderRow);
    lbHeader = new QLabel(this);
    lbHeader->setObjectName(QStringLiteral("lbHeader"));
    top->addWidget(headerLabel);
    top->addWidget(seHeaderRow);
    top->addWidget(lbHeader);
    top->addStretch(1);
    layout->addLayout(top);

    // The columns and their fields on the left, the values for lines that lack them on the right.
    auto *upper = new QWidget(this);
    auto *upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    auto *columns = new QGroupBox(QStringLiteral("Столбцы списка и поля графика"), upper);
    auto *columnsLayout = new QVBoxLayout(columns);
    tvMapping = new QTableWidget(columns);
    tvMapping->setObjectName(QStringLiteral("tvMapping"));
    tvMapping->setColumnCount(3);
    tvMapping->setHorizontalHeaderLabels({QStringLiteral("Столбец"), QStringLiteral("Заголовок в списке"), QStringLiteral("Поле графика")});
    tvMapping->verticalHeader()->hide();
    tvMapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvMapping->setSelectionMode(QAbstractItemView::NoSelection);
    tvMapping->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tvMapping->setColumnWidth(0, 80);
    // Every line holds a combo: one height for all of them.
    tvMapping->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height from a default combo's size hint plus 2, so the combo in every row fits.
    tvMapping->verticalHeader()->setDefaultSectionSize(QComboBox().sizeHint().height() + 2);
    tvMapping->setColumnWidth(2, 230);
    columnsLayout->addWidget(tvMapping);
    upperLayout->addWidget(columns, 1);

    auto *side = new QVBoxLayout;
    auto *lacking = new QGroupBox(QStringLiteral("Если в строке списка не указано"), upper);
    auto *lackingForm = new QFormLayout(lacking);
    cbMonth = new QComboBox(lacking);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    // Data 0 means no default month; months 1 to 12 follow, and the session's month selects its
    // entry by that data.
    cbMonth->addItem(QStringLiteral("— (строка пропускается)"), 0);
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(monthName(m), m);
    cbMonth->setCurrentIndex(cbMonth->findData(session.defaults().month));
    lackingForm->addRow(QStringLiteral("Месяц:"), cbMonth);
    cbDepartment = catalogueBox(lacking, "cbDepartment", t.tClientsBranchs, u"client_branch_id", u"client_branch_name",
                                QStringLiteral("—"), session.defaults().departmentId);
    lackingForm->addRow(QStringLiteral("Подразделение:"), cbDepartment);
    cbWork = catalogueBox(lacking, "cbWork", t.tServices, u"service_id", u"service_name", QStringLiteral("—"),
                          session.defaults().kindOfWorkId);
    lackingForm->addRow(QStringLiteral("Вид работ:"), cbWork);
    side->addWidget(lacking);
    auto *every = new QGroupBox(QStringLiteral("Для всех строк"), upper);
    auto *everyForm = new QFormLayout(every);
    const import::ApplyOptions &o = session.applyOptions();
    // These three pass an empty noneText, so they get no empty entry; one of the catalogue's
    // values is selected whenever the catalogue has any.
    cbMaintenance = catalogueBox(every, "cbMaintenance", t.tMaintenanceTypes, u"maintenance_type_id",
                                 u"maintenance_type_name", QString(), o.maintenanceTypeId);
    everyForm->addRow(QStringLiteral("Сфера ГМК:"), cbMaintenance);
    cbPlace = catalogueBox(every, "cbPlace", t.tServicePlaces, u"service_place_id", u"service_place_name", QString(),
                           o.servicePlaceId);
    everyForm->addRow(QStringLiteral("Оборудование:"), cbPlace);
    cbCategory = catalogueBox(every, "cbCategory", t.tSICategories, u"si_category_id", u"si_category_name", QString(),
                              o.siCategoryId);
    everyForm->addRow(QStringLiteral("Категория СИ:"), cbCategory);
    side->addWidget(every);
    side->addStretch(1);
    upperLayout->addLayout(side);

    // The list's first lines and what each becomes.
    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto *previewLabel = new QLabel(QStringLiteral("Первые строки списка (до %1) и что с каждой будет:").arg(kPreviewLines), lower);
    lowerLayout->addWidget(previewLabel);
    tvPreview = new QTableWidget(lower);
    tvPreview->setObjectName(QStringLiteral("tvPreview"));
    tvPreview->verticalHeader()->hide();
    tvPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A line's fate may be long (the candidates of an instrument): its cell wraps, the row grows.
    tvPreview->setWordWrap(true);
    tvPreview->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lowerLayout->addWidget(tvPreview, 1);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splitImport"));
    split->setChildrenCollapsible(false);
    split->addWidget(upper);
    split->addWidget(lower);
    // The lower pane takes the extra height, the upper keeps its size, and neither pane can be
    // collapsed.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 460});
    layout->addWidget(split, 1);

    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setWordWrap(true);
    QFont bold = lbSummary->font();
    bold.setBold(true);
    lbSummary->setFont(bold);
    layout->addWidget(lbSummary);

    auto *bottom = new QHBoxLayout;
    bInstruments = new QPushButton(QStringLiteral("Выбрать приборы..."), this);
    bInstruments->setObjectName(QStringLiteral("bInstruments"));
    // Not auto-default, so Enter in the dialog does not open the instrument chooser.
    bInstruments->setAutoDefault(false);
    bottom->addWidget(bInstruments);
    bottom->addStretch(1);
    auto *buttons = new QDialogButtonBox(this);
    // Only rejected is connected on the box: Импортировать runs importRows through clicked, and
    // the dialog is accepted there only after a successful apply.
    bImport = buttons->addButton(QStringLiteral("Импортировать"), QDialogButtonBox::AcceptRole);
    bImport->setObjectName(QStringLiteral("bImport"));
    bCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    connect(cbSheet, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A sheet the session fails to select is reported, and the combo is put back under a
        // blocker so that the revert does not call selectSheet again.
        if (!session_.selectSheet(index)) {
            desktop_.message(Message{session_.error(), QStringLiteral("Импорт из таблицы"), MessageButton::Ok,
                                     MessageButton::Ok, MessageIcon::Warning});
            const QSignalBlocker block(cbSheet);
            cbSheet->setCurrentIndex(session_.sheetIndex());
            return;
        }
        sheetChanged();
    });
    connect(seHeaderRow, &QSpinBox::valueChanged, this, [this](int row) {
        // The spin box counts from 1 and the session from 0, so the «—» value 0 passes −1.
        session_.setHeaderRow(row - 1);
        headerChanged();
    });
    // Wires the combo of one default: its setter gets the current item data, then a refresh is
    // planned.
    const auto onDefault = [this](QComboBox *box, auto set) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, set] {
            set(box->currentData());
            planLater();
        });
    };
    onDefault(cbMonth, [this](const QVariant &v) { session_.setDefaultMonth(v.toInt()); });
    onDefault(cbDepartment, [this](const QVariant &v) { session_.setDefaultDepartment(v.toString()); });
    onDefault(cbWork, [this](const QVariant &v) { session_.setDefaultKindOfWork(v.toString()); });
    // Values for every row change no line's fate: they are the rules' to judge at «Импортировать».
    connect(cbMaintenance, &QComboBox::currentIndexChanged, this, [this] { session_.setMaintenanceType(cbMaintenance->currentData().toString()); });
    connect(cbPlace, &QComboBox::currentIndexChanged, this, [this] { session_.setServicePlace(cbPlace->currentData().toString()); });
    connect(cbCategory, &QComboBox::currentIndexChanged, this, [this] { session_.setSiCategory(cbCategory->currentData().toString()); });
    connect(bInstruments, &QPushButton::clicked, this, &TdlgImport::chooseInstruments);
    connect(bImport, &QPushButton::clicked, this, &TdlgImport::importRows);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Fills the header, the mapping, the preview and the summary for the sheet the session opened
    // on.
    sheetChanged();
}

QComboBox *TdlgImport::fieldBox(int column) const
{
    // The rows of tvMapping are sheet columns; an index out of range, or a row without a combo,
    // gives nullptr.
    return column >= 0 && column < tvMapping->rowCount() ? qobject_cast<QComboBox *>(tvMapping->cellWidget(column, 2)) : nullptr;
}

void TdlgImport::sheetChanged()
{
    // Blocked so that setRange clamping the value does not fire valueChanged and set a header row.
    const QSignalBlocker block(seHeaderRow);
    // 0 stands for «not found», so that any row the user gives is a change.
    seHeaderRow->setRange(0, std::max(1, session_.sheet().rowCount()));
    seHeaderRow->setSpecialValueText(QStringLiteral("—"));
    headerChanged();
}

void TdlgImport::headerChanged()
{
    const import::ListHeader &header = session_.header();
    {
        const QSignalBlocker block(seHeaderRow);
        // A header at 0-based row 3 shows as 4; when none is found the value is 0, shown as «—».
        seHeaderRow->setValue(header.found() ? header.row + 1 : 0);
    }
    // No header gives a red hint; a two-row header at 0-based row 3 reads «(в двух строках: 4–5)».
    if (!header.found())
        lbHeader->setText(QStringLiteral("<span style='color:#a00000'>не найден: укажите строку с названиями столбцов</span>"));
    else if (header.rowCount == 2)
        lbHeader->setText(QStringLiteral("(в двух строках: %1–%2)").arg(header.row + 1).arg(header.row + 2));
    else
        lbHeader->setText(QString());
    if (session_.mappingRemembered())
        lbHeader->setText(lbHeader->text() + QStringLiteral("  Столбцы — как при прошлом импорте такого списка."));
    fillMapping();
    fillPreview();
    // refreshNow rather than planLater: the rebuilt tables need their fates at once, and any
    // refresh still pending is dropped.
    refreshNow();
}

void TdlgImport::fillMapping()
{
    const import::ListHeader &header = session_.header();
    const int columns = session_.columnCount();
    // One mapping row per sheet column; the combos are created afresh each time, and each lambda
    // captures its own column c.
    tvMapping->setRowCount(columns);
    for (int c = 0; c < columns; ++c) {
        QString letter = sheet::columnName(c);
        // Hidden sheet columns are still listed, marked «(скрыт)», and get a field combo like the
        // others.
        if (session_.sheet().isColumnHidden(c))
            letter += QStringLiteral(" (скрыт)");
        auto *where = new QTableWidgetItem(letter);
        tvMapping->setItem(c, 0, where);
        tvMapping->setItem(c, 1, new QTableWidgetItem(header.titles.value(c)));
        tvMapping->item(c, 1)->setToolTip(header.titles.value(c));
        auto *box = new QComboBox(tvMapping);
        box->setObjectName(QStringLiteral("cbField%1").arg(c));
        box->addItem(fieldCaption(ImportField::None), int(ImportField::None));
        for (ImportField f : kFields)
            box->addItem(fieldCaption(f), int(f));
        box->setCurrentIndex(box->findData(int(session_.mapping().field(c))));
        connect(box, &QComboBox::currentIndexChanged, this, [this, c, box] {
            // The session may take the field away from another column; mappingChanged then brings
            // every combo back in line.
            session_.setField(c, ImportField(box->currentData().toInt()));
            mappingChanged();
        });
        tvMapping->setCellWidget(c, 2, box);
    }
}

void TdlgImport::mappingChanged()
{
    // A field given to a column left the column that had it.
    for (int c = 0; c < tvMapping->rowCount(); ++c)
        if (QComboBox *box = fieldBox(c)) {
            // Blocked so that bringing a combo in line does not call setField again.
            const QSignalBlocker block(box);
            box->setCurrentIndex(box->findData(int(session_.mapping().field(c))));
        }
    showPreviewTitles();
    planLater();
}

int TdlgImport::firstPreviewRow() const
{
    // Without a header the sheet is shown from its top, so that the user can find it.
    return session_.header().found() ? session_.header().firstDataRow() : 0;
}

void TdlgImport::fillPreview()
{
    const sheet::Sheet &sheet = session_.sheet();
    const int first = firstPreviewRow();
    // Clamped to 0..kPreviewLines: a sheet of 4 rows whose data would start at row 6 shows no
    // lines.
    const int rows = std::clamp(sheet.rowCount() - first, 0, kPreviewLines);
    const int columns = session_.columnCount();
    tvPreview->clear();
    tvPreview->setRowCount(rows);
    // Column 0 holds the 1-based sheet row, column 1 the fate, and column 2 + c the sheet's column
    // c.
    tvPreview->setColumnCount(2 + columns);
    for (int r = 0; r < rows; ++r) {
        auto *number = new QTableWidgetItem(QString::number(first + r + 1));
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tvPreview->setItem(r, 0, number);
        // An empty fate item, filled later by refreshNow.
        tvPreview->setItem(r, 1, new QTableWidgetItem);
        for (int c = 0; c < columns; ++c) {
            // A cell of several lines shows them on one, as the list's line it is.
            const QString shown = sheet.cell(first + r, c).shown;
            // A line break inside a cell shows as ⏎, so each sheet row stays one preview line; the
            // tooltip keeps the breaks.
            auto *item = new QTableWidgetItem(QString(shown).replace(u'\n', QStringLiteral(" ⏎ ")));
            if (shown.contains(u'\n'))
                item->setToolTip(shown);
            tvPreview->setItem(r, 2 + c, item);
        }
    }
    showPreviewTitles();
}

void TdlgImport::fitPreviewColumns()
{
    // The list's columns as wide as their cells and titles (the field's line included), within
    // bounds; the fate's column wide enough for most reasons, longer ones wrap.
    tvPreview->resizeColumnsToContents();
    // Set after the fit, so the fate column's width does not follow its contents.
    tvPreview->setColumnWidth(1, 440);
    // Each sheet column is kept between 60 and 260: a 400-pixel column is cut to 260, a 30-pixel
    // one widened to 60.
    for (int c = 2; c < tvPreview->columnCount(); ++c)
        tvPreview->setColumnWidth(c, std::clamp(tvPreview->columnWidth(c), 60, 260));
}

void TdlgImport::showPreviewTitles()
{
    const import::ListHeader &header = session_.header();
    QStringList titles{QStringLiteral("Строка"), QStringLiteral("Что с ней будет")};
    for (int c = 0; c < session_.columnCount(); ++c) {
        const QString title = header.titles.value(c).isEmpty() ? sheet::columnName(c) : header.titles.value(c);
        const ImportField f = session_.mapping().field(c);
        // Two-line title: the header text, or the column letter when it is empty, over «→ » and
        // the field's caption, or «—».
        titles << title + u'\n' + (f == ImportField::None ? QStringLiteral("—") : QStringLiteral("→ ") + fieldCaption(f));
    }
    tvPreview->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < session_.columnCount(); ++c)
        if (QTableWidgetItem *item = tvPreview->horizontalHeaderItem(2 + c)) {
            QFont font = tvPreview->horizontalHeader()->font();
            // Bold marks the columns that feed a field.
            font.setBold(session_.mapping().field(c) != ImportField::None);
            item->setFont(font);
            item->setToolTip(header.titles.value(c));
        }
    fitPreviewColumns();
}

void TdlgImport::refreshNow()
{
    // Stopping the timer drops a refresh already planned, since this one covers it.
    pending_.stop();
    const import::ImportPlan &plan = session_.plan();
    lbSummary->setText(session_.summary());
    lbSummary->setStyleSheet(plan.problem.isEmpty() ? QString() : QStringLiteral("color: #a00000"));

    // The fates of the lines shown; a sheet without a header has none.
    const int first = firstPreviewRow();
    for (int r = 0; r < tvPreview->rowCount(); ++r) {
        QTableWidgetItem *item = tvPreview->item(r, 1);
        const int line = first + r;
        const size_t at = size_t(line - (session_.header().found() ? session_.header().firstDataRow() : 0));
        // A plan problem or a missing fate shows «—» and clears the colours left by an earlier
        // refresh.
        if (!plan.problem.isEmpty() || at >= plan.fates.size() || plan.fates[at].line != line) {
            item->setText(QStringLiteral("—"));
            item->setToolTip(QString());
            item->setBackground(QBrush());
            item->setForeground(QBrush());
            continue;
        }
        const LineFate &fate = plan.fates[at];
        const bool blank = session_.isBlankLine(line);
        const QString text = blank ? QStringLiteral("пустая строка") : fatePreviewText(plan, fate);
        item->setText(text);
        item->setToolTip(text);
        const FateLook look = lookOf(fate, blank);
        // Only the fate cell is coloured; the colour of every other cell in the row is reset.
        for (int c = 0; c < tvPreview->columnCount(); ++c)
            if (QTableWidgetItem *cell = tvPreview->item(r, c))
                cell->setBackground(c == 1 ? look.background : QBrush());
        item->setForeground(look.text);
    }

    // Rows grow to fit the wrapped fate text.
    tvPreview->resizeRowsToContents();

    // Those still to choose, and whether any was chosen (a choice may be changed).
    const size_t open = plan.unresolvedInstruments().size();
    // Enabled while instruments are unresolved, or when earlier choices exist that can still be
    // changed.
    bInstruments->setEnabled(open > 0 || !session_.defaults().instrumentChoices.empty());
    bInstruments->setText(open > 0 ? QStringLiteral("Выбрать приборы... (не найдено: %1)").arg(open)
                                   : QStringLiteral("Выбрать приборы..."));
    // Importing needs at least one planned row.
    bImport->setEnabled(!plan.rows.empty());
}

void TdlgImport::chooseInstruments()
{
    // Refreshed first so the chooser sees the current plan; choicesChanged keeps the preview
    // current while the chooser is open, and a last refresh follows it.
    refreshNow();
    TdlgImportInstruments step(session_, picker_, this);
    connect(&step, &TdlgImportInstruments::choicesChanged, this, &TdlgImport::refreshNow);
    step.exec();
    refreshNow();
}

void TdlgImport::importRows()
{
    // Refreshes before reading the plan, so edits still waiting on the timer count.
    refreshNow();
    const import::ImportPlan &plan = session_.plan();
    if (plan.rows.empty())
        return;
    if (const int leftOut = session_.leftOutCount(); leftOut > 0) {
        int unchosen = 0;
        // Counts the lines whose instruments were not found, one part of the left-out lines.
        for (const import::UnresolvedInstrument &u : plan.unresolvedInstruments())
            unchosen += int(u.lines.size());
        QString text = QStringLiteral("Не войдут в график: %1 списка").arg(import::rowCountText(leftOut));
        if (unchosen > 0)
            text += QStringLiteral(", из них %1 — с приборами, которых нет в справочнике (их можно выбрать: «Выбрать приборы...»)")
                        .arg(unchosen);
        text += QStringLiteral(".\nПричина для каждой строки — в столбце «Что с ней будет». Импортировать остальные?");
        // The default button is No («Вернуться»), so Enter does not start the import.
        const Message ask{text, QStringLiteral("Импорт из таблицы"), MessageButton::Yes | MessageButton::No, MessageButton::No,
                          MessageIcon::Question, true,
                          {{MessageButton::Yes, QStringLiteral("Импортировать")}, {MessageButton::No, QStringLiteral("Вернуться")}}};
        if (desktop_.message(ask) != MessageButton::Yes)
            return;
    }
    import::ApplyResult result;
    {
        // The busy cursor lasts only while apply runs.
        BusyCursor busy(desktop_);
        result = session_.apply(document_);
    }
    if (!result.applied) {
        // On refusal the refusals open beside the dialog, which stays open so the user can change
        // the import.
        auto *refusals = new TdlgImportRefusals(session_.fileName(), result.refusals, this);
        refusals->show();
        return;
    }
    // Kept for importFromSheet, which checks result().applied after exec.
    result_ = result;
    accept();
}

bool importFromSheet(ScheduleDocument &document, Desktop &desktop, Registry &registry, const InstrumentPicker &picker,
                     QWidget *owner)
{
    import::ImportSettings settings(registry);
    QString start = settings.lastFolder();
    // Falls back to the document's folder when no folder was remembered or the remembered one is
    // no longer a directory.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = document.folder();
    int filter = 0;
    const QString path = desktop.chooseOpenFile(QStringLiteral("Импорт из таблицы"), start,
                                                {QStringLiteral("Таблицы (*.xlsx *.ods *.csv *.txt)"), QStringLiteral("Все файлы (*)")},
                                                &filter);
    // An empty path means the file choice was cancelled.
    if (path.isEmpty())
        return false;
    // The folder is remembered as soon as a file is chosen, even if that file then fails to open.
    settings.setLastFolder(QFileInfo(path).absolutePath());
    import::ImportSession session(document.tables(), &settings);
    bool opened = false;
    {
        BusyCursor busy(desktop);
        opened = session.open(path);
    }
    if (!opened) {
        desktop.message(Message{session.error(), QStringLiteral("Импорт из таблицы"), MessageButton::Ok, MessageButton::Ok,
                                MessageIcon::Warning});
        return false;
    }
    TdlgImport dialog(session, document, desktop, picker, owner);
    // Returns false on cancel and on a run that did not apply; the report follows only an applied
    // import.
    if (dialog.exec() != QDialog::Accepted || !dialog.result().applied)
        return false;
    auto *report = new TdlgImportReport(session, owner);
    report->show();
    return true;
}

} // namespace tabulon
