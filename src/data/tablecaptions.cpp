/*
 * Looks a table's component name up in a fixed list and returns the Russian caption the user knows
 * it by. Letter case is ignored, so 'TSCHEDULE' and 'tSchedule' give the same caption, and any
 * other name gives an empty string.
 */
#include "tablecaptions.h"

#include <utility>

namespace tabulon {

QString tableCaption(QStringView tableName)
{
    static const std::pair<const char16_t *, const char16_t *> captions[] = {
        {u"tSchedule", u"График"},
        {u"tVendorNumbers", u"Заводские номера"},
        {u"tVerifications", u"Поверки экземпляров"},
        {u"tMeasureTypes", u"Виды измерений"},
        {u"tInstrumentCategories", u"Группы приборов"},
        {u"tInstruments", u"Приборы"},
        {u"tInstLookup", u"Приборы (все)"},
        {u"tMaintenanceTypes", u"Сферы ГМК"},
        {u"tServicePlaces", u"Оборудование"},
        {u"tSICategories", u"Категории СИ"},
        {u"tClientsBranchs", u"Подразделения"},
        {u"tServices", u"Виды работ"},
        {u"tSetup", u"Параметры графика"},
    };
    for (const auto &[name, caption] : captions)
        if (tableName.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(caption);
    return {};
}

} // namespace tabulon
