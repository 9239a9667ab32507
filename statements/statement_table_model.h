#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTableView>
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

private:
    QStringList headings;
    std::vector<QStringList> cells;
};

// Headings only, no row numbers and no scroll bars; it asks for the width of
// its columns and the height of its heading and ten rows.
class StatementTableView final : public QTableView {
    Q_OBJECT

public:
    static constexpr int field_width = 200;
    static constexpr int period_width = 100;
    static constexpr int visible_rows = 10;

    // Takes ownership of the model through Qt parenting.
    StatementTableView(StatementTableModel* model, QWidget* parent);

    QSize sizeHint() const override;
};

}  // namespace sorvelle
