/*
 * Writes a throwaway schedule folder of pipe-separated text files, loads it into a
 * ScheduleDocument and exposes the loaded tables to report tests through ScheduleReportSource. gid
 * builds the identifiers that the files use to refer to one another, and ensureGuiApp provides the
 * application object that font measurement needs. The fixture's members are built in declaration
 * order, so doc receives desktop and source receives doc's tables. SetUp writes every file before
 * setFolder and load, and stops the test if loading reports anything.
 */
#pragma once
// A small schedule folder loaded as the main window has it, with the program's report data sets
// (ScheduleReportSource): three kinds of measurement (the third without rows), three schedule
// rows and three serial numbers.
#include "data/document.h"
#include "data/documentview.h"
#include "report/reportfonts.h"
#include "schedule/scheduledocument.h"
#include "schedule/schedulereportsource.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace tabulon::test {

// The number is padded to eight decimal digits inside a braced identifier: gid(31) gives
// "{00000031-0000-0000-0000-000000000000}", so each small number yields a distinct id.
inline QString gid(int n) { return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')); }

inline QString sampleTemplate(const QString &name)
{
    // TABULON_SOURCE_DIR is joined to the literal at compile time, so the path does not depend on
    // the working directory.
    return QStringLiteral(TABULON_SOURCE_DIR "/examples/reports/") + name;
}

// Reports measure texts with fonts: the application object must exist. The engine's tests need
// no widgets; the windows' tests make a QApplication first (tests/reportui/widgetapp.cpp).
inline void ensureGuiApp()
{
    // An application made earlier, such as the windows' QApplication, is kept, and in that case
    // fonts are not registered here.
    if (!QCoreApplication::instance()) {
        // QGuiApplication keeps referring to argc and argv, so they are static; the object is made
        // with new and never deleted, so it lasts for the whole run.
        static int argc = 1;
        static char name[] = "report_tests";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        report::registerReportFonts();
    }
}

struct ReportFixture : ::testing::Test
{
    TestFolder folder;
    ScriptedDesktop desktop;
    ScheduleDocument doc{desktop};
    TableSet &tables = doc.tables();
    ScheduleReportSource source{tables};

    void SetUp() override
    {
        ensureGuiApp();
        folder.write("config.ini", "[info]\r\nyear=2027\r\nclient=ООО «Тест»\r\n");
        // Measure types are written with number 2 first, so a report ordered by measure_number
        // cannot depend on the file's row order.
        folder.write("measure_types.txt", QStringLiteral("measure_type_id|measure_number|measure_type_name|\n"
                                                         "%2|2|Температура|\n%1|1|Давление|\n%3|3|Электрические|\n")
                                              .arg(gid(1), gid(2), gid(3)));
        folder.write("instrument_categories.txt",
                     QStringLiteral("measure_type_id|instrument_category_id|instrument_category_name|\n"
                                    "%1|%2|Манометры|\n%3|%4|Термометры|\n").arg(gid(1), gid(11), gid(2), gid(12)));
        folder.write("instruments.txt",
                     QStringLiteral("instrument_category_id|instrument_id|instrument_name|instrument_model|check_period|"
                                    "precision_class|low_range|high_range|unit|\n"
                                    "%1|%2|Манометр|МП-100|12|1,5|0|1,6|МПа|\n"
                                    "%3|%4|Термометр|ТСП-8053|24|B|-50|200|°C|\n"
                                    "%1|%5|Вакуумметр|ВП-4|12|2,5|-1|0|МПа|\n").arg(gid(11), gid(21), gid(12), gid(22), gid(23)));
        folder.write("maintenance_types.txt", QStringLiteral("maintenance_type_id|maintenance_type_name|\n%1|Охрана труда|\n").arg(gid(31)));
        folder.write("service_places.txt", QStringLiteral("service_place_id|service_place_name|\n%1|Лаборатория|\n").arg(gid(41)));
        folder.write("si_categories.txt", QStringLiteral("si_category_id|si_category_name|\n%1|Рабочее СИ|\n").arg(gid(51)));
        folder.write("clients_branchs.txt", QStringLiteral("client_branch_id|client_branch_name|\n%1|Цех 1|\n%2|Цех 2|\n").arg(gid(61), gid(62)));
        folder.write("services.txt", QStringLiteral("service_name|service_id|\nПоверка|%1|\n").arg(gid(71)));
        // row fills %1 to %4 with the fixed maintenance type and place plus branch and instrument;
        // the later .arg calls fill the lowest remaining markers: month goes to %5, count to %6
        // (count_perfect), and the si category, service and mt go to %7 to %9. The year is fixed
        // at 2027 and count_defective and the trailing columns are left empty.
        auto row = [](const QString &branch, const QString &instrument, int month, int count, const QString &mt) {
            return QStringLiteral("%1|%2|%3|%4|%5|2027|%6||%7|%8|%9||||||||\n")
                .arg(gid(31), gid(41), branch, instrument).arg(month).arg(count).arg(gid(51), gid(71), mt);
        };
        folder.write("schedule.txt",
                     QStringLiteral("maintenance_type_id|service_place_id|client_branch_id|instrument_id|schedule_month|"
                                    "schedule_year|count_perfect|count_defective|si_category_id|service_id|mt_id|"
                                    "verification_last_date|notes|vendor_numbers|CustomInstrumentModel|"
                                    "CustomPrecisionClass|CustomLowRange|CustomHighRange|\n")
                         + row(gid(61), gid(21), 3, 2, gid(1)) + row(gid(62), gid(22), 5, 1, gid(2))
                         + row(gid(61), gid(23), 7, 1, gid(1)));
        // A serial number carries the same key fields as its schedule row: two numbers, A1 and A2,
        // for the March manometer row of count 2, and C1 for the July vacuum gauge.
        auto serial = [](const QString &branch, const QString &instrument, int month, const QString &number) {
            return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8||\n")
                .arg(branch, gid(31), gid(41), instrument).arg(month).arg(gid(71), gid(51), number);
        };
        folder.write("vendor_numbers.txt",
                     QStringLiteral("client_branch_id|maintenance_type_id|service_place_id|instrument_id|schedule_month|"
                                    "service_id|si_category_id|vendor_number|notes|\n")
                         + serial(gid(61), gid(21), 3, "A1") + serial(gid(61), gid(21), 3, "A2")
                         + serial(gid(61), gid(23), 7, "C1"));
        doc.setFolder(folder.path());
        SilentDocumentView view;
        doc.load(view);
        // A non-empty load report means the folder did not load as written, and the message shows
        // why.
        ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    }
};

} // namespace tabulon::test
