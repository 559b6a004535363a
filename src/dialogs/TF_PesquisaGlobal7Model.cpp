/*
 * Holds a query result in memory and serves it to a grid, turning each grid column into a result
 * column through a binding list. Replacing the result, the binding or a column role resets the
 * whole model, while moving the current row or writing one value signals only the cells concerned.
 * The current row and the activity column decide the colours, and the check column is the single
 * one a view may edit. Binding and result are set separately, so the column lookup copes with a
 * binding that does not fit the result.
 */
#include "dialogs/TF_PesquisaGlobal7Model.h"

namespace pcr1 {

// The current row starts at 0, or at -1 for an empty result. Binding and column roles stay as they
// were.
void TF_PesquisaGlobal7Model::setResult(std::vector<db::Column> columns, std::vector<db::Row> rows) {
    beginResetModel();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    m_current = m_rows.empty() ? -1 : 0;
    endResetModel();
}

void TF_PesquisaGlobal7Model::clear() {
    setResult({}, {});
}

void TF_PesquisaGlobal7Model::setBinding(std::vector<int> binding) {
    beginResetModel();
    m_binding = std::move(binding);
    endResetModel();
}

void TF_PesquisaGlobal7Model::setCheckColumn(int gridColumn) {
    beginResetModel();
    m_checkColumn = gridColumn;
    endResetModel();
}

void TF_PesquisaGlobal7Model::setActiveColumn(int resultColumn) {
    beginResetModel();
    m_activeColumn = resultColumn;
    endResetModel();
}

void TF_PesquisaGlobal7Model::setCurrentRow(int row) {
    if (row == m_current)
        return;
    const int old = m_current;
    m_current = row;
    const int last = columnCount() - 1;
    if (last < 0)
        return;
    // The row left must be repainted too, since data() derives its colours from m_current.
    if (old >= 0 && old < rowCount())
        emit dataChanged(index(old, 0), index(old, last));
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, last));
}

int TF_PesquisaGlobal7Model::resultColumnOf(int gridColumn) const {
    if (gridColumn < 0 || gridColumn >= int(m_binding.size()))
        return -1;
    // With the binding {-1, 0, 1} and one result column, grid column 1 gives 0, while 0 (unbound)
    // and 2 (beyond the result) give -1.
    const int c = m_binding[size_t(gridColumn)];
    return c >= 0 && c < int(m_columns.size()) ? c : -1;
}

void TF_PesquisaGlobal7Model::setValue(int row, int resultColumn, const Value& value) {
    if (row < 0 || row >= rowCount() || resultColumn < 0 || resultColumn >= int(m_columns.size()))
        return;
    db::Row& r = m_rows[size_t(row)];
    // A row may hold fewer values than there are columns; it is widened before the write.
    if (resultColumn >= int(r.size()))
        r.resize(m_columns.size());
    r[size_t(resultColumn)] = value;
    // One result column may be shown by several grid columns or by none.
    for (size_t g = 0; g < m_binding.size(); ++g)
        if (m_binding[g] == resultColumn)
            emit dataChanged(index(row, int(g)), index(row, int(g)));
}

int TF_PesquisaGlobal7Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TF_PesquisaGlobal7Model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_binding.size());
}

QVariant TF_PesquisaGlobal7Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const db::Row& row = m_rows[size_t(index.row())];
    // A value missing from a short row reads as a default Value.
    const auto valueAt = [&row](int c) { return c >= 0 && c < int(row.size()) ? row[size_t(c)] : Value(); };
    const int c = resultColumnOf(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == m_checkColumn || c < 0)
            return {};
        return valueAt(c).toString();
    case Qt::CheckStateRole:
        if (index.column() != m_checkColumn)
            return {};
        return valueAt(c).toString() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        if (index.row() == m_current)
            return focusedBackground();
        return QColor(Qt::white);
    case Qt::ForegroundRole:
        // The current row is tested first, so an inactive row turns white while it is current, not
        // red.
        if (index.row() == m_current)
            return QColor(Qt::white);
        if (m_activeColumn >= 0 && valueAt(m_activeColumn).toString() != QLatin1String("1"))
            return QColor(Qt::red);
        return QColor(Qt::black);
    default:
        return {};
    }
}

bool TF_PesquisaGlobal7Model::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != m_checkColumn || role != Qt::CheckStateRole)
        return false;
    const int c = resultColumnOf(index.column());
    if (c < 0)
        return false;
    // Qt::Checked is stored as 1 and any other state as 0, the form the CheckStateRole branch
    // reads back.
    setValue(index.row(), c, Value(value.toInt() == Qt::Checked ? 1 : 0));
    return true;
}

Qt::ItemFlags TF_PesquisaGlobal7Model::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == m_checkColumn && resultColumnOf(index.column()) >= 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TF_PesquisaGlobal7Model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == m_checkColumn)
        return QString();
    const int c = resultColumnOf(section);
    return c >= 0 ? m_columns[size_t(c)].name : QString();
}

} // namespace pcr1
