#pragma once
// A small data folder loaded into a document with the schedule rules bound, as the main window
// has it: two kinds, three instruments, two branches, two schedule rows and three serial numbers.
#include "data/document.h"
#include "data/documentview.h"
#include "data/errorhandling.h"
#include "schedule/scheduledocument.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

namespace tabulon::test {

inline QString g(int n) { return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')); }

// Fills the row being inserted with what a new row needs: one instrument 23 in January at
// place 41, leaving the branch and the year empty.
inline void fillNewRow(memtable::Table &t)
{
    t.fieldByName(u"service_place_id").setAsString(g(41));
    t.fieldByName(u"instrument_id").setAsString(g(23));
    t.fieldByName(u"schedule_month").setAsInteger(1);
    t.fieldByName(u"count_perfect").setAsInteger(1);
    t.fieldByName(u"si_category_id").setAsString(g(51));
    t.fieldByName(u"maintenance_type_id").setAsString(g(31));
    t.fieldByName(u"service_id").setAsString(g(71));
}

struct RulesFixture : ::testing::Test
{
    TestFolder folder;
    ScriptedDesktop desktop;
    ScheduleDocument doc{desktop};
    ScheduleRules &rules = doc.rules();
    SilentDocumentView view;
    Table &s = doc.tables().tSchedule;
    Table &v = doc.tables().tVendorNumbers;

    // Values of the schedule file's rows, in its column order: maintenance, place, branch,
    // instrument, month, year, count, defective, SI category, service, mt_id, date, notes,
    // vendor_numbers and the four copies of the instrument's values.
    std::vector<QStringList> scheduleRows{
        {g(31), g(41), g(61), g(21), "3", "2027", "3", "", g(51), g(71), g(1), "", "", "", "", "", "", ""},
        {g(31), g(41), g(62), g(22), "5", "2026", "2", "", g(51), g(71), "", "", "", "", "", "", "", ""},
    };
    // Values of the serial-number file's rows: branch, maintenance, place, instrument, month,
    // service, SI category, number, notes.
    std::vector<QStringList> serialRows{
        {g(61), g(31), g(41), g(21), "3", g(71), g(51), "A1", ""},
        {g(61), g(31), g(41), g(21), "3", g(71), g(51), "A2", ""},
        {g(61), g(31), g(41), g(21), "3", g(71), g(51), "A3", ""},
    };

    // Values of the verification records' file (written only when there are some): the unit's
    // key as the serial numbers have it, then date, certificate, valid until, result, notes.
    std::vector<QStringList> recordRows;

    static QString joinRows(const std::vector<QStringList> &rows)
    {
        QString out;
        for (const QStringList &r : rows)
            out += r.join(u'|') + QStringLiteral("|\n");
        return out;
    }

    void writeFolder()
    {
        folder.write("config.ini", "[info]\r\nyear=2027\r\nclient=ООО «Тест»\r\n");
        folder.write("measure_types.txt", QStringLiteral("measure_type_id|measure_number|measure_type_name|\n"
                                                         "%1|1|Давление|\n%2|2|Температура|\n").arg(g(1), g(2)));
        folder.write("instrument_categories.txt",
                     QStringLiteral("measure_type_id|instrument_category_id|instrument_category_name|\n"
                                    "%1|%2|Манометры|\n%3|%4|Термометры|\n").arg(g(1), g(11), g(2), g(12)));
        folder.write("instruments.txt",
                     QStringLiteral("instrument_category_id|instrument_id|instrument_name|instrument_model|check_period|"
                                    "precision_class|low_range|high_range|unit|\n"
                                    "%1|%2|Манометр|МП-100|12|1,5|0|1,6|МПа|\n"
                                    "%3|%4|Термометр|ТСП-8053|24|B|-50|200|°C|\n"
                                    "%1|%5|Манометр без модели||12||||МПа|\n").arg(g(11), g(21), g(12), g(22), g(23)));
        folder.write("maintenance_types.txt", QStringLiteral("maintenance_type_id|maintenance_type_name|\n%1|Охрана труда|\n%2|Вне сферы|\n").arg(g(31), g(32)));
        folder.write("service_places.txt", QStringLiteral("service_place_id|service_place_name|\n%1|Лаборатория|\n").arg(g(41)));
        folder.write("si_categories.txt", QStringLiteral("si_category_id|si_category_name|\n%1|Рабочее СИ|\n").arg(g(51)));
        folder.write("clients_branchs.txt", QStringLiteral("client_branch_id|client_branch_name|\n%1|Цех 1|\n%2|Цех 2|\n").arg(g(61), g(62)));
        folder.write("services.txt", QStringLiteral("service_name|service_id|\nПоверка|%1|\n").arg(g(71)));
        folder.write("schedule.txt",
                     QStringLiteral("maintenance_type_id|service_place_id|client_branch_id|instrument_id|schedule_month|"
                                    "schedule_year|count_perfect|count_defective|si_category_id|service_id|mt_id|"
                                    "verification_last_date|notes|vendor_numbers|CustomInstrumentModel|"
                                    "CustomPrecisionClass|CustomLowRange|CustomHighRange|\n")
                         + joinRows(scheduleRows));
        folder.write("vendor_numbers.txt",
                     QStringLiteral("client_branch_id|maintenance_type_id|service_place_id|instrument_id|schedule_month|"
                                    "service_id|si_category_id|vendor_number|notes|\n")
                         + joinRows(serialRows));
        if (!recordRows.empty())
            folder.write("verifications.txt",
                         QStringLiteral("client_branch_id|maintenance_type_id|service_place_id|instrument_id|"
                                        "schedule_month|service_id|si_category_id|vendor_number|verification_date|"
                                        "certificate_number|valid_until|result|notes|\n")
                             + joinRows(recordRows));
    }

    void load()
    {
        writeFolder();
        doc.setFolder(folder.path());
        doc.load(view);
    }

    void SetUp() override { load(); }
    void TearDown() override { desktop.verifyDone(); }

    // Makes current the schedule row of an instrument.
    void gotoInstrument(int id) { ASSERT_TRUE(s.locate({QStringLiteral("instrument_id")}, {g(id)})); }

    QStringList serials()
    {
        QStringList out;
        for (int i = 0; i < v.recordCount(); ++i)
            out << v.valueAt(i, v.fieldByName(u"vendor_number")).toString();
        return out;
    }

    // Runs a user action the way the window does: an error goes to the default handling.
    bool user(const std::function<void()> &work) { return runGuarded(desktop, work); }

    // The last message shown.
    const Message &lastMessage() const { return desktop.messages().back(); }
};

} // namespace tabulon::test
