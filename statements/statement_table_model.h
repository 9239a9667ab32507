#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <set>
#include <utility>
#include <vector>

#include "statements/statement_table.h"

namespace sorvelle {

// A read-only model over one statement table: column 0 holds the field names
// under the kind's heading, one column per period follows.
class StatementTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit StatementTableModel(const StatementTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The text shown in a cell, or with row -1 the heading of a column; no
    // QVariant per cell when a view measures thousands of them.
    const QString& text(int row, int column) const;

    // A cell (or with row -1, a heading) too wide for its column even at the
    // column's largest width shows its whole text as a tooltip.
    void mark_cut(int row, int column);
    void clear_cut();

private:
    QStringList headings;
    std::vector<QStringList> cells;
    std::set<std::pair<int, int>> cut;
};

// Headings only, no row numbers and no scroll bars; it asks for the width of
// its columns and the height of its heading and ten rows. Each column is as
// wide as its widest text needs in the view's own fonts, within its bounds.
class StatementTableView final : public QTableView {
    Q_OBJECT

public:
    static constexpr int field_width = 200;
    static constexpr int max_field_width = 400;
    static constexpr int period_width = 100;
    static constexpr int max_period_width = 300;
    static constexpr int visible_rows = 10;

    // Takes ownership of the model through Qt parenting.
    StatementTableView(StatementTableModel* model, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void fit_columns();

    StatementTableModel* table_model;
};

}  // namespace sorvelle
