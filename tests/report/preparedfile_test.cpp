// The prepared-report file the preview saves and loads.
#include "report/preparedfile.h"
#include "report/reporterror.h"

#include <gtest/gtest.h>

using namespace tabulon::report;

namespace {

// What the preview saves reads back exactly; anything else is refused with the file's name and
// the problem, never half read.
TEST(PreparedFile, ReadsBackExactlyAndRefusesWhatItDidNotWrite)
{
    PreparedReport r;
    r.title = QStringLiteral("График «2027» <&>");
    PreparedStyle bold;
    bold.font.bold = true;
    bold.font.family = QStringLiteral("Times New Roman");
    bold.align = HAlign::Right;
    bold.valign = VAlign::Bottom;
    bold.frame.left = bold.frame.bottom = true;
    r.styles = {PreparedStyle{}, bold};
    r.pages = {PreparedPage{QSizeF(297, 210),
                            {PreparedItem{ObjectKind::Text, QRectF(20.1 / 3, 10, 50, 6.35), 1, QStringLiteral("две\nстроки & <x>")},
                             PreparedItem{ObjectKind::Line, QRectF(20, 16, 190, 0), 0, {}}}},
               PreparedPage{QSizeF(297, 210), {}}};
    const PreparedReport back = preparedFromXml(preparedToXml(r), QStringLiteral("x.frp"));
    EXPECT_EQ(back.title, r.title);
    ASSERT_EQ(back.styles.size(), 2u);
    EXPECT_EQ(back.styles[1].font, bold.font);
    EXPECT_EQ(back.styles[1].frame, bold.frame);
    EXPECT_EQ(back.styles[1].align, HAlign::Right);
    ASSERT_EQ(back.pages.size(), 2u);
    EXPECT_EQ(back.pages[0].size, QSizeF(297, 210));
    ASSERT_EQ(back.pages[0].items.size(), 2u);
    EXPECT_EQ(back.pages[0].items[0].rect, r.pages[0].items[0].rect) << "lengths read back to the last bit";
    EXPECT_EQ(back.pages[0].items[0].text, r.pages[0].items[0].text);
    EXPECT_EQ(back.pages[0].items[1].kind, ObjectKind::Line);

    const struct
    {
        const char *xml;
        const char *says;
    } damaged[] = {
        {"<tabulon-report version=\"1\"/>", "не подготовленный отчет"},
        {"<tabulon-prepared version=\"2\"/>", "версия"},
        {"<tabulon-prepared version=\"1\"><page width=\"210\" height=\"297\"><text x=\"0\" y=\"0\" width=\"1\" "
         "height=\"1\" style=\"0\">a</text></page></tabulon-prepared>",
         "style"},
        {"<tabulon-prepared version=\"1\"><page width=\"abc\" height=\"297\"/></tabulon-prepared>", "width"},
        {"<tabulon-prepared version=\"1\"><page width=\"1e9\" height=\"297\"/></tabulon-prepared>", "width"},
        {"<tabulon-prepared version=\"1\"><picture/></tabulon-prepared>", "picture"},
        {"<tabulon-prepared version=\"1\"><page width=\"210\" height=\"297\">", "x.frp"},
        {"", "x.frp"},
    };
    for (const auto &d : damaged) {
        try {
            preparedFromXml(QByteArray(d.xml), QStringLiteral("x.frp"));
            ADD_FAILURE() << d.xml;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(d.says))) << d.xml << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("x.frp"))) << e.text().toStdString();
        }
    }
}

} // namespace
