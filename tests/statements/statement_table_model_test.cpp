/*
 * Checks StatementTableModel as a flat Qt table over a StatementTable: headings and cells come out
 * as text, and lookups outside the table give nothing. Column 0 holds the field names and the
 * periods follow from column 1, so two periods make three columns. The tables are written out
 * here, taken from sample_income_table() or built from JSON by build_statement_table().
 */
#include "statements/statement_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <nlohmann/json.hpp>
#include <string>

#include "sample_table.h"
#include "statements/number_format.h"
#include "statements/statement_table.h"
#include "support/qt_warnings.h"

namespace sorvelle::testing {
namespace {

using json = nlohmann::ordered_json;

class Model : public FailOnQtWarnings {};

TEST_F(Model, PassesTheModelTester) {
    // The two bare tables cover a period without rows and a table without periods.
    for (const auto& table : {sample_income_table(), StatementTable{"Ratios", {"2023"}, {}},
                              StatementTable{"Ratios", {}, {}}}) {
        StatementTableModel model(table);
        // In Warning mode the tester only logs a broken model rule as a Qt warning, so the test
        // relies on its FailOnQtWarnings base to make that a failure.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
    }
}

TEST_F(Model, ShowsHeadingsCellsAndAlignment) {
    StatementTableModel model(sample_income_table());
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("IncomeStmt"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("2023-12-31"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("2022-12-31"));
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(-1, Qt::Horizontal).isValid());

    const QStringList expected[] = {
        {QStringLiteral("date"), QStringLiteral("2023-12-31"), QStringLiteral("2022-12-31")},
        {QStringLiteral("revenue"), QStringLiteral("1,500"), QStringLiteral("-20")},
        {QStringLiteral("currency"), QStringLiteral("USD"), QStringLiteral("N/A")}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const auto index = model.index(row, column);
            EXPECT_EQ(model.data(index).toString(), expected[row][column]);
            const auto alignment = model.data(index, Qt::TextAlignmentRole).value<Qt::Alignment>();
            EXPECT_EQ(alignment, column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        }
    }
    EXPECT_FALSE(model.data(model.index(3, 0)).isValid());
    // Cells have no children, so a valid parent must give 0; otherwise a view could take the table
    // for a tree.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
}

TEST_F(Model, KeepsTextsThatAreNotPlainAscii) {
    // One character in three UTF-8 bytes; read byte by byte as Latin-1, it would show as three
    // characters.
    const std::string euro = "\xE2\x82\xAC";
    StatementTableModel model(
        build_statement_table(json::array({json::object({{"date", euro}, {"note", "a" + euro}})}),
                              "Ratios", &format_decimal));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString(QChar(0x20AC)));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("a") + QChar(0x20AC));
}

}  // namespace
}  // namespace sorvelle::testing
