/*
 * A gtest fixture that puts a DataGrid over an in-memory items table and shows it, so tests can
 * drive the grid through its header, model and keys. The items table's KindName column looks up
 * its text in the kinds table. The constructor defines the fields, opens both tables and fills
 * them before it attaches the grid. Errors raised inside grid actions go to a handler that
 * collects DbError texts in errors.
 */
#pragma once
// A grid over a small table of instruments with a lookup into a table of kinds, shown offscreen.
#include "grid/datagrid.h"
#include "grid/gridheader.h"
#include "memtable/table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace grid::test {

using memtable::FieldType;
using memtable::Table;
using memtable::TableState;

// Puts n, zero-padded to eight decimal digits, into the first group, so guid(1) gives
// {00000001-0000-0000-0000-000000000000} and each kind number maps to one fixed key.
inline QString guid(int n) { return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')); }

// The application object every widget test needs, made once.
inline void ensureApplication()
{
    if (QApplication::instance())
        return;
    // These are static because QApplication keeps references to argc and argv, which must stay
    // valid for its whole lifetime; the application object is never deleted.
    static int argc = 1;
    static char name[] = "grid_tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

struct ApplicationFirst
{
    ApplicationFirst() { ensureApplication(); }
};

// ApplicationFirst is a base, so its constructor runs before any member is built; the DataGrid
// member is a widget and needs the application to exist first.
struct GridFixture : ::testing::Test, ApplicationFirst
{
    Table kinds{QStringLiteral("kinds")};
    Table items{QStringLiteral("items")};
    // Declared after both tables, so it is destroyed before the table it points to.
    DataGrid grid;
    QStringList errors;

    GridFixture()
    {
        kinds.addField("kind_id", FieldType::Guid);
        kinds.addField("kind_name", FieldType::String, 20);
        items.addField("name", FieldType::String, 30).setRequired(true).setDisplayLabel("Прибор|Наименование");
        items.addField("model", FieldType::String, 20).setDisplayLabel("Прибор|Модель");
        items.addField("kind_id", FieldType::Guid).setVisible(false);
        items.addLookupField("KindName", FieldType::String, 20, "kind_id", kinds, "kind_id", "kind_name")
            .setDisplayLabel("Вид");
        items.addField("count", FieldType::Word).setDisplayLabel("К-во|Рабочих");
        items.addField("month", FieldType::Word).setRange(0, 12).setDisplayLabel("М-ц");
        kinds.open();
        items.open();
        addKind(1, "Давление");
        addKind(2, "Температура");
        // Natural order: the order of adding.
        addItem("Манометр", "МП-100", 1, 3, 5);
        addItem("Термометр", "ТС-1", 2, 1, 2);
        addItem("Барометр", "Б-2", 1, 2, 5);
        // Kind 0 leaves kind_id unset, so this row has no lookup name.
        addItem("Мановакуумметр", "МВ", 0, 4, 1);
        items.first();
        // Returns true when the work finishes. A DbError records its text, and an Abort is dropped
        // quietly; both return false. Other exceptions pass through.
        grid.setErrorHandler([this](const std::function<void()> &work) {
            try {
                work();
                return true;
            } catch (const memtable::DbError &e) {
                errors << e.text();
            } catch (const memtable::Abort &) {
            }
            return false;
        });
        grid.setTable(&items);
        grid.setFilterRowVisible(true); // as the record windows show it
        grid.resize(900, 300);
        grid.show();
    }

    void addKind(int id, const QString &name)
    {
        kinds.insert();
        kinds.fieldByName(u"kind_id").setAsString(guid(id));
        kinds.fieldByName(u"kind_name").setAsString(name);
        kinds.post();
    }
    void addItem(const QString &name, const QString &model, int kind, int count, int month)
    {
        items.insert();
        items.fieldByName(u"name").setAsString(name);
        items.fieldByName(u"model").setAsString(model);
        if (kind)
            items.fieldByName(u"kind_id").setAsString(guid(kind));
        items.fieldByName(u"count").setAsInteger(count);
        items.fieldByName(u"month").setAsInteger(month);
        items.post();
    }

    int col(const char *field) const { return grid.columnIndex(QString::fromLatin1(field)); }
    // The texts of a column as the grid shows them, top to bottom.
    QStringList shown(const char *field = "name") const
    {
        QStringList out;
        for (int r = 0; r < grid.gridModel()->rowCount(); ++r)
            out << grid.gridModel()->displayText(r, col(field));
        return out;
    }
    // Clicks the lower title of a column.
    void clickTitle(const char *field)
    {
        GridHeader *h = grid.gridHeader();
        const int c = col(field);
        // The true argument asks for the lower title line, placed at the section's position in the
        // viewport, so scrolled or moved columns are clicked where they are drawn.
        const QRect r = h->metrics().titleRect(h->sectionViewportPosition(c), h->sectionSize(c), true);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Types text into a widget, Cyrillic included.
    static void type(QWidget *w, const QString &text)
    {
        for (const QChar ch : text) {
            // The key code is unknown and the character travels only as event text, with one press
            // and one release per QChar.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
    }
};

} // namespace grid::test
