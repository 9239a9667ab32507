#include "statements/statement_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QtGlobal>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "statements/number_format.h"
#include "statements/statement_table.h"

namespace sorvelle::testing {
namespace {

using json = nlohmann::ordered_json;

// Every Qt warning logged while a test runs fails that test; the model
// tester reports what it finds as warnings.
std::vector<std::string> qt_warnings;

void record_warning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        qt_warnings.push_back(text.toStdString());
    }
}

class Model : public ::testing::Test {
protected:
    void SetUp() override {
        qt_warnings.clear();
        previous = qInstallMessageHandler(record_warning);
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        EXPECT_TRUE(qt_warnings.empty()) << qt_warnings.front();
    }

    static StatementTable sample() {
        return build_statement_table(
            json::parse(R"([{"date":"2023-12-31","revenue":1500.7,"currency":"USD"},
                            {"date":"2022-12-31","revenue":-20}])"),
            "IncomeStmt", &format_number);
    }

    QtMessageHandler previous = nullptr;
};

TEST_F(Model, PassesTheModelTester) {
    for (const auto& table :
         {sample(), StatementTable{"Ratios", {"2023"}, {}}, StatementTable{"Ratios", {}, {}}}) {
        StatementTableModel model(table);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
    }
}

TEST_F(Model, ShowsHeadingsCellsAndAlignment) {
    StatementTableModel model(sample());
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
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
}

TEST_F(Model, KeepsTextsThatAreNotPlainAscii) {
    const std::string euro = "\xE2\x82\xAC";
    StatementTableModel model(
        build_statement_table(json::array({json::object({{"date", euro}, {"note", "a" + euro}})}),
                              "Ratios", &format_decimal));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString(QChar(0x20AC)));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("a") + QChar(0x20AC));
}

TEST_F(Model, ViewShowsHeadingsOnlyAndAsksForItsColumnsAndTenRows) {
    StatementTableView view(new StatementTableModel(sample()), nullptr);
    EXPECT_TRUE(view.verticalHeader()->isHidden());
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.columnWidth(0), 200);
    EXPECT_EQ(view.columnWidth(1), 100);
    EXPECT_EQ(view.columnWidth(2), 100);
    const int frame = 2 * view.frameWidth();
    EXPECT_EQ(view.sizeHint().width(), 400 + frame);
    EXPECT_EQ(view.sizeHint().height(), view.horizontalHeader()->sizeHint().height() +
                                            10 * view.verticalHeader()->defaultSectionSize() +
                                            frame);
}

// Numbers, dates and times are measured by their characters rather than
// shaped; their columns must still be exactly as wide as the shaped texts,
// also where a font kerns some pairs of those characters.
TEST_F(Model, ColumnsOfNumbersFitTheirShapedTexts) {
    const std::vector<std::string> texts = {"1,234,567.8",  "-7,777,777.11", "2024-09-28T10:15",
                                            "T.T,T-T:T.T,", "11:11 -1.1,",   "Totals of the year"};
    StatementTable table{"Ratios", {}, {{"n"}}};
    for (const auto& text : texts) {
        table.periods.push_back("p");
        table.rows[0].push_back(text);
    }
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "Liberation Serif"}) {
        StatementTableView view(new StatementTableModel(table), nullptr);
        QFont font(QString::fromUtf8(family));
        font.setPixelSize(24);
        view.setFont(font);
        const QFontMetricsF metrics(view.font());
        const auto shaped = [&](const std::string& text) {
            return static_cast<int>(
                std::ceil(metrics.horizontalAdvance(QString::fromStdString(text))));
        };
        const int last = static_cast<int>(texts.size());
        const int room = view.columnWidth(last) - shaped(texts.back());
        for (int column = 1; column <= last; ++column) {
            const auto& text = texts[static_cast<std::size_t>(column - 1)];
            ASSERT_GT(view.columnWidth(column), 100) << family << ": " << text;
            ASSERT_LT(view.columnWidth(column), 300) << family << ": " << text;
            EXPECT_EQ(view.columnWidth(column), room + shaped(text)) << family << ": " << text;
        }
    }
}

}  // namespace
}  // namespace sorvelle::testing
