#pragma once
// The schedule folder of the rules' tests with a catalogue a client's names have to find: the
// same name in several types, names written with other quotes, dashes, spaces and ё.
#include "schedule/rulesfixture.h"

namespace importtest {

using tabulon::test::g;

struct CatalogueFixture : tabulon::test::RulesFixture
{
    void SetUp() override
    {
        writeFolder();
        folder.write("instruments.txt",
                     QStringLiteral("instrument_category_id|instrument_id|instrument_name|instrument_model|check_period|"
                                    "precision_class|low_range|high_range|unit|\n"
                                    "%1|%2|Манометр|МП-100|12|1,5|0|1,6|МПа|\n"
                                    "%3|%4|Термометр|ТСП-8053|24|B|-50|200|°C|\n"
                                    "%1|%5|Манометр без модели||12||||МПа|\n"
                                    "%1|%6|Манометр|МП-160|12|1,5|0|1,6|МПа|\n"
                                    "%1|%7|Весы «Масса»|ВЭ–15|12||||кг|\n"
                                    "%3|%8|Термометр лабораторный|ТЛ-4|12||||°C|\n"
                                    "%1|%9|Манометр показывающий|МП-100|12||||МПа|\n"
                                    "%1|%10|Счётчик газа|СГ-1|12||||м3|\n"
                                    "%3|%11|Термометр|ТСП-8053|24|A|-50|200|°C|\n")
                         .arg(g(11), g(21), g(12), g(22), g(23), g(24), g(25), g(26), g(27))
                         .arg(g(28), g(29)));
        folder.write("services.txt", QStringLiteral("service_name|service_id|\nПоверка|%1|\nКалибровка|%2|\n").arg(g(71), g(72)));
        doc.setFolder(folder.path());
        doc.load(view);
        ASSERT_EQ(doc.tables().tInstruments.totalRowCount(), 9);
    }
};

} // namespace importtest
