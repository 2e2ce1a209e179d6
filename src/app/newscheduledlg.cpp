/*
 * A dialog that gathers a new schedule's client, year, catalogue source folder and target folder,
 * and keeps «Создать» enabled only while NewScheduleCommand::problem finds nothing wrong. The
 * constructor builds the form and connects every text edit, the year spin box and the three source
 * radio buttons to check(). check() rebuilds the request from the widgets, shows any problem text
 * in red and sets the button from it. request() takes the catalogue folder from whichever radio
 * button is checked. The browse buttons go through Desktop::chooseFolder and write the chosen path
 * back in native separators.
 */
#include "newscheduledlg.h"

#include "data/desktop.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tabulon {

TdlgNewSchedule::TdlgNewSchedule(Desktop &desktop, const QString &loadedFolder, const QString &shipped, int year,
                                 QWidget *parent)
    : QDialog(parent), desktop_(desktop), loadedFolder_(loadedFolder), shipped_(shipped)
{
    setObjectName(QStringLiteral("dlgNewSchedule"));
    setWindowTitle(QStringLiteral("Новый график"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    client_ = new QLineEdit(this);
    client_->setPlaceholderText(QStringLiteral("например, ПАО «Северный трубный завод»"));
    client_->setMinimumWidth(420);
    form->addRow(QStringLiteral("Заказчик:"), client_);
    year_ = new QSpinBox(this);
    year_->setRange(1900, 2999);
    year_->setValue(year);
    form->addRow(QStringLiteral("Год графика:"), year_);

    // Where the catalogues come from.
    auto *sources = new QVBoxLayout;
    // The open-folder choice is disabled when no folder is loaded, and the shipped one when
    // `shipped` is empty. The first enabled choice (open, then shipped, then other) is then
    // checked, so the default is never a disabled button. "Other" is always enabled and is the
    // fallback.
    fromOpen_ = new QRadioButton(loadedFolder.isEmpty() ? QStringLiteral("из открытой папки (папка не открыта)")
                                                        : QStringLiteral("из открытой папки: %1").arg(QDir::toNativeSeparators(loadedFolder)),
                                 this);
    fromOpen_->setEnabled(!loadedFolder.isEmpty());
    fromShipped_ = new QRadioButton(QStringLiteral("поставляемые с программой"), this);
    fromShipped_->setEnabled(!shipped.isEmpty());
    fromOther_ = new QRadioButton(QStringLiteral("из другой папки:"), this);
    otherFolder_ = new QLineEdit(this);
    auto *browseOther = new QPushButton(QStringLiteral("Обзор..."), this);
    auto *other = new QHBoxLayout;
    other->addWidget(fromOther_);
    other->addWidget(otherFolder_, 1);
    other->addWidget(browseOther);
    sources->addWidget(fromOpen_);
    sources->addWidget(fromShipped_);
    sources->addLayout(other);
    form->addRow(QStringLiteral("Справочники:"), sources);
    (!loadedFolder.isEmpty() ? fromOpen_ : !shipped.isEmpty() ? fromShipped_ : fromOther_)->setChecked(true);

    target_ = new QLineEdit(this);
    target_->setToolTip(QStringLiteral("Пустая папка или новая: папка с этим именем будет создана"));
    auto *browseTarget = new QPushButton(QStringLiteral("Обзор..."), this);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(target_, 1);
    targetRow->addWidget(browseTarget);
    form->addRow(QStringLiteral("Папка графика:"), targetRow);
    // The target starts as the loaded folder's parent with a trailing separator: loaded
    // "/work/schedA" gives "/work/", ready for a new folder name to be typed after it.
    if (!loadedFolder.isEmpty())
        target_->setText(QDir::toNativeSeparators(QFileInfo(loadedFolder).absolutePath() + u'/'));

    problemLabel_ = new QLabel(this);
    problemLabel_->setWordWrap(true);
    problemLabel_->setStyleSheet(QStringLiteral("color: #a00000"));
    layout->addWidget(problemLabel_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Создать"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseTarget, &QPushButton::clicked, this,
            [this] { chooseInto(target_, QStringLiteral("Папка нового графика (пустая или новая)")); });
    // Choosing a source folder also selects "other". A cancelled browse returns empty and leaves
    // the current choice unchanged.
    connect(browseOther, &QPushButton::clicked, this, [this] {
        if (!chooseInto(otherFolder_, QStringLiteral("Папка, из которой взять справочники")).isEmpty())
            fromOther_->setChecked(true);
    });
    for (QLineEdit *e : {client_, target_, otherFolder_})
        connect(e, &QLineEdit::textChanged, this, &TdlgNewSchedule::check);
    // textEdited fires only on typing, not on setText, so a browse result selects "other" through
    // the lambda above instead.
    connect(otherFolder_, &QLineEdit::textEdited, this, [this] { fromOther_->setChecked(true); });
    connect(year_, &QSpinBox::valueChanged, this, &TdlgNewSchedule::check);
    for (QRadioButton *b : {fromOpen_, fromShipped_, fromOther_})
        connect(b, &QRadioButton::toggled, this, &TdlgNewSchedule::check);
    // Run once so the label and button match the initial values before any signal has fired.
    check();
}

// Tries "../share/tabulon/demo" relative to the executable's folder first, then "demo" beside it,
// and returns the first that is an existing directory. If neither exists it returns an empty
// string.
QString TdlgNewSchedule::shippedCatalogues()
{
    const QDir program(QCoreApplication::applicationDirPath());
    for (const QString &relative : {QStringLiteral("../share/tabulon/demo"), QStringLiteral("demo")})
        if (const QString path = QDir::cleanPath(program.absoluteFilePath(relative)); QFileInfo(path).isDir())
            return path;
    return {};
}

NewSchedule TdlgNewSchedule::request() const
{
    NewSchedule r;
    r.client = client_->text().trimmed();
    r.year = year_->value();
    // Only the "other" path comes from a text field, so only it is trimmed here. The other two
    // sources come from constructor arguments.
    r.catalogueFolder = fromOpen_->isChecked() ? loadedFolder_ : fromShipped_->isChecked() ? shipped_ : otherFolder_->text().trimmed();
    r.target = target_->text().trimmed();
    return r;
}

void TdlgNewSchedule::check()
{
    // An empty problem string means the request is acceptable and enables «Создать».
    problem_ = NewScheduleCommand::problem(request(), loadedFolder_);
    problemLabel_->setText(problem_);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(problem_.isEmpty());
}

QString TdlgNewSchedule::chooseInto(QLineEdit *edit, const QString &title)
{
    const QString chosen = desktop_.chooseFolder(title, edit->text(), edit == target_);
    // An empty result from chooseFolder, as on cancel, leaves the field's text as it was.
    if (!chosen.isEmpty())
        edit->setText(QDir::toNativeSeparators(chosen));
    return chosen;
}

} // namespace tabulon
