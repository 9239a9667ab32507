#include "statements/statement_table_model.h"

#include <QHeaderView>
#include <QScrollBar>

namespace sorvelle {

namespace {

QString to_qstring(const std::string& text) {
    return QString::fromUtf8(text.data(), text.size());
}

}  // namespace

StatementTableModel::StatementTableModel(const StatementTable& table, QObject* parent)
    : QAbstractTableModel(parent) {
    headings.append(to_qstring(table.heading));
    for (const auto& period : table.periods) {
        headings.append(to_qstring(period));
    }
    cells.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        QStringList texts;
        texts.reserve(headings.size());
        for (const auto& text : row) {
            texts.append(to_qstring(text));
        }
        cells.push_back(std::move(texts));
    }
}

int StatementTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cells.size());
}

int StatementTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings.size());
}

QVariant StatementTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.parent().isValid() ||
        index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            const auto& row = cells[static_cast<std::size_t>(index.row())];
            return index.column() < row.size() ? row[index.column()] : QString();
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                           : Qt::AlignCenter);
        default:
            return {};
    }
}

QVariant StatementTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= headings.size()) {
        return {};
    }
    return headings[section];
}

StatementTableView::StatementTableView(StatementTableModel* model, QWidget* parent)
    : QTableView(parent) {
    model->setParent(this);
    setModel(model);
    verticalHeader()->hide();
    // Rows as tall as a line of text, so that the four tables fit the window together.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 4);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    for (int column = 0; column < model->columnCount(); ++column) {
        setColumnWidth(column, column == 0 ? field_width : period_width);
    }
}

QSize StatementTableView::sizeHint() const {
    const int frame = 2 * frameWidth();
    const int width = horizontalHeader()->length() + frame;
    const int height = horizontalHeader()->sizeHint().height() +
                       visible_rows * verticalHeader()->defaultSectionSize() + frame;
    return {width, height};
}

}  // namespace sorvelle
