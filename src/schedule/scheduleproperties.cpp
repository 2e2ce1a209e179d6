/*
 * Checks and applies a change of the folder's client and year as one step of the document's change
 * history. current reads the loaded document's settings, and rowsLifted counts the rows a given
 * year would raise. run checks the values, posts rows being edited, and plans year edits for rows
 * below the new year. It then hands the settings step to the history, which may refuse it.
 */
#include "scheduleproperties.h"

#include "data/changehistory.h"
#include "data/configini.h"
#include "data/desktop.h"
#include "data/document.h"
#include "memtable/cp1251.h"
#include "schedulerules.h"

namespace tabulon {

using memtable::Table;

namespace {
const QString kTitle = QStringLiteral("Свойства графика");
constexpr int kMaxClient = 255; // what tSetup keeps of a name
} // namespace

QString clientAndYearProblem(const QString &client, int year)
{
    // The checks run on the trimmed name, which is also the text run stores.
    const QString name = client.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Укажите заказчика.");
    if (name.size() > kMaxClient)
        return QStringLiteral("Название заказчика длиннее %1 знаков.").arg(kMaxClient);
    // Any control character below 0x20, line breaks and tabs among them, is refused.
    for (QChar c : name)
        if (c.unicode() < 0x20)
            return QStringLiteral("В названии заказчика не может быть перевода строки или табуляции.");
    QByteArray bytes;
    // A non-negative result is taken as the index of the first character cp1251 cannot hold, and
    // the message names that character.
    if (const qsizetype bad = memtable::cp1251::encode(name, bytes); bad >= 0)
        return QStringLiteral("Знака «%1» в названии заказчика нет в кодировке Windows-1251, в которой хранятся файлы графика.")
            .arg(name.at(bad));
    if (year < 1900 || year > 2999)
        return QStringLiteral("Год графика должен быть от 1900 до 2999.");
    return {};
}

QString yearLiftText(int rows, int year)
{
    // Russian takes the singular form for counts ending in 1 except those ending in 11: 1 and 21
    // give «строке», while 11 and 12 give «строках».
    const bool one = rows % 10 == 1 && rows % 100 != 11;
    return QStringLiteral("в %1 %2 год поднят до %3").arg(rows).arg(one ? QStringLiteral("строке") : QStringLiteral("строках")).arg(year);
}

SchedulePropertiesCommand::SchedulePropertiesCommand(Document &document)
    : doc_(document), rows_(std::make_unique<Table>(QStringLiteral("tScheduleProperties")))
{
    // rows_ is the command's own table over tSchedule, opened only when rows are first counted.
    rows_->attachTo(doc_.tables().tSchedule);
}

SchedulePropertiesCommand::~SchedulePropertiesCommand() = default;

ScheduleProperties SchedulePropertiesCommand::current() const
{
    const FolderSettings s = doc_.settings();
    return ScheduleProperties{s.client, s.year};
}

int SchedulePropertiesCommand::rowsLifted(int year)
{
    if (!doc_.tables().tSchedule.isActive())
        return 0;
    // Opened lazily at the first count, and only while the schedule itself is active.
    if (!rows_->isActive())
        rows_->open();
    const memtable::Field &rowYear = rows_->fieldByName(u"schedule_year");
    int n = 0;
    for (int i = 0, count = rows_->recordCount(); i < count; ++i)
        n += ScheduleRules::liftsYear(rows_->valueOf(rows_->rowIdAt(i), rowYear).toLongLong(), year);
    return n;
}

bool SchedulePropertiesCommand::run(const ScheduleProperties &values)
{
    Desktop &desktop = doc_.desktop();
    // An unloaded document has no settings to change, so nothing is shown.
    if (!doc_.isLoaded())
        return false;
    if (const QString problem = clientAndYearProblem(values.client, values.year); !problem.isEmpty()) {
        desktop.message(Message{problem, kTitle, MessageButton::Ok, MessageButton::Ok, MessageIcon::Warning, true});
        return false;
    }
    const FolderSettings before = doc_.settings();
    // The year set here is the folder's own, also when the one shown was the clock's.
    const FolderSettings after{values.year, values.client.trimmed(), true};
    // An unchanged year and client make no step, so no empty entry enters the history.
    if (after.year == before.year && after.client == before.client)
        return false;
    // A row being typed is a change of its own, before this one.
    for (Table *t : {&doc_.tables().tVendorNumbers, &doc_.tables().tSchedule})
        if (t->isActive())
            t->checkBrowseMode();

    ChangeHistory &history = doc_.history();
    // What loading the saved folder would do with its year: each row below it takes it.
    FieldEdits lifted = history.planFieldEdits(ReplayCursors::Schedule, u"schedule_year", after.year, [&](const QVariant &year) {
        return ScheduleRules::liftsYear(year.toLongLong(), after.year);
    });

    QStringList parts;
    if (after.year != before.year)
        parts << QStringLiteral("год %1").arg(after.year);
    if (after.client != before.client)
        parts << QStringLiteral("заказчик %1").arg(after.client);
    QString detail = parts.join(QStringLiteral(", "));
    // A new year N with three lifted rows gives "год N; в 3 строках год поднят до N".
    if (!lifted.rows.empty())
        detail += QStringLiteral("; ") + yearLiftText(int(lifted.rows.size()), after.year);

    Document &doc = doc_;
    // The step applies settings through doc.setSettings. doc is captured by reference, so the
    // document must outlive the step.
    auto step = std::make_unique<SettingsStep>(kTitle, detail, before, after, std::move(lifted),
                                               [&doc](const FolderSettings &s) { doc.setSettings(s); });
    // A non-empty text from apply is the reason the step was refused, shown in the warning; run
    // then reports false.
    if (const QString why = history.apply(std::move(step)); !why.isEmpty()) {
        desktop.message(Message{QStringLiteral("Свойства графика не изменены: %1.").arg(why), kTitle, MessageButton::Ok,
                                MessageButton::Ok, MessageIcon::Warning, true});
        return false;
    }
    return true;
}

} // namespace tabulon
