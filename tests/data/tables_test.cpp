// The thirteen tables as the program defines them, seen through their files and their behaviour.
#include "data/tableset.h"
#include "data/tfiler.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// Each stored table is written empty, and its file must hold just the header: the stored field
// names in order, each followed by '|', then one line end.
TEST(Tables, EachFileGetsItsColumnsInOrder)
{
    // Pairs of file name and expected header. The vector's order must match storedTables(), which
    // the loop checks as the reading order.
    const std::vector<std::pair<QString, QByteArray>> expected{
        {"measure_types.txt", "measure_type_id|measure_number|measure_type_name|"},
        {"instrument_categories.txt", "measure_type_id|instrument_category_id|instrument_category_name|"},
        {"instruments.txt", "instrument_category_id|instrument_id|instrument_name|instrument_model|check_period|precision_class|low_range|high_range|unit|"},
        {"maintenance_types.txt", "maintenance_type_id|maintenance_type_name|"},
        {"service_places.txt", "service_place_id|service_place_name|"},
        {"si_categories.txt", "si_category_id|si_category_name|"},
        {"clients_branchs.txt", "client_branch_id|client_branch_name|"},
        {"services.txt", "service_name|service_id|"},
        {"schedule.txt", "maintenance_type_id|service_place_id|client_branch_id|instrument_id|schedule_month|schedule_year|count_perfect|count_defective|si_category_id|service_id|mt_id|verification_last_date|notes|vendor_numbers|CustomInstrumentModel|CustomPrecisionClass|CustomLowRange|CustomHighRange|"},
        {"vendor_numbers.txt", "client_branch_id|maintenance_type_id|service_place_id|instrument_id|schedule_month|service_id|si_category_id|vendor_number|notes|"},
        {"verifications.txt", "client_branch_id|maintenance_type_id|service_place_id|instrument_id|schedule_month|service_id|si_category_id|vendor_number|verification_date|certificate_number|valid_until|result|notes|"},
    };
    TableSet tables;
    ScriptedDesktop desktop;
    TestFolder folder;
    // Checked first so that the indexed loop below cannot step past either list.
    ASSERT_EQ(tables.storedTables().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const StoredTable &s = tables.storedTables()[i];
        EXPECT_EQ(s.fileName, expected[i].first) << "reading order";
        // The table is opened with no rows, so write() has only the header line to put out.
        s.table->open();
        Tfiler filer(folder.filePath(s.fileName), *s.table, desktop);
        ASSERT_TRUE(filer.write(folder.filePath(s.fileName)));
        // The '|' after the last name stays, and exactly one line end follows it.
        EXPECT_EQ(folder.readBytes(s.fileName), expected[i].second + '\n') << s.fileName.toStdString();
    }
}

// The schedule object holds more fields than schedule.txt has columns. Names such as
// InstrumentName, DueDate or DueState sit among the stored ones, so a field's index is not its
// column in the file.
TEST(Tables, ScheduleFieldObjectsStandInTheirOrder)
{
    TableSet tables;
    QStringList names;
    for (int i = 0; i < tables.tSchedule.fieldCount(); ++i)
        names << tables.tSchedule.field(i).name();
    EXPECT_EQ(names.join(u','),
              QStringLiteral("maintenance_type_id,service_place_id,client_branch_id,instrument_id,schedule_month,"
                             "schedule_year,count_perfect,count_defective,si_category_id,service_id,InstrumentName,"
                             "InstrumentModel,SICategoryName,instrument_category_id,ClientBranchName,ServicePlaceName,"
                             "MaintenanceName,ServiceName,mt_id,measure_type_id,MeasureTypeName,verification_last_date,"
                             "notes,vendor_numbers,CustomInstrumentModel,PrecisionClass,LowRange,HighRange,"
                             "CustomPrecisionClass,CustomLowRange,CustomHighRange,CheckPeriod,Unit,DueDate,DueState"));
    // DueDate is computed for each row, and DueState is also kept out of the file.
    EXPECT_TRUE(tables.tSchedule.fieldByName(u"DueDate").isCalculated());
    EXPECT_FALSE(tables.tSchedule.fieldByName(u"DueState").isStored()) << "never written to schedule.txt";
    // A fresh TableSet leaves the schedule and serial-number tables closed but has tInstLookup
    // already open.
    EXPECT_FALSE(tables.tSchedule.isActive());
    EXPECT_FALSE(tables.tVendorNumbers.isActive());
    EXPECT_TRUE(tables.tInstLookup.isActive());
    // tVendorNumbers is ordered by an index named tScheduleIndex2, next to the schedule's own
    // tScheduleIndex1.
    EXPECT_EQ(tables.tSchedule.indexName(), QStringLiteral("tScheduleIndex1"));
    EXPECT_EQ(tables.tVendorNumbers.indexName(), QStringLiteral("tScheduleIndex2"));
    EXPECT_EQ(tables.tInstLookup.fieldByName(u"instrument_name").displayName(), QStringLiteral("instrument_name"))
        << "the second cursor has no labels of its own";
}

// Closing tInstruments takes tInstLookup down with it. Opening tInstruments and then tSchedule
// must bring it back up.
TEST(Tables, OpeningTheScheduleReopensTheInstrumentCursor)
{
    TableSet tables;
    tables.tInstruments.close();
    EXPECT_FALSE(tables.tInstLookup.isActive());
    tables.tInstruments.open();
    tables.tSchedule.open();
    EXPECT_TRUE(tables.tInstLookup.isActive());
}

} // namespace
} // namespace tabulon::test
